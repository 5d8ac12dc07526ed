#pragma once
// WidgetDrain: the ratings given outside the application (the widgets' queue, a card notification's
// rating) brought into the open account's vault, streak and sync queue.
//
// drainWidgetQueue applies the queued ratings in queue order, each exactly once even across a crash
// in the middle (WidgetReviewQueue): each is reviewed in the vault at the moment it was given (two
// ratings of one card, one after the other, each at its own time), counted in the streak, and its log
// queued, timed when it was given, with a new id, the same one the vault keeps with the review. A
// rating answered again by a drain that did not finish is recognised by its log, found in the vault or
// in the sync queue by its card, grade and moment: one the vault holds is not reviewed or counted
// again and its log is queued once; one only queued is reviewed in the vault under that log's id. A
// rating the vault already holds a later review of (the card studied since) is counted and queued but
// not reviewed: the vault never goes back in time. A reviewed row is then stamped with the moment it
// was stored, so a server state that does not hold it yet does not replace it.
// A rating's card is looked up in the deck, then in the snapshot when the snapshot is the open
// account's (another learner's holds that learner's cards and memories), then in the open vault (a
// snapshot rewritten without it since, while no deck was loaded). A rating whose card is in none of
// them goes back to the queue for a later drain; so does one given on another account's snapshot,
// that learner's until their data is open. One that can never apply (a rating outside 1 to 4, an item
// key of no known kind, a rating given on the cards of no account) is dropped with a log line.
// What else the rated cards change (the review cache, the deck, the snapshot, the sync's status) is
// the caller's: the outcome says which cards were rated and with what states.
//
// Thread safety: main actor only. Everything runs on the calling thread without suspending: the vault
// calls, the stores' writes and the queue's file, under its inter-process lock.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/Card.h"
#include "native/VaultItemState.h"
#include "passive/PassiveSnapshot.h"
#include "passive/WidgetReviewQueue.h"

namespace velmarin {

class StreakStore;
class SyncStore;

// The open account's data a drain applies ratings to.
struct WidgetDrainTarget {
    std::string account;     // the open study folder's tag (accountTag)
    std::string glossLang;   // the meanings of a card found only in the vault
    std::vector<Card> deck;  // the deck being studied, in study order
    // The widget snapshot's cards and their account; read only when ratings wait. None: no snapshot.
    std::function<SnapshotContents()> snapshotCards;
    StreakStore& streak;
    SyncStore& sync;
};

struct WidgetDrainOutcome {
    // The queue was found damaged and set aside: what was lost, taken once.
    std::optional<WidgetQueueDamage> damage;
    // Every card a rating applied to, with its memory after the last of them, by item key.
    std::map<std::string, Card> rated;
    // The open account's snapshot without the rated cards, in order (none for another's snapshot).
    std::vector<Card> unratedSnapshot;
};

WidgetDrainOutcome drainWidgetQueue(const WidgetDrainTarget& target);

// The vault's row of the card `itemKey` (its "type:key"), as a card notification's rating left it;
// none when the vault is not open, holds no such row, or cannot be read (logged).
std::optional<VaultItemState> ratedVaultRow(const std::string& itemKey);

}  // namespace velmarin
