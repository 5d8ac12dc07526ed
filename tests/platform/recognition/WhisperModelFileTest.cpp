#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include <ggml.h>

#include "TempFolder.h"
#include "TinyWhisperModel.h"
#include "recognition/WhisperModel.h"
#include "recognition/WhisperModelFile.h"

using namespace velmarin;
using platform::recognition::checkWhisperModel;
using platform::recognition::ModelProblem;

namespace {

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void overwriteField(std::string& bytes, int field, std::int32_t value) {
    std::memcpy(bytes.data() + 4 + 4 * field, &value, sizeof value);
}

// Where the tensors begin in the tiny model: magic, header, filters, vocabulary (" " and せんせい).
constexpr std::size_t kTensorsStart = 4 + 44 + 8 + 80 * 201 * 4 + 4 + (4 + 1) + (4 + 12);

}  // namespace

TEST(WhisperModelFile, AcceptsAWholeModel) {
    velmarin::testing::TempFolder folder;
    velmarin::testing::writeTinyWhisperModel(folder / "model.bin");
    auto checked = checkWhisperModel(folder / "model.bin");
    ASSERT_TRUE(checked) << checked.error().detail;
    EXPECT_EQ(checked->header.audioState, 16);
    EXPECT_EQ(checked->size, "custom");
}

// Each damage is one the engine would read without noticing, or stop the program on.
TEST(WhisperModelFile, RefusesDamagedFilesBeforeTheEngineReadsThem) {
    velmarin::testing::TempFolder folder;
    velmarin::testing::writeTinyWhisperModel(folder / "model.bin");
    const std::string whole = bytesOf(folder / "model.bin");
    ASSERT_GT(whole.size(), kTensorsStart);
    const std::vector<std::pair<const char*, std::function<void(std::string&)>>> cases{
        {"not a ggml file", [](std::string& b) { b[0] ^= 1; }},
        {"cut in the header", [](std::string& b) { b.resize(30); }},
        {"cut in the vocabulary", [](std::string& b) { b.resize(kTensorsStart - 3); }},
        {"no tensors at all (the engine loads it empty)", [](std::string& b) { b.resize(kTensorsStart); }},
        {"cut in the last tensor's data (the engine keeps what it read)", [](std::string& b) { b.resize(b.size() - 1); }},
        {"bytes after the last tensor", [](std::string& b) { b += "ggml"; }},
        {"a head count that does not divide the state", [](std::string& b) { overwriteField(b, 3, 3); }},
        {"an unknown weight type (an assertion in the engine)", [](std::string& b) { overwriteField(b, 10, 4); }},
        {"another context length", [](std::string& b) { overwriteField(b, 1, 1499); }},
        {"a tensor of another name", [](std::string& b) { b[b.find("decoder.ln.bias")] = 'D'; }},
        {"a shape that does not fit", [](std::string& b) { overwriteField(b, 2, 32); overwriteField(b, 6, 32); }},
        // The first tensor (32-bit floats) named as 32-bit integers: the same size, read as floats.
        {"a tensor that names another type of the same size",
         [](std::string& b) {
             const std::int32_t integers = GGML_TYPE_I32;
             std::memcpy(b.data() + kTensorsStart + 8, &integers, sizeof integers);
         }},
    };
    for (const auto& [name, damage] : cases) {
        std::string bytes = whole;
        damage(bytes);
        std::ofstream(folder / "damaged.bin", std::ios::binary | std::ios::trunc) << bytes;
        auto checked = checkWhisperModel(folder / "damaged.bin");
        ASSERT_FALSE(checked) << name;
        EXPECT_EQ(checked.error().problem, ModelProblem::damaged) << name;
        EXPECT_FALSE(checked.error().detail.empty()) << name;
    }
}

TEST(WhisperModelFile, TellsAnEnglishOnlyModelAndAMissingFileApart) {
    velmarin::testing::TempFolder folder;
    velmarin::testing::writeTinyWhisperModel(folder / "english.bin", {.vocabulary = 51864});
    auto english = checkWhisperModel(folder / "english.bin");
    ASSERT_FALSE(english);
    EXPECT_EQ(english.error().problem, ModelProblem::englishOnly);
    auto missing = checkWhisperModel(folder / "none.bin");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().problem, ModelProblem::unreadable);
}

// A model named by a path that is not a regular file is refused at once, without being opened: a FIFO
// no one writes to would hold the check (and the screen waiting on it) forever.
TEST(WhisperModelFile, RefusesAnythingButARegularFileAtOnce) {
    velmarin::testing::TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo.bin").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.bin");
    for (const std::filesystem::path& path : {folder / "fifo.bin", folder / "folder.bin", std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        auto check = std::async(std::launch::async, [path] { return checkWhisperModel(path); });
        if (check.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the check is still waiting on the file";
            // Opening the other end lets the waiting open return, so the test can end.
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
        auto refused = check.get();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().problem, ModelProblem::unreadable);
    }
}

// whisper's converter with its 32-bit option writes every tensor in 32-bit floats. The engine loads such
// a model, keeping its convolutions' kernels in 32 bits, and its encoder's convolution then stops the
// whole program at the first take: the check refuses it.
TEST(WhisperModelFile, RefusesA32BitModelTheEngineCannotRun) {
    velmarin::testing::TempFolder folder;
    velmarin::testing::writeTinyWhisperModel(folder / "f32.bin", {.ftype = GGML_FTYPE_ALL_F32});
    auto checked = checkWhisperModel(folder / "f32.bin");
    ASSERT_FALSE(checked) << "a 32-bit model passed the check";
    EXPECT_EQ(checked.error().problem, ModelProblem::damaged);
    EXPECT_NE(checked.error().detail.find("f32"), std::string::npos) << checked.error().detail;
}

// Every weight type that passes the check runs: the model loads and a take is decoded to the rigged
// text, never stopping the program in an assertion of the engine's maths. Each model is as narrow as
// its type's blocks allow (32 values, 256 for the k-quants).
TEST(WhisperModelFile, EveryWeightTypeThatPassesRunsInTheEngine) {
    velmarin::testing::TempFolder folder;
    const std::pair<const char*, ggml_ftype> types[] = {
        {"f16", GGML_FTYPE_MOSTLY_F16},   {"q4_0", GGML_FTYPE_MOSTLY_Q4_0}, {"q4_1", GGML_FTYPE_MOSTLY_Q4_1},
        {"q5_0", GGML_FTYPE_MOSTLY_Q5_0}, {"q5_1", GGML_FTYPE_MOSTLY_Q5_1}, {"q8_0", GGML_FTYPE_MOSTLY_Q8_0},
        {"q2_k", GGML_FTYPE_MOSTLY_Q2_K}, {"q3_k", GGML_FTYPE_MOSTLY_Q3_K}, {"q4_k", GGML_FTYPE_MOSTLY_Q4_K},
        {"q5_k", GGML_FTYPE_MOSTLY_Q5_K}, {"q6_k", GGML_FTYPE_MOSTLY_Q6_K},
    };
    const std::vector<float> silence(platform::recognition::WhisperModel::kSampleRate, 0.0f);
    const std::atomic<bool> running{false};
    for (const auto& [name, ftype] : types) {
        SCOPED_TRACE(name);
        const auto file = folder / (std::string(name) + ".bin");
        const auto block = static_cast<std::int32_t>(ggml_blck_size(ggml_ftype_to_ggml_type(ftype)));
        velmarin::testing::writeTinyWhisperModel(file, {.ftype = ftype, .state = std::max(block, 32)});
        auto checked = checkWhisperModel(file);
        ASSERT_TRUE(checked) << checked.error().detail;
        auto model = platform::recognition::WhisperModel::load(file);
        ASSERT_TRUE(model) << model.error().message;
        auto session = (*model)->session();
        ASSERT_TRUE(session) << session.error().message;
        auto heard = (*session)->transcribe(silence, platform::recognition::WhisperSession::Pass::partial, running);
        ASSERT_TRUE(heard) << heard.error().message;
        EXPECT_EQ(*heard, "せんせい");
        std::filesystem::remove(file);
    }
}
