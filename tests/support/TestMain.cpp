// The main of every test program: Google Test's, with one rule added. A test ends only once the speech
// work it began has ended (a take's decoding stopped by a cancel finishes the engine's step; a model's
// load finishes), as the program waits for it before its end: such a thread running on into the next
// test would slow it and write to its log sink, and running on into the program's end it meets the
// engine's state torn down by exit().

#include <chrono>

#include <gtest/gtest.h>

#include "system/speech/SpeechWorkers.h"

namespace {

class SpeechWorkEndsWithItsTest : public ::testing::EmptyTestEventListener {
    // Called before the result printer's, so a failure here counts for the test that just ran.
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (!velmarin::platform::speech::SpeechWorkers::awaitAll(std::chrono::minutes(1)))
            ADD_FAILURE() << "speech work this test began still runs a minute after its end";
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SpeechWorkEndsWithItsTest);
    return RUN_ALL_TESTS();
}
