// The task every recogniser runs on: a cancel that never waits for a body in the middle of a step,
// and nothing reported once it has returned; the program's end waiting for the bodies.
#include "system/speech/ThreadedRecognitionTask.h"

#include <chrono>
#include <future>
#include <latch>

#include <gtest/gtest.h>

using namespace velmarin;
using namespace velmarin::platform::speech;
using namespace std::chrono_literals;

TEST(ThreadedRecognitionTask, CancelReturnsAtOnceWhileTheBodyIsInAStepAndNothingIsReportedAfter) {
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    std::latch inStep(1), stepOver(1);
    auto reports = std::make_shared<std::atomic<int>>(0);
    auto goesOn = std::make_shared<std::promise<bool>>();
    auto answer = goesOn->get_future();
    auto task = std::make_shared<ThreadedRecognitionTask>(
        request, [reports](auto, auto) { ++*reports; },
        [&inStep, &stepOver, goesOn](ThreadedRecognitionTask::Run& run) {
            inStep.count_down();
            stepOver.wait();  // a step of an engine that looks at no flag
            goesOn->set_value(run.report(SpeechRecognitionResult{"せんせい", false}, std::nullopt));
        });
    inStep.wait();
    // The caller is the main actor: a cancel that waited for the step would hold every event behind it.
    auto cancelling = std::async(std::launch::async, [task] { task->cancel(); });
    ASSERT_EQ(cancelling.wait_for(2s), std::future_status::ready) << "cancel() waited for the body's step";
    EXPECT_TRUE(task->running());

    task.reset();  // the task may go first: the thread keeps what it uses
    stepOver.count_down();
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(answer.get()) << "a report after the cancel is refused";
    EXPECT_EQ(*reports, 0);
}

// The program's end waits for a cancelled body still in its step, and says when the bound passed first.
TEST(ThreadedRecognitionTask, TheEndWaitsForACancelledBodyStillInItsStep) {
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    std::latch inStep(1), stepOver(1);
    auto task = std::make_shared<ThreadedRecognitionTask>(request, [](auto, auto) {},
                                                          [&inStep, &stepOver](ThreadedRecognitionTask::Run&) {
                                                              inStep.count_down();
                                                              stepOver.wait();
                                                          });
    inStep.wait();
    task.reset();  // cancelled as its screen goes
    EXPECT_FALSE(SpeechWorkers::awaitAll(50ms)) << "the end did not wait for the body in its step";

    auto ending = std::async(std::launch::async, [] { return SpeechWorkers::awaitAll(10s); });
    EXPECT_EQ(ending.wait_for(100ms), std::future_status::timeout);
    stepOver.count_down();
    ASSERT_EQ(ending.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(ending.get());
}
