// The image-data half of the PNG writer: row block, grey map, passes, row
// conversion, the row hook and the compressor.
#include <algorithm>
#include <cstring>
#include <new>

#include "png/adam7.h"
#include "png/engines/segment_deflater.h"
#include "png/png_colors.h"
#include "png/png_write_stream.h"
#include "png/rodovo_error.h"

namespace kelvo {

namespace {

// Raw rows longer than this could not be counted in the compressor's 32-bit row size.
constexpr std::int64_t kMaxRowBytes = std::int64_t{1} << 30;

struct TWorkerShare {
    int threads;
    std::size_t segmentBytes;
};

// Four segments where the picture allows, each 32 KiB to 256 KiB long, the
// same for any number of workers so that the file is too. Priming a segment
// with its window costs about as much as deflating 10 KiB at the fast levels,
// so there segments are at least 128 KiB. Image data shorter than two of the
// shortest segments stays on the writer's thread: starting workers would cost
// more than they save.
TWorkerShare ShareOfWorkers(int threads, std::int64_t dataBytes, std::int32_t level) {
    const std::int64_t window = 32768;
    const std::int64_t shortest = level >= 0 && level <= 3 ? 4 * window : window;
    if (threads <= 1 || dataBytes < 2 * shortest) return {1, 0};
    const std::int64_t longest = TSegmentDeflater::kDefaultSegmentBytes;
    return {threads, static_cast<std::size_t>(std::clamp(dataBytes / 4, shortest, longest))};
}

}  // namespace

void TRODOVOWriteStream::AllocateRowBlock(std::int64_t rowBytes) {
    if (rowBytes > kMaxRowBytes) throw EOutOfMemory();
    // Four row buffers of A bytes from a 32-byte boundary, each with at least
    // 8 spare bytes, then the 256 score counters.
    const std::int64_t a = (rowBytes + 39) & ~std::int64_t{31};
    const std::int64_t size = 4 * a + 1032 + 32;
    RowBlock.reset();
    RowBlock.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!RowBlock) throw EOutOfMemory();
    std::memset(RowBlock.get(), 0, static_cast<std::size_t>(size));
    const auto raw = reinterpret_cast<std::uintptr_t>(RowBlock.get());
    auto* base = RowBlock.get() + ((32 - raw % 32) % 32);
    Compressor.CurRow = base;
    Compressor.PrevRow = base + a;
    Compressor.OutRow = base + 2 * a;
    Compressor.TrialRow = base + 3 * a;
    Compressor.Histogram = reinterpret_cast<std::int32_t*>(base + 4 * a);
}

void TRODOVOWriteStream::BuildGrayMap() {
    TPaletteEntry entries[256] = {};
    const int count = GetPaletteEntries(Bitmap->Palette(), 0, 256, entries);
    if (count <= 0) {
        for (int i = 0; i < (1 << SourceBits); ++i)
            GrayMap[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        return;
    }
    const auto weighted = [](const TPaletteEntry& e) {
        return static_cast<std::uint32_t>(e.peRed * 77 + e.peGreen * 150 + e.peBlue * 29);
    };
    if (SourceBits == 1) {
        // Grey 1 always stands for the brighter of the two colours.
        GrayMap[0] = (weighted(entries[0]) >> 8) > (weighted(entries[1]) >> 8) ? 255 : 0;
        return;
    }
    const int shift = SourceBits == 4 ? 12 : 8;
    for (int i = 0; i < count; ++i)
        GrayMap[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(weighted(entries[i]) >> shift);
}

void TRODOVOWriteStream::ConvertRow(const std::uint8_t* source, const std::uint8_t* mask) {
    RowLayout layout;
    layout.kind = RowKind;
    layout.sourceBits = SourceBits;
    layout.passWidth = PassWidth;
    layout.firstColumn = MaskStart;
    layout.columnStep = MaskStep;
    layout.interlaced = Interlacing;
    layout.sourceStride = SourceStride;
    layout.grayMap = GrayMap.data();
    kelvo::ConvertRow(layout, source, mask, Compressor.CurRow);
}

void TRODOVOWriteStream::WriteImageData() {
    const std::int64_t width = Bitmap->Width();
    const std::int64_t height = Bitmap->Height();
    const std::int32_t pixelBits = Compressor.PixelBits;
    AllocateRowBlock(std::max(AlignedRowBytes(width, pixelBits), std::int64_t{SourceStride}));
    if (GrayOutput && SourceBits <= 8) BuildGrayMap();
    const std::int32_t level = CompressLevel >= 0 && CompressLevel <= 9 ? CompressLevel : -1;
    // zlib's own stream is one stream from one deflate, whatever the workers offered.
    const std::int32_t threads = CompressEngine == TCompressEngine::Zlib ? 1 : CompressThreads;
    const TWorkerShare share =
        ShareOfWorkers(threads, height * (RawRowBytes(width, pixelBits) + 1), level);
    // A failed start fails the first row.
    RowDeflaterInit(Compressor, level, IDATSize_, share.threads, share.segmentBytes,
                    CompressEngine);
    Compressor.FilterMode = Filter;

    Interlacing = InterlaceType == 1;
    const std::int64_t total = Interlacing ? Adam7TotalRows(height) : height;
    BeginProgressPhase(1, static_cast<std::int32_t>(total), 0);

    const std::int32_t unit = SourceBits == 15 || SourceBits == 16 ? 2
                              : SourceBits == 24                   ? 3
                              : SourceBits == 32                   ? 4
                                                                   : 1;
    try {
        std::int32_t c = 1;
        const int passes = Interlacing ? 7 : 1;
        for (int pass = 0; pass < passes && !Aborted; ++pass) {
            Adam7Pass geometry{0, 1, 0, 1};
            std::int64_t passWidth = width;
            if (Interlacing) {
                if (Adam7PassLeftOut(pass, width, height)) continue;
                geometry = kAdam7Passes[static_cast<std::size_t>(pass)];
                passWidth = Adam7PassWidth(pass, width);
            }
            PassWidth = static_cast<std::int32_t>(passWidth);
            PassStart = geometry.firstColumn * unit;
            PassStep = geometry.columnStep * unit;
            MaskStart = geometry.firstColumn;
            MaskStep = geometry.columnStep;
            Compressor.RowSize = static_cast<std::int32_t>(RawRowBytes(passWidth, pixelBits) + 1);
            std::memset(Compressor.PrevRow, 0, static_cast<std::size_t>(Compressor.RowSize));

            for (std::int64_t y = geometry.firstRow; y < height; y += geometry.rowStep) {
                const int row = static_cast<int>(y);
                const TBitmap& picture = *Bitmap;
                ConvertRow(picture.ScanLine(row), HasAlpha ? AcceptedMask->ScanLine(row) : nullptr);
                if (RowHook && !HookKey.empty())
                    RowHook(this, Compressor.CurRow, Compressor.RowSize - 1, c - 1, HookKey);
                if (RowDeflaterWriteRow(Compressor) < 0) throw ERODOVO(msg::WriteImageError);
                std::swap(Compressor.CurRow, Compressor.PrevRow);
                if (c % 4 == 2 || height < 4) StepProgress(c);
                ++c;
                if (Aborted) break;
            }
        }
    } catch (...) {
        // Hand over what was compressed; the first failure is the one reported.
        try {
            RowDeflaterFinish(Compressor);
        } catch (...) {
        }
        throw;
    }
    if (RowDeflaterFinish(Compressor) < 0) throw ERODOVO(msg::WriteImageError);
}

}  // namespace kelvo
