#include "shell/design/AppIcon.h"

namespace velmarin {

std::string_view appIconSvg() {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
           "<rect width=\"64\" height=\"64\" rx=\"14\" fill=\"#b0341f\"/>"
           "<text x=\"32\" y=\"46\" font-size=\"40\" font-weight=\"700\" text-anchor=\"middle\" fill=\"#f2ede0\" "
           "font-family=\"Noto Serif CJK JP, serif\">学</text></svg>";
}

}  // namespace velmarin
