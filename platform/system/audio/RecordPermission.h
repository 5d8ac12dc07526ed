#pragma once
// RecordPermission: whether the microphone may be used, and the question to the user where no answer
// has been given yet. The program's comes from the page that shows it (the browser's permission, see
// ui::PageMicrophone); tests use RecordingRecordPermission.
// Thread safety: main actor only.

#include <cstddef>

#include "runtime/Task.h"

namespace velmarin::platform::audio {

enum class RecordPermissionStatus { undetermined, denied, granted };

class RecordPermission {
public:
    virtual ~RecordPermission() = default;
    virtual RecordPermissionStatus recordPermission() const = 0;
    // Asks the user; the answer is whether the microphone may be used.
    virtual runtime::Task<bool> requestRecordPermission() = 0;
};

// Answers from fields and counts the questions.
class RecordingRecordPermission final : public RecordPermission {
public:
    RecordPermissionStatus recordPermission() const override { return status; }
    runtime::Task<bool> requestRecordPermission() override;

    RecordPermissionStatus status = RecordPermissionStatus::granted;
    bool answer = true;  // what the user says when asked; the status follows it
    std::size_t requests = 0;
};

}  // namespace velmarin::platform::audio
