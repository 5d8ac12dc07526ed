#pragma once
// DeckService: the decks the learner studies, built from the study server and the open account's
// data. A card takes its memory from the vault's due vocabulary rows, else from the review cache,
// else keeps its own; every card served is upserted into the vault first.
//
// levelDeck: the selected level's vocabulary from the server (at most kDeckLimit), in the gloss
// language; on a server failure the vault's due cards of the level (their meanings from the cached
// cards' glosses), else the cached cards of the level (offline); with neither, the failure's text.
// hydrate: any cards (a lesson's, the weak items'), upserted and given their memories.
// The selected level and the gloss language are read from the learner's settings when needed.
//
// Thread safety: main actor only; requests and the cache run on the background pool, the vault on
// the calling thread. A coroutine uses the service until it finishes: the caller keeps it alive.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/VelmarinAPI.h"
#include "models/Card.h"
#include "runtime/Task.h"

namespace velmarin {

class LearnerSettings;
class ReviewCache;

class DeckService {
public:
    static constexpr std::int64_t kDeckLimit = 200;

    struct LevelDeck {
        std::vector<Card> cards;
        bool offline = false;
        // Set when there is no deck at all: why the server's could not be had.
        std::optional<std::string> failure;
        // Another account's data was opened while the server was asked: the deck is no one's now, and
        // nothing of it was written into the vault that is open.
        bool stale = false;
    };

    DeckService(std::shared_ptr<const VelmarinAPI> api, const LearnerSettings& settings);

    // The review cache of the account whose data is open.
    void open(std::shared_ptr<ReviewCache> cache) {
        cache_ = std::move(cache);
        ++opened_;
    }
    // Changes whenever another account's data is opened: work that awaited a reply compares it before
    // writing what the reply brought into the vault now open.
    std::uint64_t dataOpened() const { return opened_; }

    runtime::Task<LevelDeck> levelDeck();
    // The same cards in order, upserted into the vault, each with the vault's due memory, else the
    // review cache's, else its own.
    runtime::Task<std::vector<Card>> hydrate(std::vector<Card> cards);

private:
    runtime::Task<LevelDeck> offlineDeck(std::string failure);
    std::vector<Card> vaultDueCards() const;

    // Constant after construction.
    const std::shared_ptr<const VelmarinAPI> api_;
    const LearnerSettings& settings_;

    // Main actor only.
    std::shared_ptr<ReviewCache> cache_;
    std::uint64_t opened_ = 0;
};

}  // namespace velmarin
