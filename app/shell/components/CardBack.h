#pragma once
// CardBack: what a turned card shows under its front: the picture, the meaning with its Hán-Việt, the
// pitch-accent strip (words only), the example with its listen button, the mnemonic (inline markdown),
// the verb's conjugations, and the action row: the save toggle on the learner's saved items and the
// button that opens the AI explanation. Each section with nothing to show takes no space.
// Nothing is cached: the pitch analysis, the conjugation (one blocking call into the native core) and
// the saved state are worked out each time the back is built, within a frame's budget (1 ms; see
// bench/app/CardBackBench.cpp). A picture shows only from an http or https address; any other is none.
// State: whether the explanation sheet is up. Main actor only.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "models/Card.h"
#include "native/NativeCore.h"
#include "pronunciation/PitchAccent.h"
#include "stores/SavedItemsStore.h"
#include "ui/Views.h"

namespace velmarin {

class AppModel;

struct CardBack {
    Card card{};

    struct State {
        bool showExplain = false;
    };

    ui::View body(State& s) const;

    using SaveTarget = std::pair<SavedItemsStore::Kind, std::string>;
    // The card in the saved items: "kind:key" with a known kind and both parts present, else a word
    // saved under the whole item key.
    static SaveTarget saveTarget(const std::string& itemKey);
    // The short Japanese label under each conjugated form, by the conjugator's form names.
    static const std::map<std::string, std::string>& conjLabels();
    static std::string conjLabel(const std::string& formName);
    // The word's pitch analysis for the strip, or none (not a word, or no kana to read).
    static std::optional<PitchAccentInfo> pitchAnalysis(const Card& card);
    // The pattern's name, with " [n]" when the accent number n is not 0.
    static std::string pitchLabel(const PitchAccentInfo& info);
    // A verb's forms: the first tag starting with "v" asks the conjugator once; none otherwise, and
    // none when it fails or does not conjugate the word.
    static std::optional<NativeCore::ConjugationResult> conjugation(const Card& card);
    // The picture's address: the model's, when it is a web address.
    static std::optional<std::string> pictureAddress(const AppModel& app, const Card& card);

private:
    ui::View picture(const std::string& address) const;
    ui::View meaningSection() const;
    ui::View pitchStrip(const PitchAccentInfo& info) const;
    ui::View exampleSection() const;
    ui::View mnemonicSection() const;
    ui::View conjugationSection(const NativeCore::ConjugationResult& result) const;
    ui::View actionRow(State& s, AppModel& app) const;
};

}  // namespace velmarin
