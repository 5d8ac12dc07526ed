/*
 * Checks both language models: the system default on Linux reports the device as not eligible, and
 * its sessions fail before giving any snapshot. The fake replays the snapshots it was set up with,
 * ends with the error it was told, and records the instructions and prompt of each call.
 */
#include <gtest/gtest.h>

#include "system/LanguageModel.h"

using namespace velmarin::platform;

TEST(SystemLanguageModel, OnLinuxTheDeviceIsNotEligibleAndSessionsFail) {
    auto model = SystemLanguageModel::defaultModel();
    auto availability = model->availability();
    EXPECT_FALSE(availability.available);
    EXPECT_EQ(availability.reason, LanguageModelAvailability::Reason::deviceNotEligible);

    int snapshots = 0;
    auto answer = model->makeSession("instructions")->respond("prompt", [&](const std::string&) { ++snapshots; });
    EXPECT_FALSE(answer);
    EXPECT_EQ(snapshots, 0);
}

TEST(FakeLanguageModel, StreamsSnapshotsThenEndsAsTold) {
    FakeLanguageModel model;
    // Two growing snapshots, then a failure in place of a final answer.
    model.setResponse({"Một", "Một hai"}, velmarin::Error{"generation", "hết hạn mức"});
    std::vector<std::string> seen;
    auto answer = model.makeSession("dạy")->respond("hỏi", [&](const std::string& text) { seen.push_back(text); });
    EXPECT_EQ(seen, (std::vector<std::string>{"Một", "Một hai"}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, "generation");
    ASSERT_EQ(model.calls().size(), 1u);
    EXPECT_EQ(model.calls()[0].instructions, "dạy");
    EXPECT_EQ(model.calls()[0].prompt, "hỏi");
}
