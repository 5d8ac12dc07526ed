/*
 * Holds the pronunciation screen's fixed material as two function-local static lists, each built
 * on its first call and returned by reference. It also reads an item's pitch number out of the
 * brackets of its pitch label, which is how the card inputs get a number from text meant for
 * display.
 */
#include "pronunciation/PracticeBank.h"

#include <charconv>
#include <string_view>

namespace velmarin {

std::optional<int> PracticeItem::pitchNumber() const {
    // Both searches run from the end, so the last bracket pair counts: "Atamadaka [1] (H-L)" gives
    // "1". A ']' before the last '[' means there is no pair.
    const std::size_t open = pitch.rfind('['), close = pitch.rfind(']');
    if (open == std::string::npos || close == std::string::npos || open > close) return std::nullopt;
    std::string_view inside = std::string_view(pitch).substr(open + 1, close - open - 1);
    // An optional sign, then digits only; from_chars itself takes a "-" but no "+".
    const std::string_view digits = !inside.empty() && (inside.front() == '+' || inside.front() == '-') ? inside.substr(1) : inside;
    // Rejects an empty inside, a lone sign and any non-digit after the sign, so "[]", "[-]" and
    // "[1a]" all give none.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // inside is non-empty here because digits is. from_chars refuses a leading '+', so it is
    // dropped by hand: "[+3]" parses as 3.
    if (inside.front() == '+') inside.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(inside.data(), inside.data() + inside.size(), value);
    // A value out of int range sets the error, so "[99999999999]" gives none instead of a wrapped
    // number.
    if (error != std::errc{} || end != inside.data() + inside.size()) return std::nullopt;
    return value;
}

const std::vector<std::string>& PracticeBank::categories() {
    // The first and last entries are no item's category: the selection treats them as every item
    // and as the learner's own text.
    static const std::vector<std::string> list{"Tất cả", "Âm Ngắt (っ)", "Trường Âm (ー)", "Pitch Accent", "Hội Thoại", "Tự nhập"};
    return list;
}

const std::vector<PracticeItem>& PracticeBank::items() {
    // Order matters here: the selection's starting item, and the item picked when a category is
    // chosen, are the first matches in this list.
    static const std::vector<PracticeItem> list{
        {1, "Âm Ngắt (っ)", "切手", "きって", "kitte", "Con tem bưu chính", "Heiban [0]",
         "Giữ khoảng lặng đúng 1 phách ở âm ngắt [っ], không đọc dính liền."},
        {2, "Âm Ngắt (っ)", "学校", "がっこう", "gakkou", "Trường học", "Heiban [0]",
         "Ngắt 1 phách sau [が] rồi mới bật âm [こ] kèm trường âm [う]."},
        {3, "Âm Ngắt (っ)", "雑誌", "ざっし", "zasshi", "Tạp chí", "Heiban [0]", "Chặn luồng hơi 1 nhịp trước khi phát âm [し]."},
        {4, "Âm Ngắt (っ)", "一杯", "いっぱい", "ippai", "Một cốc, đầy ắp", "Atamadaka [1]",
         "Ngắt chặt môi ở [っ] trước khi bật âm [ぱ]."},
        {5, "Trường Âm (ー)", "お祖母さん", "おばあさん", "obaasan", "Bà cụ (Trường âm)", "Nakadaka [2]",
         "Kéo dài âm [ば] đúng 2 phách để không bị nhầm với [おばさん - Cô/Dì]."},
        {6, "Trường Âm (ー)", "東京", "とうきょう", "toukyou", "Thủ đô Tokyo", "Heiban [0]",
         "Cả 2 âm tiết đều có trường âm: [と-う] và [きょ-う]."},
        {7, "Trường Âm (ー)", "飛行機", "ひこうき", "hikouki", "Máy bay", "Nakadaka [2]",
         "Kéo dài trường âm [こ-う], âm [き] sau cùng dứt khoát."},
        {8, "Pitch Accent", "雨", "あめ", "ame (Mưa)", "Cơn mưa (Cao → Thấp)", "Atamadaka [1] (H-L)",
         "Bắt đầu cao ở [あ] và rơi giọng xuống thấp ở [め]."},
        {9, "Pitch Accent", "飴", "あめ", "ame (Kẹo)", "Viên kẹo (Thấp → Cao)", "Heiban [0] (L-H)",
         "Bắt đầu thấp ở [あ] và nâng giọng lên cao ở [め]."},
        {10, "Pitch Accent", "箸", "はし", "hashi (Đôi đũa)", "Đôi đũa ăn cơm", "Atamadaka [1] (H-L)", "Cao ở [は], rơi thấp ở [し]."},
        {11, "Pitch Accent", "橋", "はし", "hashi (Cây cầu)", "Cây cầu bắc qua sông", "Odaka [2] (L-H)", "Thấp ở [は], cao ở [し]."},
        {12, "Hội Thoại", "初めまして", "はじめまして", "hajimemashite", "Rất vui được gặp bạn lần đầu", "Nakadaka [4]",
         "Phát âm liền mạch, mềm mại, hạ giọng nhẹ ở cuối câu."},
        {13, "Hội Thoại", "ありがとうございます", "ありがとうございます", "arigatou gozaimasu", "Xin chân thành cảm ơn",
         "Nakadaka [2]", "Trường âm ở [とう], giữ âm điệu trang trọng, lịch sự."},
    };
    return list;
}

}  // namespace velmarin
