#pragma once
// PassiveFixture: the passive manager over the AppModelFixture's model, its local study server's sample
// content replaced by 100 N5 words with pictures; a recording card notifier, a fake background-task
// scheduler and a recording widget centre. The snapshot and its pictures land in the temporary home's
// app-group folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "AppModelFixture.h"
#include "RecordingCardNotifications.h"
#include "shell/PassiveManager.h"
#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin::testing {

// The "passive" log lines written while it lives.
class PassiveLog {
public:
    PassiveLog() {
        platform::Log::setSink([this](platform::LogLevel, std::string_view category, std::string_view message) {
            std::lock_guard lock(mutex_);
            if (category == "passive") lines_.emplace_back(message);
        });
    }
    ~PassiveLog() { platform::Log::setSink({}); }
    std::size_t count(std::string_view prefix) const {
        std::lock_guard lock(mutex_);
        return std::size_t(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline constexpr int kSampleWords = 100;

// The sample content with its words replaced by `words` N5 words, each with a picture on the server.
inline void writeContentWithWords(const std::filesystem::path& folder, int words) {
    const auto samples = studyserver::ServerOptions::defaults().contentFolder;
    std::filesystem::copy(samples, folder, std::filesystem::copy_options::recursive);
    nlohmann::json vocab = nlohmann::json::array();
    for (int i = 0; i < words; ++i) {
        const int id = 1000 + i;
        vocab.push_back({{"id", id},
                         {"expression", "語" + std::to_string(i)},
                         {"reading", "ご"},
                         {"gloss_vi", {"từ " + std::to_string(i)}},
                         {"gloss_en", {"word " + std::to_string(i)}},
                         {"levels", {"N5"}},
                         {"image_urls", {"/img/vocab/" + std::to_string(id) + ".png"}}});
    }
    writeText(folder / "vocab.json", vocab.dump());
}

class PassiveFixture : public AppModelFixture {
protected:
    void SetUp() override {
        writeContentWithWords(content.path() / "content", kSampleWords);
        startServer(content.path() / "content");
        makeModel();
        manager = PassiveManager::create({.notifier = &notifier, .scheduler = &scheduler, .widgets = &widgets,
                                          .defaults = standardDefaults});
        settle();
    }
    void TearDown() override {
        if (model) settle();
        manager.reset();
        AppModelFixture::TearDown();
    }

    // A sync the passive manager awaits is not the model's own task: its status tells its end.
    bool settled() const override {
        return AppModelFixture::settled() && model->syncStatus() != AppModel::SyncStatus::syncing;
    }
    // Serves the loop until the main actor has nothing left to do now (pool work included).
    void quiesce() {
        settle();
        for (int i = 0; i < 5; ++i) {
            runtime.runUntilIdle();
            settle();
        }
    }
    // The passive tests count the requests.
    std::size_t requestsTo(const std::string& path) const { return AppModelFixture::requestsTo(path).size(); }
    static std::vector<std::string> keys(const std::vector<Card>& cards) {
        std::vector<std::string> out;
        for (const Card& card : cards) out.push_back(card.itemKey);
        return out;
    }
    static std::size_t pictures() {
        const auto folder = platform::AppPaths::groupFolder() / "images";
        if (!std::filesystem::exists(folder)) return 0;
        return std::size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
    }

    TempFolder content;
    RecordingCardNotifications notifier;
    platform::FakeBackgroundTaskScheduler scheduler;
    platform::RecordingWidgetCenter widgets;
    std::shared_ptr<PassiveManager> manager;
};

}  // namespace velmarin::testing
