// TRODOVOReadStream, the PNG decoder: checks the signature, walks the chunks
// with their acceptance rules, reads the header and ancillary chunks, and
// decodes the image data into a bitmap and an optional alpha mask.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "png/graphic_read_stream.h"
#include "png/png_read_convert.h"
#include "png/png_types.h"
#include "png/row_inflater.h"

namespace kelvo {

class TRODOVOReadStream : public TZPKCustomGraphicReadStream {
public:
    TRODOVOReadStream();
    ~TRODOVOReadStream() override;

    std::string ClassName() const override { return "TRODOVOReadStream"; }

    // Inputs, set before ReadFromStream. Records referred to stay the
    // caller's; the read clears them and fills them from the file.
    bool CheckSignature = true;
    // The image data must be one whole zlib stream, its Adler-32 right, with
    // nothing after it; by default it may stop after the last row or run on.
    bool WholeImageData = false;
    bool Use16BitColor = false;  // 8-bit truecolour with sBIT 5,5,5 or 5,6,5 as 5-6-5 pixels
    TInflateLibrary InflateEngine = kDefaultInflate;
    std::string Key;  // for the row hook when the private chunk asks for one
    TKeyRequestEvent OnKeyRequest;
    TRowHookEvent OnRowDecode;
    TPNGTime* ModifiedTime = nullptr;
    TPNGChromaticities* Chromaticities = nullptr;
    TPNGGIFControl* GIFControl = nullptr;
    TBitmap* AlphaBitmap = nullptr;  // receives the mask (255 minus alpha) when there is one

    // Results.
    bool HasAlpha = false;
    bool Grayscale = false;
    std::int32_t InterlaceType = 0;
    std::uint32_t SignificantBits = 0;  // red, green, blue, alpha from the low byte up
    double Gamma = 0.0;
    TColor BackgroundColor = -1;
    TColor TransparentColor = -1;

protected:
    void ReadImage() override;
    void PrepareBitmap() override;

private:
    enum ChunkFlag : std::uint32_t {
        HeaderSeen = 1,
        ImageDone = 2,
        EndSeen = 4,
        PaletteSeen = 8,
        PrivateSeen = 16,
    };
    bool Has(ChunkFlag flag) const { return (ChunkFlags & flag) != 0; }
    // Ancillary chunks of the header's part of the file: after IHDR, before the image.
    bool InHeaderPart() const { return Has(HeaderSeen) && !Has(ImageDone); }

    void ResetState();
    void CheckPngSignature();
    void ReadChunks();
    void ReadHeader();
    void ReadPalette();
    void ReadTransparency();
    void ReadBackground();
    void ReadSignificantBits();
    void ReadChromaticity();
    void ReadGamma();
    void ReadPhysicalSize();
    void ReadText();
    void ReadTime();
    void ReadGifControl();
    void ReadPrivate();
    void SkipChunkRest();
    // A grey or colour sample as a colour component: its low byte up to 8
    // bits of depth, its high byte at 16.
    std::uint32_t ReadSample();
    std::uint32_t ReadGreySample();

    // Image data (png_read_image_data.cpp).
    void ReadImageData();
    static std::int32_t RefillImageData(TRowInflater& inflater);
    void SelectPixelFormat();
    void CheckImageSize() const;
    std::int64_t RowBlockBytes() const;
    void AllocateRows();
    void FreeRows() noexcept;
    void DecodePasses();
    void SetPass(std::int32_t pass);
    void ReleaseImageData() noexcept;

    std::uint32_t ChunkFlags = 0;
    // Bytes of the current chunk not yet consumed; negative once a handler has
    // read past a short chunk. 64-bit so that no length can overflow it.
    std::int64_t ChunkRemaining = 0;
    std::uint32_t ChunkType = 0;
    std::int32_t ColorType = -1;  // 0 grey, 2 truecolour, 3 palette; -1 before the header
    std::array<std::uint8_t, 256> TransparencyTable{};  // 255 minus alpha per palette index
    bool AlphaFromPalette = false;
    std::string ActiveKey;
    TBitmap* AlphaTarget = nullptr;

    TRowInflater RowInflater;
    TPixelConversion Conversion;
    TPassLayout Pass;
    std::int32_t PixelBits = 0;
    struct FreeBlock {
        void operator()(std::uint8_t* block) const noexcept { std::free(block); }
    };
    std::unique_ptr<std::uint8_t, FreeBlock> RowBlock;
    std::uint8_t* ConvertedRow = nullptr;
    std::uint8_t* AlphaRow = nullptr;
};

}  // namespace kelvo
