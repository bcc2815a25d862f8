// Bitmaps written for kelvo-convert's end-to-end tests and the check that a PNG
// shows one, through libpng.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/bmp_files.h"

namespace kelvo::test {

TestPicture WritePicture(const std::string& path, std::uint32_t seed, bool alpha = false,
                         int width = 37, int height = 23);

// Fails the test unless libpng decodes `png` to the picture's pixels.
void ExpectPngShows(const std::string& png, const TestPicture& picture);

}  // namespace kelvo::test
