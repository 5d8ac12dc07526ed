#pragma once
// FileChooser: a button that opens the system's chooser for one file of the accepted types, the stand-in
// for the platform's photo pickers. The page draws its own file input as the button (keyboard and
// assistive technology reach it as a file input), posts the chosen file to the page server on a route of
// its own (the launch token and a loopback Host checked before the body is read, the body capped at
// kMaxChosenFileBytes), and the host hands the file's bytes to `onChoose` on the main actor. A file the
// page could not send reaches `onChoose` as an error instead: "too-large" (past the cap) or "unreadable"
// (the browser could not read it). What the bytes are is the caller's to find out.
// Thread safety: built and called back on the main actor.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/Error.h"
#include "system/imaging/ImageLoading.h"
#include "ui/View.h"

namespace velmarin::ui {

// A picture's cap, since pictures are what the choosers take: a 12-megapixel photo fits as a phone's
// JPEG (3 to 8 MB) or as a PNG (up to about 25 MB), and a larger file could only be refused by the
// decoder after arriving.
inline constexpr std::size_t kMaxChosenFileBytes = kMaxPictureFileBytes;

using ChosenFile = Expected<std::vector<std::uint8_t>>;

// `accept`: the types offered, as a file input reads them ("image/png,image/jpeg").
View FileChooser(View label, std::string accept, std::function<void(ChosenFile)> onChoose);

}  // namespace velmarin::ui
