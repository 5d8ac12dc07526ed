// Fixtures for the browser suites and measurements that run the speech recogniser:
//   velmarin_speech_fixture model FILE [--base] [--text TEXT]   a rigged random model (TinyWhisperModel)
//   velmarin_speech_fixture speak KANA FILE.wav [SECONDS]       espeak-ng speaking KANA, padded with
//                                                               silence to SECONDS, 16-bit mono WAV

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "SpokenJapanese.h"
#include "TinyWhisperModel.h"

using namespace velmarin;

namespace {

// Writes the value's raw bytes in the host's byte order; nothing is written between calls.
template <class T>
void put(std::ofstream& out, T value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// Returns 0 once the WAV is written, and 1 if speech failed or the stream went bad.
int writeWav(const std::string& kana, const std::string& file, double seconds) {
    auto spoken = testing::speakJapanese(kana);
    if (!spoken) {
        std::cerr << spoken.error().message << "\n";
        return 1;
    }
    auto samples = spoken->samples;
    const auto rate = static_cast<std::uint32_t>(spoken->sampleRate);
    // Pads only and never shortens: 3 seconds at 16000 Hz gives at least 48000 samples, and 0
    // seconds keeps the speech as it is.
    samples.resize(std::max(samples.size(), static_cast<std::size_t>(seconds * rate)), 0.0f);
    std::ofstream out(file, std::ios::binary);
    // Two bytes per 16-bit sample; the RIFF size of 36 + bytes counts everything after the first 8
    // bytes.
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    // The fmt chunk: size 16, PCM format 1, one channel, the rate, a byte rate of rate * 2, a
    // block of 2 bytes and 16 bits per sample.
    put(out, std::uint32_t{16});
    put(out, std::uint16_t{1});
    put(out, std::uint16_t{1});
    put(out, rate);
    put(out, rate * 2);
    put(out, std::uint16_t{2});
    put(out, std::uint16_t{16});
    out.write("data", 4);
    put(out, bytes);
    // Clamping first keeps the scaled value within int16, so -1 gives -32767 and 1 gives 32767.
    for (float sample : samples) put(out, static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767)));
    // The stream tests false if the open or any write failed.
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // No arguments give an empty job, which falls through to the usage text.
    const std::string job = argc > 1 ? argv[1] : "";
    if (job == "model" && argc >= 3) {
        testing::TinyWhisperOptions options;
        // Options follow FILE; unknown flags are ignored, as is --text given no value.
        for (int i = 3; i < argc; ++i) {
            const std::string flag = argv[i];
            if (flag == "--base") options.size = testing::TinyWhisperOptions::Size::base;
            else if (flag == "--text" && i + 1 < argc) options.text = argv[++i];
        }
        testing::writeTinyWhisperModel(argv[2], options);
        return 0;
    }
    // SECONDS goes through std::stod, which throws on text that is not a number; left out, it is 0
    // and adds no padding.
    if (job == "speak" && argc >= 4) return writeWav(argv[2], argv[3], argc > 4 ? std::stod(argv[4]) : 0);
    std::cerr << "usage: velmarin_speech_fixture model FILE [--base] [--text TEXT] | speak KANA FILE.wav [SECONDS]\n";
    // Exit status 2 marks a usage mistake, apart from the 1 of a failed job.
    return 2;
}
