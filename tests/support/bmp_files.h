// Bitmap files written byte by byte for the program's tests, independent of
// the project's own BMP code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/rgba_picture.h"

namespace kelvo::test {

// A 24-bit file with a 40-byte header, or, with alpha, a 32-bit bit-field file
// with a 124-byte header declaring the alpha mask 0xFF000000.
void WriteBmpFile(const std::string& path, const TestPicture& picture, bool withAlpha);

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kelvo::test
