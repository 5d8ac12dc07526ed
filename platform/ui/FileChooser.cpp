#include "ui/FileChooser.h"

namespace velmarin::ui {

View FileChooser(View label, std::string accept, std::function<void(ChosenFile)> onChoose) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::fileChooser;
    node->detail = std::move(accept);
    node->text = label.node().kind == Kind::text ? label.node().text : std::string();
    node->label = std::make_shared<const View>(std::move(label));
    node->chooseFile = std::move(onChoose);
    return View(node);
}

}  // namespace velmarin::ui
