/*
 * Builds the text given to the on-device language model: a fixed instruction block and a per-card
 * prompt assembled from the card's fields in a fixed order.
 */
#include "ai/ExplainPrompt.h"

namespace velmarin {

const std::string& ExplainPrompt::instructions() {
    // A function-local static is initialised once, thread-safely, on the first call. The returned
    // reference stays valid for the rest of the program.
    static const std::string text =
        "Bạn là giáo viên tiếng Nhật cho người học Việt Nam. Trả lời ngắn gọn (tối đa 5 câu), dùng tiếng Việt, "
        "giữ nguyên chữ Nhật trong ví dụ. Không lặp lại nghĩa đã cho — giải thích sắc thái, cách dùng, lỗi người "
        "Việt hay nhầm.";
    return text;
}

std::string ExplainPrompt::build(const std::string& expression, const std::string& reading, const std::string& meaning,
                                 CardKind kind, const std::optional<std::string>& hanViet,
                                 const std::optional<std::string>& exampleJa,
                                 const std::optional<std::string>& exampleVi, const std::string& level) {
    std::string prompt = "Giải thích cho học viên trình độ " + level + ": ";
    // A CardKind value outside these three cases adds no kind word; the expression still follows.
    switch (kind) {
        case CardKind::vocab: prompt += "từ vựng "; break;
        case CardKind::kanji: prompt += "chữ Hán "; break;
        case CardKind::grammar: prompt += "mẫu ngữ pháp "; break;
    }
    prompt += "「" + expression + "」";
    // Example: a kana-only word whose reading equals its expression gets no reading part.
    if (reading != expression) prompt += " (đọc: " + reading + ")";
    prompt += " — nghĩa: " + meaning + ".";
    if (hanViet && !hanViet->empty()) prompt += " Hán-Việt: " + *hanViet + ".";
    // A Vietnamese example without a Japanese one is left out entirely.
    if (exampleJa) {
        prompt += " Ví dụ: " + *exampleJa;
        if (exampleVi) prompt += " (" + *exampleVi + ")";
    }
    return prompt;
}

}  // namespace velmarin
