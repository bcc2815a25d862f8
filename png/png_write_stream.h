// TRODOVOWriteStream, the PNG encoder: picks colour type and bit depth for a
// bitmap, writes the fixed chunk sequence and streams the image rows through
// the row compressor into IDAT chunks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "png/graphic_write_stream.h"
#include "png/png_types.h"
#include "png/row_convert.h"
#include "png/row_deflater.h"

namespace kelvo {

class TRODOVOWriteStream : public TZPKCustomGraphicWriteStream {
public:
    TRODOVOWriteStream();
    ~TRODOVOWriteStream() override;

    std::string ClassName() const override { return "TRODOVOWriteStream"; }

    std::int32_t IDATSize() const { return IDATSize_; }
    // Raises ERODOVO "Write PNG Param: Err IDAT Size(min:256  max:100000)"
    // outside 256..100000 and keeps the old size.
    void SetIDATSize(std::int32_t value);

    // Parameters, set between construction and WriteToStream. Records referred
    // to stay the caller's and must live until the write ends.
    std::int32_t CompressLevel = -1;   // 0..9; anything else is zlib's default
    std::int32_t Filter = 1;           // 0 adaptive, 1 None, 2 Sub, 3 Up, 4 Average, 5 Paeth
    std::int32_t InterlaceType = 0;    // 0 none, 1 Adam7
    std::int32_t CompressThreads = 1;  // above 1: the image data deflated on that many workers
    // Zlib: the single stream zlib writes at the level; Fast: the fastest engine for it.
    TCompressEngine CompressEngine = TCompressEngine::Zlib;
    bool Grayscale = false;
    TColor BackgroundColor = -1;   // -1: no bKGD
    TColor TransparentColor = -1;  // -1: no tRNS
    std::string Comment;
    double Gamma = 0.0;         // gAMA only when above 0
    std::int32_t PhysUnit = 0;  // 0 aspect ratio, 1 metre, 2 inch
    std::int32_t PhysX = 0;
    std::int32_t PhysY = 0;
    std::int32_t SignificantBits = 0;  // sBIT bytes: red, green, blue, alpha from the low byte up
    bool UseCurrentTime = true;
    const TPNGTime* ModifiedTime = nullptr;
    const TPNGChromaticities* Chromaticities = nullptr;
    const TPNGGIFControl* GIFControl = nullptr;
    const TBitmap* AlphaMask = nullptr;  // 8-bit, 255 minus alpha, same size as the bitmap
    TRowHookEvent RowHook;
    std::string HookKey;  // the hook runs only with a key

protected:
    void WriteImage() override;

private:
    void WriteChunk(const char* type, const std::uint8_t* data, std::uint32_t length);
    static std::int32_t WriteIDAT(TRowDeflater& ctx);

    void WriteHeader();
    void WriteTime();
    void WriteText(const std::string& keyword, const std::string& text);
    void WritePrivate();
    void WriteGIFControl();
    void WriteGamma();
    void WriteChromaticities();
    void WriteSignificantBits();
    void WritePalette();
    void WriteBackground();
    void WriteTransparency();
    void WritePhysicalSize();
    TColor ResolveColour(TColor colour) const;

    void WriteImageData();
    void BuildGrayMap();
    void ConvertRow(const std::uint8_t* source, const std::uint8_t* mask);
    void AllocateRowBlock(std::int64_t rowBytes);
    void ReleaseImageState() noexcept;

    std::int32_t IDATSize_ = 32768;

    // State of the image being written, rebuilt by every WriteImage.
    std::int32_t SourceBits = 0;
    std::int32_t ImageBits = 0;
    bool GrayOutput = false;
    bool HasAlpha = false;
    const TBitmap* AcceptedMask = nullptr;
    std::int32_t SourceStride = 0;
    PngRowKind RowKind = PngRowKind::Rgb;
    std::array<std::uint8_t, 256> GrayMap{};
    std::int32_t PassWidth = 0;
    std::int32_t PassStart = 0;
    std::int32_t PassStep = 0;
    std::int32_t MaskStart = 0;
    std::int32_t MaskStep = 0;
    bool Interlacing = false;
    std::unique_ptr<std::uint8_t[]> RowBlock;
    TRowDeflater Compressor;
};

}  // namespace kelvo
