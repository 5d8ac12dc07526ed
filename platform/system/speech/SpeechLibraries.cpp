/*
 * Binds each speech library's named entry points once per process. Each load() keeps a
 * function-local static, which C++ initialises once even under concurrent first calls. That static
 * holds either every bound entry or the binder's failure.
 */
#include "system/speech/SpeechLibraries.h"

#include "system/SharedLibrary.h"

namespace velmarin::platform::speech {

namespace {

// A library's entries, each named by `bindEntries`, or the first that is missing.
template <class Library>
Expected<Library> bindAll(void (*bindEntries)(LibraryBinder&, Library&)) {
    LibraryBinder bind(Library::kSoname);
    Library library;
    bindEntries(bind, library);
    // A single failed bind makes the whole library unavailable; the partly filled struct is thrown
    // away.
    if (bind.failure()) return tl::unexpected(*bind.failure());
    return library;
}

}  // namespace

const Expected<EspeakLibrary>& EspeakLibrary::load() {
    // A failed load is kept as well, so a missing library or entry is not retried for the rest of
    // the process.
    static const Expected<EspeakLibrary> loaded = bindAll<EspeakLibrary>([](LibraryBinder& bind, EspeakLibrary& library) {
        bind(library.initializePath, "espeak_ng_InitializePath");
        bind(library.initialize, "espeak_ng_Initialize");
        bind(library.clearErrorContext, "espeak_ng_ClearErrorContext");
        bind(library.initializeOutput, "espeak_ng_InitializeOutput");
        bind(library.setSynthCallback, "espeak_SetSynthCallback");
        bind(library.sampleRate, "espeak_ng_GetSampleRate");
        bind(library.setParameter, "espeak_ng_SetParameter");
        bind(library.setVoiceByName, "espeak_ng_SetVoiceByName");
        bind(library.synthesize, "espeak_ng_Synthesize");
        bind(library.statusCodeMessage, "espeak_ng_GetStatusCodeMessage");
        bind(library.terminate, "espeak_ng_Terminate");
    });
    return loaded;
}

const Expected<MecabLibrary>& MecabLibrary::load() {
    static const Expected<MecabLibrary> loaded = bindAll<MecabLibrary>([](LibraryBinder& bind, MecabLibrary& library) {
        bind(library.create, "mecab_new");
        bind(library.destroy, "mecab_destroy");
        bind(library.error, "mecab_strerror");
        bind(library.parse, "mecab_sparse_tonode2");
    });
    return loaded;
}

}  // namespace velmarin::platform::speech
