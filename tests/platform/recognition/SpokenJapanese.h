#pragma once
// SpokenJapanese: Japanese kana spoken by espeak-ng (the program's own speech), as mono float samples at
// the library's rate, for feeding a recogniser real speech. Uses the library in this process; nothing
// else may hold it meanwhile.

#include <vector>

#include "system/Error.h"

namespace velmarin::testing {

struct SpokenAudio {
    std::vector<float> samples;
    double sampleRate = 0;
};

Expected<SpokenAudio> speakJapanese(const std::string& kana);

}  // namespace velmarin::testing
