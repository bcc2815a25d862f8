// Loading of Windows bitmap files (BMP) into a TBitmap.
#pragma once

#include "bitmap/bitmap.h"
#include "platform/stream.h"

namespace kelvo {

// Reads a bitmap file from the stream's position to its end into `picture`.
// No bytes at all give an empty picture. A malformed file raises
// EInvalidGraphic "ビットマップイメージが不正です" and leaves `picture` as it
// was; the new picture is announced by one OnChange at the end.
//
// When `alphaMask` is given it receives the file's alpha channel as an 8-bit
// mask (one byte per pixel holding 255 minus alpha, 256-entry grey palette),
// or is cleared when the file declares no alpha or an alpha of 0 everywhere.
void LoadBmp(TStream& stream, TBitmap& picture, TBitmap* alphaMask);

// What a load found beyond the picture itself.
struct TBmpLoadReport {
    // Rows the file's pixel data ends before (its run-length data too, when
    // it stops without its end mark): they stay zero, the rest is read as
    // usual. A row counts as present when its pixels are, padding or not.
    int MissingRows = 0;
};

// LoadBmp, telling the caller what it had to make up.
void LoadBmp(TStream& stream, TBitmap& picture, TBitmap* alphaMask, TBmpLoadReport& report);

}  // namespace kelvo
