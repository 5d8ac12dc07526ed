#pragma once
// SpeechLibraries: the entry points of espeak-ng (speech) and MeCab (reading kanji as kana), from
// libraries loaded the first time a voice or the reader is made (SharedLibrary), never at start.
// load() answers the same entries for the whole process, or why a library or an entry is missing.
// Thread safety: load() from any thread; each library's calls as that library allows.

#include <espeak-ng/espeak_ng.h>
#include <mecab.h>

#include "system/Error.h"

namespace velmarin::platform::speech {

struct EspeakLibrary {
    static constexpr const char* kSoname = "libespeak-ng.so.1";

    decltype(&espeak_ng_InitializePath) initializePath = nullptr;
    decltype(&espeak_ng_Initialize) initialize = nullptr;
    decltype(&espeak_ng_ClearErrorContext) clearErrorContext = nullptr;
    decltype(&espeak_ng_InitializeOutput) initializeOutput = nullptr;
    decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
    decltype(&espeak_ng_GetSampleRate) sampleRate = nullptr;
    decltype(&espeak_ng_SetParameter) setParameter = nullptr;
    decltype(&espeak_ng_SetVoiceByName) setVoiceByName = nullptr;
    decltype(&espeak_ng_Synthesize) synthesize = nullptr;
    decltype(&espeak_ng_GetStatusCodeMessage) statusCodeMessage = nullptr;
    decltype(&espeak_ng_Terminate) terminate = nullptr;

    static const Expected<EspeakLibrary>& load();
};

struct MecabLibrary {
    static constexpr const char* kSoname = "libmecab.so.2";

    decltype(&mecab_new) create = nullptr;
    decltype(&mecab_destroy) destroy = nullptr;
    decltype(&mecab_strerror) error = nullptr;
    decltype(&mecab_sparse_tonode2) parse = nullptr;

    static const Expected<MecabLibrary>& load();
};

}  // namespace velmarin::platform::speech
