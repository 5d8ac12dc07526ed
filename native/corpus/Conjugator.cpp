/*
 * Works out a Japanese verb's conjugated forms by cutting a stem off both the expression and its
 * reading, then appending suffixes from constant tables. conjugate_verb trims both texts and picks
 * one group in a fixed order (kuru, suru, aru, ichidan, godan) from the tags and a few spellings.
 * It then hands off to that group's builder, and the builders share strip_last and push_forms. The
 * fifteen-form tables and the godan name list keep one order, masu first and imperative last, so a
 * form's position means the same across those groups. Nothing is kept between calls.
 */
#include "corpus/Conjugator.h"

#include "system/Trimming.h"

namespace velmarin::native {
namespace {

// One form's name and the kana appended to both stems; the same suffix goes on the written form
// and on the reading.
struct SuffixRow {
    const char* name;
    const char* suffix;
};

using Forms = std::vector<ConjugatedForm>;

// Suffixes for the stem left once する is cut. The potential replaces する with できる, so 勉強する gives
// 勉強できる.
constexpr SuffixRow kSuruTable[] = {
    {"masu", "します"},   {"masen", "しません"},   {"mashita", "しました"}, {"masendeshita", "しませんでした"},
    {"te", "して"},       {"ta", "した"},          {"tara", "したら"},      {"nai", "しない"},
    {"nakatta", "しなかった"}, {"potential", "できる"}, {"volitional", "しよう"}, {"passive", "される"},
    {"causative", "させる"}, {"ba", "すれば"},      {"imperative", "しろ"},
};

// Suffixes for the stem left once る is cut, so 食べる gives 食べます and 食べろ. Potential and passive share
// られる. conjugate_ichidan relies on imperative being the last row.
constexpr SuffixRow kIchidanTable[] = {
    {"masu", "ます"},     {"masen", "ません"},     {"mashita", "ました"},   {"masendeshita", "ませんでした"},
    {"te", "て"},         {"ta", "た"},            {"tara", "たら"},        {"nai", "ない"},
    {"nakatta", "なかった"}, {"potential", "られる"}, {"volitional", "よう"}, {"passive", "られる"},
    {"causative", "させる"}, {"ba", "れば"},        {"imperative", "ろ"},
};

// Only the seven forms of ある that follow a stem-plus-suffix pattern; conjugate_aru adds the other
// four by hand, for 11 in all.
constexpr SuffixRow kAruTable[] = {
    {"masu", "ります"}, {"masen", "りません"}, {"mashita", "りました"}, {"masendeshita", "りませんでした"},
    {"te", "って"},     {"ta", "った"},        {"tara", "ったら"},
};

// kuru builds on three fixed stems rather than on a stem cut from the word.
struct KuruRow {
    const char* name;
    // Kana put before the suffix in the reading, and in the expression too unless the verb is
    // written with 来.
    const char* kana_stem;
    const char* suffix;
};
// Example: nai pairs こ with ない, so 来る gives 来ない read こない; ba uses く, giving くれば.
constexpr KuruRow kKuruTable[] = {
    {"masu", "き", "ます"},      {"masen", "き", "ません"},     {"mashita", "き", "ました"},
    {"masendeshita", "き", "ませんでした"}, {"te", "き", "て"},  {"ta", "き", "た"},
    {"tara", "き", "たら"},      {"nai", "こ", "ない"},         {"nakatta", "こ", "なかった"},
    {"potential", "こ", "られる"}, {"volitional", "こ", "よう"}, {"passive", "こ", "られる"},
    {"causative", "こ", "させる"}, {"ba", "く", "れば"},        {"imperative", "こ", "い"},
};

struct GodanRow {
    // The dictionary-form ending that selects this row.
    const char* final_kana;
    // Kana of the same consonant row with the vowels i, a, e and o, as き, か, け, こ for く.
    const char *i, *a, *e, *o;
    // Sound-changed endings for the te and ta forms, such as いて and いた for く.
    const char *te, *ta;
};
// Each final kana appears once, so at most one row matches. The う row takes わ for the a form, so
// 買う gives 買わない.
constexpr GodanRow kGodanTable[] = {
    {"う", "い", "わ", "え", "お", "って", "った"}, {"く", "き", "か", "け", "こ", "いて", "いた"},
    {"ぐ", "ぎ", "が", "げ", "ご", "いで", "いだ"}, {"す", "し", "さ", "せ", "そ", "して", "した"},
    {"つ", "ち", "た", "て", "と", "って", "った"}, {"ぬ", "に", "な", "ね", "の", "んで", "んだ"},
    {"ぶ", "び", "ば", "べ", "ぼ", "んで", "んだ"}, {"む", "み", "ま", "め", "も", "んで", "んだ"},
    {"る", "り", "ら", "れ", "ろ", "って", "った"},
};

// substr clamps a count past the end, so a prefix longer than s just fails the compare.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
// The size check comes first because substr with a start past the end throws.
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Builds one form per row, in table order, by appending the row's suffix to each stem; N, the row
// count, sizes the reserve.
template <size_t N>
Forms push_forms(std::string_view expression_stem, std::string_view reading_stem, const SuffixRow (&table)[N]) {
    Forms forms;
    forms.reserve(N);
    for (const SuffixRow& row : table) {
        forms.push_back({row.name, std::string(expression_stem) + row.suffix, std::string(reading_stem) + row.suffix});
    }
    return forms;
}

// Views into the caller's texts, so they must not outlive them.
struct Stems {
    std::string_view expression;
    std::string_view reading;
};

// Both texts end with `last` and keep at least one character in front of it.
std::optional<Stems> strip_last(std::string_view expression, std::string_view reading, std::string_view last) {
    // Using <= keeps at least one byte of stem: 食べる passes, while a lone る gives none.
    if (expression.size() <= last.size() || reading.size() <= last.size()) return {};
    if (!ends_with(expression, last) || !ends_with(reading, last)) return {};
    return Stems{expression.substr(0, expression.size() - last.size()),
                 reading.substr(0, reading.size() - last.size())};
}

// The last UTF-8 character of a valid text.
std::string_view last_character(std::string_view s) {
    // Steps back over continuation bytes (10xxxxxx) to the lead byte of the final character. An
    // empty text gives an empty view.
    size_t at = s.size();
    while (at > 0) {
        --at;
        if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) break;
    }
    return s.substr(at);
}

// Builds the 15 kuru forms on fixed stems, keeping any text in front of 来る or くる as a prefix.
Forms conjugate_kuru(std::string_view expression, std::string_view reading) {
    // A compound such as 持って来る keeps the words in front of 来る/くる in every form.
    std::string_view expression_prefix, reading_prefix;
    bool kanji_stem = false;
    if (ends_with(expression, "来る")) {
        expression_prefix = expression.substr(0, expression.size() - std::string_view("来る").size());
        kanji_stem = true;
    } else if (ends_with(expression, "くる")) {
        expression_prefix = expression.substr(0, expression.size() - std::string_view("くる").size());
    } else {
        // Neither ending is present, as with a vk tag on some other spelling. No prefix is kept,
        // and only a leading 来 chooses the kanji stem.
        kanji_stem = starts_with(expression, "来");
    }
    // The reading's prefix is found on its own, so 持って来る read もってくる gives 持って来ない and もってこない.
    if (ends_with(reading, "くる")) reading_prefix = reading.substr(0, reading.size() - std::string_view("くる").size());

    Forms forms;
    for (const KuruRow& row : kKuruTable) {
        // With the kanji stem, the kana stem is left out of the written form: 来ます, not 来きます.
        forms.push_back({row.name, std::string(expression_prefix) + (kanji_stem ? "来" : row.kana_stem) + row.suffix,
                         std::string(reading_prefix) + row.kana_stem + row.suffix});
    }
    return forms;
}

Forms conjugate_suru(std::string_view expression, std::string_view reading) {
    // Without a final する the whole text is the stem, so a vs-tagged 勉強 still gives 勉強します.
    auto stem = [](std::string_view s) {
        return ends_with(s, "する") ? s.substr(0, s.size() - std::string_view("する").size()) : s;
    };
    return push_forms(stem(expression), stem(reading), kSuruTable);
}

std::optional<Forms> conjugate_ichidan(std::string_view expression, std::string_view reading, bool kureru_class) {
    auto stems = strip_last(expression, reading, "る");
    if (!stems) return {};
    Forms forms = push_forms(stems->expression, stems->reading, kIchidanTable);
    // くれる and its compounds command with the bare stem: くれ, not くれろ.
    if (kureru_class) {
        // back() is the imperative because kIchidanTable ends with it.
        forms.back().expression = std::string(stems->expression);
        forms.back().reading = std::string(stems->reading);
    }
    return forms;
}

ConjugationResult conjugate_aru(std::string_view expression, std::string_view reading) {
    ConjugationResult result{VerbGroup::aru, {}};
    auto stems = strip_last(expression, reading, "る");
    // A text that cannot be cut still gives the aru group, with no forms rather than none.
    if (!stems) return result;
    result.forms = push_forms(stems->expression, stems->reading, kAruTable);
    // The negatives of ある are the bare ない and なかった with no stem, so 有る gives ない.
    result.forms.push_back({"nakatta", "なかった", "なかった"});
    result.forms.push_back({"ba", std::string(stems->expression) + "れば", std::string(stems->reading) + "れば"});
    result.forms.push_back({"volitional", std::string(stems->expression) + "ろう", std::string(stems->reading) + "ろう"});
    result.forms.push_back({"nai", "ない", "ない"});
    return result;
}

std::optional<Forms> conjugate_godan(std::string_view expression, std::string_view reading, std::string_view tag,
                                     bool iku) {
    // The expression's final character picks the row, and strip_last then checks that the reading
    // ends in the same kana.
    const std::string_view final_kana = last_character(expression);
    const GodanRow* row = nullptr;
    for (const GodanRow& candidate : kGodanTable) {
        if (final_kana == candidate.final_kana) row = &candidate;
    }
    if (!row) return {};
    auto stems = strip_last(expression, reading, final_kana);
    if (!stems) return {};

    // Copied so the iku, v5u-s and v5aru cases below can replace pieces.
    std::string i = row->i, e = row->e, te = row->te, ta = row->ta;
    const std::string a = row->a, o = row->o;
    // iku replaces the く row's いて/いた, so 行く gives 行って.
    if (iku) {
        te = "って";
        ta = "った";
    } else if (tag == "v5u-s") {
        te = "うて";
        ta = "うた";
    }
    std::string imperative = e;
    // The honorific verbs (いらっしゃる, くださる, なさる, おっしゃる, ござる) take い where the row
    // has り, and command with it too: いらっしゃい, not いらっしゃれ.
    if (tag == "v5aru") {
        i = "い";
        imperative = "い";
    }

    // Worked for 書く: stem 書 with き, か, け, こ gives 書きます, 書いて, 書かない, 書ける, 書こう, 書かれる, 書かせる, 書けば and
    // 書け.
    const std::string table_suffixes[15] = {
        i + "ます", i + "ません",   i + "ました", i + "ませんでした", te, ta, ta + "ら", a + "ない",
        a + "なかった", e + "る", o + "う", a + "れる", a + "せる", e + "ば", imperative,
    };
    // Must stay index-aligned with table_suffixes and in the same order as the other fifteen-form
    // tables.
    static const char* const kNames[15] = {"masu", "masen",     "mashita",    "masendeshita", "te",
                                           "ta",   "tara",      "nai",        "nakatta",      "potential",
                                           "volitional", "passive", "causative", "ba",        "imperative"};
    Forms forms;
    forms.reserve(15);
    for (size_t k = 0; k < 15; ++k) {
        forms.push_back({kNames[k], std::string(stems->expression) + table_suffixes[k],
                         std::string(stems->reading) + table_suffixes[k]});
    }
    return forms;
}

bool any_tag(const std::vector<std::string>& tags, std::string_view wanted) {
    for (const auto& tag : tags) {
        if (tag == wanted) return true;
    }
    return false;
}

}  // namespace

const char* group_name(VerbGroup group) {
    switch (group) {
        case VerbGroup::ichidan: return "ichidan";
        case VerbGroup::godan: return "godan";
        case VerbGroup::suru: return "suru";
        case VerbGroup::kuru: return "kuru";
        case VerbGroup::aru: return "aru";
        case VerbGroup::iku: return "iku";
    }
    // Each enum value returns inside the switch; this line is reached only for a value outside the
    // enum.
    return "godan";
}

std::optional<ConjugationResult> conjugate_verb(std::string_view raw_expression, std::string_view raw_reading,
                                                const std::vector<std::string>& tags) {
    // Both texts are trimmed first. An empty reading falls back to the expression, and a blank
    // expression gives none.
    const std::string_view expression = platform::trimmedWhiteSpace(raw_expression);
    std::string_view reading = platform::trimmedWhiteSpace(raw_reading);
    if (reading.empty()) reading = expression;
    if (expression.empty()) return {};

    // kuru is tried first, so a vk tag wins over any other tag.
    if (any_tag(tags, "vk") || expression == "来る" || expression == "くる") {
        return ConjugationResult{VerbGroup::kuru, conjugate_kuru(expression, reading)};
    }
    for (const auto& tag : tags) {
        // Any tag starting with vs selects suru before the spelling checks below.
        if (tag.size() >= 2 && starts_with(tag, "vs")) {
            return ConjugationResult{VerbGroup::suru, conjugate_suru(expression, reading)};
        }
    }
    // Without a vs tag, a final する on either text still means suru.
    if (ends_with(expression, "する") || ends_with(reading, "する")) {
        return ConjugationResult{VerbGroup::suru, conjugate_suru(expression, reading)};
    }
    // ある is chosen by spelling alone, before the v1 and v5 tags are consulted.
    if (expression == "ある" || expression == "有る" || reading == "ある") return conjugate_aru(expression, reading);
    // v1-s marks the くれる class, whose imperative is the bare stem.
    if (any_tag(tags, "v1") || any_tag(tags, "v1-s")) {
        auto forms = conjugate_ichidan(expression, reading, any_tag(tags, "v1-s"));
        if (!forms) return {};
        return ConjugationResult{VerbGroup::ichidan, std::move(*forms)};
    }
    // Only the first v5 tag is tried. If it fails, the answer is none and later tags are never
    // tried.
    for (const auto& tag : tags) {
        if (!starts_with(tag, "v5")) continue;
        // The iku group covers the v5k-s tag and also the spelling 行く or the reading いく.
        const bool iku = tag == "v5k-s" || expression == "行く" || reading == "いく";
        auto forms = conjugate_godan(expression, reading, tag, iku);
        if (!forms) return {};
        return ConjugationResult{iku ? VerbGroup::iku : VerbGroup::godan, std::move(*forms)};
    }
    // No tag named a group handled here.
    return {};
}

}  // namespace velmarin::native
