#include "widgets/WidgetFamily.h"

namespace velmarin::widgets {

std::string_view familyName(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return "systemSmall";
        case WidgetFamily::systemMedium: return "systemMedium";
        case WidgetFamily::systemLarge: return "systemLarge";
        case WidgetFamily::systemExtraLarge: return "systemExtraLarge";
        case WidgetFamily::accessoryCircular: return "accessoryCircular";
        case WidgetFamily::accessoryRectangular: return "accessoryRectangular";
        case WidgetFamily::accessoryInline: return "accessoryInline";
    }
    return "systemSmall";
}

// The home screen's sizes, and the lock screen's shapes named with the screen they stand on.
std::string_view familyLabel(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return "Nhỏ";
        case WidgetFamily::systemMedium: return "Vừa";
        case WidgetFamily::systemLarge: return "Lớn";
        case WidgetFamily::systemExtraLarge: return "Rất lớn";
        case WidgetFamily::accessoryCircular: return "Tròn · màn hình khóa";
        case WidgetFamily::accessoryRectangular: return "Chữ nhật · màn hình khóa";
        case WidgetFamily::accessoryInline: return "Một dòng · màn hình khóa";
    }
    return "Nhỏ";
}

// A 6.1-inch phone's home screen (small and medium) and lock screen (accessories). The extra-large
// family exists only on tablets; it is given the tablet's size.
ui::Size phoneSize(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return {170, 170};
        case WidgetFamily::systemMedium: return {364, 170};
        case WidgetFamily::systemLarge: return {364, 382};
        case WidgetFamily::systemExtraLarge: return {715, 330};
        case WidgetFamily::accessoryCircular: return {76, 76};
        case WidgetFamily::accessoryRectangular: return {172, 76};
        case WidgetFamily::accessoryInline: return {257, 26};
    }
    return {170, 170};
}

}  // namespace velmarin::widgets
