/*
 * Answers each permission request from the preset answer, counting the request and setting the
 * status to match it.
 */
#include "system/audio/RecordPermission.h"

namespace velmarin::platform::audio {

runtime::Task<bool> RecordingRecordPermission::requestRecordPermission() {
    ++requests;
    status = answer ? RecordPermissionStatus::granted : RecordPermissionStatus::denied;
    co_return answer;
}

}  // namespace velmarin::platform::audio
