#pragma once
// OMRImageAnalyzer: reads the filled bubbles of a photographed paper answer sheet. It does not look for
// the sheet in the picture: it expects a page already cropped and straightened, and reads four bubbles
// per question at the fixed places of OMRSheetGeometry. The picture is read as given (its rows as
// stored; an orientation tag is the decoder's business) and its alpha is ignored.
//
// The picture is scaled to a working page 800 wide and trunc(h ÷ w × 800) high (area averaging), made
// grey (0.299 R + 0.587 G + 0.114 B in single precision), and each bubble's mean grey is taken over a
// disc around its centre, counting only pixels on the page. A question is read as its darkest bubble
// when that bubble is below 0.92 × the page's mean grey or more than 12 levels darker than the next
// darkest of its row; otherwise it is left out. Equally dark bubbles give the earlier letter.
//
// The answer maps question index to option index, both 0-based (0 = A); an unread question has no
// entry. Every failure (no usable picture, no questions, a page of no height or taller than
// kMaxPageHeight) is an empty map: a 1 × 8000 strip would otherwise ask for a working page of 6.4
// million rows.
// isAnswerSheet() tells whether a page is an answer sheet of that many questions at all, before its
// marks are read: nearly every bubble's printed outline shows there (kPrintedShare of them). An outline
// shows where, in six of eight sectors round the bubble, the thin ring it is drawn on (its radius ± 1)
// is kRingContrast grey levels darker, on average, than the paper just outside it (3 to 6 beyond);
// it is looked for within kOutlineSearch pixels of its place and a pixel of its radius, and squashed
// by up to a fifth, as a straightened photo's bubbles lie a little off. A mark fills the ring as well.
// A blank or grey page, a table, a screenshot show no such rings at the sheet's places (a line or a
// letter crossing one darkens a sector or two, not six).
// Thread safety: pure and re-entrant; each call owns its buffers.

#include "exam/OMRAnswers.h"
#include "system/imaging/Rgba8Image.h"

namespace velmarin {

class OMRImageAnalyzer {
public:
    OMRImageAnalyzer() = delete;

    static constexpr int kPageWidth = 800;
    static constexpr int kMaxPageHeight = 4 * kPageWidth;

    static constexpr double kPrintedShare = 0.8;
    static constexpr float kRingContrast = 6.0f;
    static constexpr int kOutlineSearch = 5;

    static OMRAnswers detect(const ui::Rgba8Image& image, int questionCount);
    static bool isAnswerSheet(const ui::Rgba8Image& image, int questionCount);
};

}  // namespace velmarin
