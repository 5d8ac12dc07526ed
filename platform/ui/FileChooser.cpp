#include "ui/FileChooser.h"

namespace velmarin::ui {

View FileChooser(View label, std::string accept, std::function<void(ChosenFile)> onChoose) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::fileChooser;
    // A plain text's words are the chooser's text too, so a test finds it by them.
    node->text = label.node().kind == Kind::text ? label.node().text : std::string();
    node->data = FileChooserData{.accept = std::move(accept), .choose = std::move(onChoose),
                                 .label = std::make_shared<const View>(std::move(label))};
    return View(node);
}

}  // namespace velmarin::ui
