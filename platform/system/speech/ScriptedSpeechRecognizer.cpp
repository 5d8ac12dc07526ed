#include "system/speech/ScriptedSpeechRecognizer.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "system/BoundedJson.h"

namespace velmarin::platform::speech {

namespace {
constexpr std::size_t kMaxScript = 64 * 1024;

// One recognition: a thread that reads the request's buffers, counts their seconds and reports the
// steps that are due. The handler is called only on that thread, never after cancel() returned.
class ScriptedTask final : public SpeechRecognitionTask {
public:
    ScriptedTask(SpeechScript script, std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, RecognitionHandler handler)
        : script_(std::move(script)), request_(std::move(request)), handler_(std::move(handler)) {
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedTask() override {
        cancel();
    }
    void cancel() override {
        {
            std::lock_guard lock(reporting_);
            cancelled_ = true;
        }
        request_->wake();
        if (!thread_.joinable()) return;
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }

private:
    // Reports a step unless cancelled; whether the task goes on.
    bool report(const SpeechScript::Step& step) {
        std::lock_guard lock(reporting_);
        if (cancelled_) return false;
        using Kind = SpeechScript::Kind;
        if (step.kind == Kind::error) {
            handler_(std::nullopt, Error{"recognition", step.text});
            return false;
        }
        if (step.kind == Kind::partial && !request_->shouldReportPartialResults) return true;
        handler_(SpeechRecognitionResult{step.text, step.kind == Kind::final}, std::nullopt);
        return step.kind != Kind::final;
    }

    void run() {
        double heard = 0;
        std::size_t next = 0;
        const auto& steps = script_.steps;
        for (;;) {
            while (next < steps.size() && steps[next].after && *steps[next].after <= heard) {
                if (!report(steps[next++])) return;
            }
            auto buffer = request_->next(cancelled_);
            if (!buffer) break;
            if (buffer->format.sampleRate > 0 && std::isfinite(buffer->format.sampleRate))
                heard += buffer->frameLength / buffer->format.sampleRate;
        }
        // The audio ended: the steps kept for its end, in order.
        while (next < steps.size()) {
            const auto& step = steps[next++];
            if (!step.after && !report(step)) return;
        }
    }

    SpeechScript script_;
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request_;
    RecognitionHandler handler_;
    std::mutex reporting_;
    std::atomic<bool> cancelled_ = false;  // set under reporting_, so no report starts after cancel() returns
    std::thread thread_;
};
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
            if (!item["after"].is_number() || !std::isfinite(item["after"].get<double>()) || item["after"].get<double>() < 0)
                return fail("parse", "\"after\" must be a number of seconds, 0 or more");
            step.after = item["after"].get<double>();
        }
        int kinds = 0;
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
    std::string text(kMaxScript + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxScript) return fail("parse", "the speech script is larger than 64 KiB");
    return parse(text);
}

std::shared_ptr<SpeechRecognitionTask> ScriptedSpeechRecognizer::recognitionTask(
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, RecognitionHandler handler) {
    return std::make_shared<ScriptedTask>(script_, std::move(request), std::move(handler));
}

}  // namespace velmarin::platform::speech
