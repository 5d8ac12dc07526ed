#pragma once
// SpokenJapanese: Japanese kana spoken by espeak-ng (the program's own speech), as mono float samples at
// the library's rate, for feeding a recogniser real speech. Starts the library in this process once and
// keeps it; nothing else may use it there.

#include <vector>

#include "system/Error.h"

namespace velmarin::testing {

struct SpokenAudio {
    std::vector<float> samples;
    double sampleRate = 0;
};

Expected<SpokenAudio> speakJapanese(const std::string& kana);

}  // namespace velmarin::testing
