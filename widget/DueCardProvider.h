#pragma once
// DueCardProvider: the due-card widget's timeline provider. It reads the snapshot of due cards the
// application leaves in the app-group folder and steps through them, one card every 30 minutes:
// 24 entries from one base time taken after the read, card i modulo the number of cards (none when
// the snapshot is empty), then a new timeline once the last entry's date has passed.
// The placeholder is always the sample card; the snapshot call shows the first card, or the sample.
// The context (family, preview flag, size) is not consulted.
// Thread safety: any thread; each call reads the file on the calling thread and answers before it
// returns. `sample()` is built once, on first use, by whichever thread gets there first.

#include <chrono>
#include <cstddef>
#include <functional>

#include "models/Card.h"
#include "widgets/Timeline.h"
#include "DueCardEntry.h"

namespace velmarin {

struct DueCardProvider {
    using Entry = DueCardEntry;

    static constexpr std::size_t kEntryCount = 24;
    static constexpr std::chrono::seconds kEntryStep{1800};

    // "学ぶ" (まなぶ, "học, học tập", N5), never reviewed, due when it was first built.
    static const Card& sample();

    DueCardEntry placeholder(const widgets::TimelineContext& context) const;
    void getSnapshot(const widgets::TimelineContext& context, const std::function<void(DueCardEntry)>& completion) const;
    void getTimeline(const widgets::TimelineContext& context,
                     const std::function<void(widgets::Timeline<DueCardEntry>)>& completion) const;
};

}  // namespace velmarin
