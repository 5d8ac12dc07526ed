/*
 * Gives a game its random draws and the services it reads from the window's environment.
 * GameRandom draws uniform indices from a 64-bit engine and shuffles in place with them.
 * gameServices fills GameServices from the window's environment without owning what it finds.
 */
#pragma once
// Stand-in until the shared game support is merged: a uniform random source and the services a game
// speaks and keeps its best score through. Main actor only.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "system/DefaultsStore.h"
#include "tts/JapaneseTTS.h"

namespace velmarin {

class GameRandom {
public:
    explicit GameRandom(std::uint64_t seed = std::random_device{}()) : engine_(seed) {}
    // n must be at least 1: the range is 0 to n - 1.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_); }
    template <class T>
    void shuffle(std::vector<T>& items) {
        // Each last unshuffled slot swaps with one at or before it: for three items, slot 2 swaps
        // with 0–2, then slot 1 with 0–1.
        for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[below(i)]);
    }

private:
    std::mt19937_64 engine_;
};

struct GameServices {
    std::shared_ptr<GameRandom> random = std::make_shared<GameRandom>();
    JapaneseTTS* voice = nullptr;
    std::shared_ptr<platform::DefaultsStore> defaults{};
};

}  // namespace velmarin

#include <functional>
#include <optional>
#include <string>

#include "shell/design/VLTheme.h"
#include "ui/Host.h"
#include "ui/Views.h"

namespace velmarin {

inline GameServices gameServices() {
    GameServices services;
    services.voice = ui::environmentIf<JapaneseTTS>();
    // The empty owner makes an aliasing pointer: the window keeps the store alive, not this
    // pointer.
    services.defaults = std::shared_ptr<platform::DefaultsStore>(std::shared_ptr<void>(), ui::environmentIf<platform::DefaultsStore>());
    return services;
}

inline std::string upperCased(const std::string& text) { return text; }

inline ui::View gameLessonButton(std::optional<std::int64_t> lessonNo, std::function<void()> clear,
                                      std::function<void()> open) {
    using namespace ui;
    // The clear cross shows only while a lesson is picked; the label reads "Bài N", or "Bài" with
    // none.
    return HStack({.spacing = 4}, {
        When(lessonNo.has_value(), Button(Image("xmark.circle.fill").foregroundStyle(VLColor::inkSubtle), clear)
                                       .accessibilityLabel("Về deck cả level")),
        Button(Text(lessonNo ? "Bài " + std::to_string(*lessonNo) : "Bài").font(VLType::captionSemibold), open)
            .accessibilityIdentifier("game-lesson-picker"),
    });
}

}  // namespace velmarin
