#pragma once
// WhisperModelFile: checks a speech model file before the engine reads it. The engine trusts its
// input: a file cut short can load with weights it never read, and odd dimensions stop the whole
// program in an assertion of its maths. So every byte the engine would read is accounted for here
// first: the header's dimensions are those of a real whisper model, the filters and the vocabulary
// are whole, every tensor the header implies comes exactly once with its shape, in the type the
// engine keeps it in and at that type's size, and nothing follows. A model the engine would load but
// cannot compute with is refused as damaged too: 32-bit weights (its convolutions run on 16-bit
// kernels only), which would stop the program at the first take. A model that reads English only is refused on its own: it cannot hear
// Japanese. Anything but a regular file (a FIFO, a device, a folder) is refused as unreadable at once,
// without being opened.
// Thread safety: pure function over the file.

#include <filesystem>
#include <string>

#include "recognition/WhisperModelLayout.h"
#include "system/Error.h"

namespace velmarin::platform::recognition {

// unusable: the file passed, but the engine failed on it (SpeechModelLoad::failedOnATake).
enum class ModelProblem { unreadable, damaged, englishOnly, unusable };

struct ModelRefusal {
    ModelProblem problem = ModelProblem::damaged;
    std::string detail;  // for the log
};

struct ModelSummary {
    WhisperHeader header;
    std::string size;  // "tiny", "base", … by the encoder's depth; "custom" otherwise
};

tl::expected<ModelSummary, ModelRefusal> checkWhisperModel(const std::filesystem::path& file);

}  // namespace velmarin::platform::recognition
