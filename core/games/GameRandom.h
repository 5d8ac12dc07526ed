#pragma once
// GameRandom: the uniform draws of the study games (a form to ask, the order of verbs, words and
// options) and of the lesson quiz's redo (the next set of questions). Numbers come from an injectable
// 64-bit source; the draws built on it are our own (a bounded draw by rejection, Fisher–Yates), since
// the standard library's distributions and std::shuffle give different sequences on different standard
// libraries and a seeded test must deal the same game everywhere. seeded() uses mt19937_64, whose
// output the standard fixes.
// Thread safety: none; each game (and each lesson's quiz) owns its own on the main actor.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace velmarin {

class GameRandom {
public:
    // Uniform 64-bit numbers.
    using Source = std::function<std::uint64_t()>;

    // No source: a generator seeded from the system's entropy.
    explicit GameRandom(Source source = {});
    // The same numbers for the same seed, on every platform.
    static GameRandom seeded(std::uint64_t seed);

    // A uniform index in [0, bound); bound must be above 0.
    std::size_t below(std::size_t bound);

    // A uniform permutation in place (Fisher–Yates, from the back).
    template <class T>
    void shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            const std::size_t j = below(i);
            if (j != i - 1) std::swap(items[i - 1], items[j]);
        }
    }

private:
    Source source_;
};

}  // namespace velmarin
