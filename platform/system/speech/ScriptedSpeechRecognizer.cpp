/*
 * Parses a size-bounded JSON speech script and plays it as one recognition task per request.
 * parse() checks every step, read() refuses files over 64 KiB, and recognitionTask() gives a copy
 * of the script to a ThreadedRecognitionTask whose body is playScript. playScript takes the
 * request's buffers in turn and adds up the seconds of audio they carry. It reports each timed
 * step once that much audio has arrived, and it reports the untimed steps after the audio ends.
 */
#include "system/speech/ScriptedSpeechRecognizer.h"

#include <cmath>
#include <fstream>

#include "system/BoundedJson.h"
#include "system/speech/ThreadedRecognitionTask.h"

namespace velmarin::platform::speech {

namespace {
// The limit read() enforces; reading one byte past it is how an oversized file is told apart from
// one exactly at the limit.
constexpr std::size_t kMaxScript = 64 * 1024;

// Reports a step; whether the take goes on. A partial result nobody asked for is skipped.
bool reportStep(ThreadedRecognitionTask::Run& task, const SpeechScript::Step& step) {
    using Kind = SpeechScript::Kind;
    if (step.kind == Kind::error) return task.report(std::nullopt, Error{"recognition", step.text});
    // Skipping a partial still ends the script when the task was cancelled meanwhile.
    if (step.kind == Kind::partial && !task.request().shouldReportPartialResults) return !task.cancelled();
    return task.report(SpeechRecognitionResult{step.text, step.kind == Kind::final}, std::nullopt);
}

// One recognition: reads the request's buffers, counts their seconds and reports the steps that are due.
void playScript(const SpeechScript& script, ThreadedRecognitionTask::Run& task) {
    double heard = 0;
    std::size_t next = 0;
    const auto& steps = script.steps;
    for (;;) {
        // Steps fall due strictly in list order: an untimed step stops this loop, so timed steps
        // behind it wait for the audio's end; an after of 0 fires before the first buffer is read.
        while (next < steps.size() && steps[next].after && *steps[next].after <= heard) {
            if (!reportStep(task, steps[next++])) return;
        }
        // Blocks until a buffer arrives; null once the audio ended and every buffer was read, or
        // when the task is cancelled.
        auto buffer = task.request().next(task.cancelled());
        if (!buffer) break;
        // A buffer of 8000 frames at 16000 Hz adds 0.5 s; a buffer with a zero or non-finite rate
        // adds nothing.
        if (buffer->format.sampleRate > 0 && std::isfinite(buffer->format.sampleRate))
            heard += buffer->frameLength / buffer->format.sampleRate;
    }
    // The audio ended: the steps kept for its end, in order.
    while (next < steps.size()) {
        const auto& step = steps[next++];
        // Timed steps still left here are passed over unreported; only the untimed steps are
        // reported.
        if (!step.after && !reportStep(task, step)) return;
    }
}
}  // namespace

Expected<SpeechScript> SpeechScript::parse(const std::string& json) {
    auto document = parseBounded<nlohmann::json>(json);
    if (!document) return fail("parse", "the speech script is not JSON: " + document.error());
    const auto& root = *document;
    if (!root.is_object() || !root.contains("steps") || !root["steps"].is_array())
        return fail("parse", "the speech script needs a list \"steps\"");
    SpeechScript script;
    for (const auto& item : root["steps"]) {
        if (!item.is_object()) return fail("parse", "a step of the speech script is not an object");
        Step step;
        if (item.contains("after")) {
            // Rejects values that are not numbers, are not finite or are below zero.
            if (!item["after"].is_number() || !std::isfinite(item["after"].get<double>()) || item["after"].get<double>() < 0)
                return fail("parse", "\"after\" must be a number of seconds, 0 or more");
            step.after = item["after"].get<double>();
        }
        int kinds = 0;
        // Counts the kind keys present, so a step with none of them or with two is rejected below.
        for (const auto& [name, kind] : {std::pair{"partial", Kind::partial}, std::pair{"final", Kind::final}, std::pair{"error", Kind::error}}) {
            if (!item.contains(name)) continue;
            if (!item[name].is_string()) return fail("parse", std::string("\"") + name + "\" must be a text");
            step.kind = kind;
            step.text = item[name].get<std::string>();
            ++kinds;
        }
        if (kinds != 1) return fail("parse", "each step reports exactly one of \"partial\", \"final\" or \"error\"");
        script.steps.push_back(std::move(step));
    }
    return script;
}

Expected<SpeechScript> SpeechScript::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("io", "cannot read the speech script " + file.string());
    // The buffer holds one byte more than the limit; gcount() then trims it to what was actually
    // read.
    std::string text(kMaxScript + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxScript) return fail("parse", "the speech script is larger than 64 KiB");
    return parse(text);
}

std::shared_ptr<SpeechRecognitionTask> ScriptedSpeechRecognizer::recognitionTask(
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, RecognitionHandler handler) {
    // The lambda holds its own copy of the script, so a running task does not depend on the
    // recogniser staying alive.
    return std::make_shared<ThreadedRecognitionTask>(std::move(request), std::move(handler),
                                                     [script = script_](ThreadedRecognitionTask::Run& task) { playScript(script, task); });
}

}  // namespace velmarin::platform::speech
