#include "games/GameRandom.h"

#include <cassert>
#include <limits>
#include <memory>
#include <random>

namespace velmarin {

namespace {
GameRandom::Source generatorSource(std::uint64_t seed) {
    auto generator = std::make_shared<std::mt19937_64>(seed);
    return [generator] { return (*generator)(); };
}
}  // namespace

GameRandom::GameRandom(Source source)
    : source_(source ? std::move(source) : generatorSource((std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}())) {}

GameRandom GameRandom::seeded(std::uint64_t seed) { return GameRandom(generatorSource(seed)); }

std::size_t GameRandom::below(std::size_t bound) {
    assert(bound > 0);
    const std::uint64_t range = bound;
    // Numbers at or past the last whole multiple of the range would favour the low indexes: drawn again.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % range;
    std::uint64_t draw = source_();
    while (draw >= limit) draw = source_();
    return static_cast<std::size_t>(draw % range);
}

}  // namespace velmarin
