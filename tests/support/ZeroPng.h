#pragma once
// pngOfZeros: a w × h RGBA PNG of `depth` bits a sample whose image data is `inflated` zero bytes,
// deflated as it streams (a gigabyte of zeros is a megabyte of file), with its chunks' checksums: a
// picture as large as a test needs, or a bomb whose data inflates past what its header says.
// Thread safety: pure.

#include <cstdint>
#include <vector>

namespace velmarin::testing {

std::vector<std::uint8_t> pngOfZeros(std::uint32_t w, std::uint32_t h, std::uint64_t inflated, std::uint8_t depth = 8);

}  // namespace velmarin::testing
