#pragma once
// AreaResampler: a picture scaled to another size by area averaging: each output pixel is the mean of
// the source area it covers, partly covered source pixels weighted by the part covered. Used for the
// answer sheet's working page, so its arithmetic is fixed (single-precision weights, sources visited
// in order) and the same picture always gives the same bytes. Scaling by 1 along an axis copies it.
// Colour only: the answer is opaque (the reader ignores alpha, and the decoder's pages are opaque).
// Works row by row: besides the output it keeps two source rows, however large the source.
// Thread safety: a pure function.

#include "system/imaging/Rgba8Image.h"

namespace velmarin {

// `source` well formed, `width` and `height` above zero.
ui::Rgba8Image resampleByArea(const ui::Rgba8Image& source, int width, int height);

}  // namespace velmarin
