#pragma once
// WordLookup: the word look-up sheet of a Japanese text. The server cuts the text into annotated tokens
// (one request per load with the whole text); the learner opens one token's detail at a time.
//   run(self): `loading` on, `failed` off; the reply replaces the tokens; a failure sets `failed` and keeps
//   the tokens (its text is not shown); `loading` off either way. The selection is left as it is.
//   Loads are not de-duplicated: each writes when it ends, the last to end deciding.
//   tap(i): closes the detail when token i is the one open, else opens token i's.
// The rules of what the chips and the detail show live here as static functions: a value is "present"
// when it is there and not empty; two texts are "equal" when canonically equivalent (NFC).
// Speaking a token hands the synthesiser its own kana when it carries a reading, else its surface.
// Lifetime: the sheet holds it in a shared_ptr and runs a load through its lifetime; the load holds
// the model until it ends, so a reply arriving after the sheet is gone writes only into this model.
// Thread safety: main actor only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/ServiceDTOs.h"
#include "reading/Present.h"
#include "runtime/Task.h"
#include "stores/SavedItemsStore.h"

namespace velmarin {

class JapaneseTTS;
class VelmarinAPI;

class WordLookup {
public:
    WordLookup(std::string text, std::shared_ptr<const VelmarinAPI> api, JapaneseTTS* voice);

    const std::string& text() const { return text_; }
    const std::vector<AnnotatedTokenDTO>& tokens() const { return tokens_; }
    std::optional<std::size_t> selected() const { return selected_; }
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    // The token whose detail is open: none when nothing is selected or the selection lies past the tokens.
    const AnnotatedTokenDTO* selectedToken() const;

    static runtime::Task<void> run(std::shared_ptr<WordLookup> self);
    void tap(std::size_t index);
    void speak(const AnnotatedTokenDTO& token) const;

    static bool equal(const std::string& a, const std::string& b);
    // The chip's line above the surface: the reading when there is one that is not the surface, else " ".
    static std::string chipReading(const AnnotatedTokenDTO& token);
    // The detail's reading: there and not the surface (an empty one is shown empty).
    static std::optional<std::string> detailReading(const AnnotatedTokenDTO& token);
    static std::optional<std::string> rootLine(const AnnotatedTokenDTO& token);     // "Gốc: …"
    static std::optional<std::string> hanVietLine(const AnnotatedTokenDTO& token);  // "Hán-Việt: …"
    static constexpr const char* kNoMeaning = "Không có nghĩa trong từ điển.";
    static std::string spokenText(const AnnotatedTokenDTO& token);
    // "<surface> <reading>", the reading empty when absent.
    static std::string accessibilityLabel(const AnnotatedTokenDTO& token);

    // What the save toggle hands the saved items: a word keyed by its surface alone, so every token of
    // that surface shares one saved state; an absent value is saved as "".
    struct SaveArguments {
        SavedItemsStore::Kind kind = SavedItemsStore::Kind::vocab;
        std::string key, title, subtitle, meaning, level;
        friend bool operator==(const SaveArguments&, const SaveArguments&) = default;
    };
    static SaveArguments saveArguments(const AnnotatedTokenDTO& token);

private:
    std::string text_;
    std::shared_ptr<const VelmarinAPI> api_;
    JapaneseTTS* voice_;
    std::vector<AnnotatedTokenDTO> tokens_;
    std::optional<std::size_t> selected_;
    bool loading_ = true;  // also before the first load has started
    bool failed_ = false;
};

}  // namespace velmarin
