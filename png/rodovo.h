// TRODOVO, the codec's picture class: holds an image (and an optional alpha
// mask) as bitmaps, carries the encoder parameters and the PNG ancillary
// information, and saves itself as PNG. Registered for the extension "PNG".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "png/compress_engine.h"
#include "png/png_types.h"

namespace kelvo {

class TRODOVOReadStream;

class TRODOVO : public TGraphic {
public:
    TRODOVO();
    ~TRODOVO() override;

    std::string ClassName() const override { return "TRODOVO"; }

    // Encoder parameters.
    std::int32_t IDATSize = 32768;     // 256..100000, checked when saving
    std::int32_t CompressLevel = -1;   // 0..9, else zlib's default
    std::uint8_t Filter = 1;           // 0 adaptive, 1 None, 2 Sub, 3 Up, 4 Average, 5 Paeth
    std::uint8_t InterlaceType = 0;    // 0 none, 1 Adam7
    std::int32_t CompressThreads = 1;  // above 1: the image data deflated on that many workers
    // Zlib: the single stream zlib writes at the level; Fast: the fastest engine for it.
    TCompressEngine CompressEngine = TCompressEngine::Zlib;
    bool Grayscale = false;

    // Borrowed images that stand in for the owned ones while set.
    TBitmap* ExternalAlphaBitmap = nullptr;
    TBitmap* ExternalBitmap = nullptr;

    // Ancillary information written into (and read back from) the file.
    bool HasAlpha = false;  // saving passes the alpha mask to the writer
    std::int32_t SourceBitDepth = 0;
    TColor BackgroundColor = -1;
    TColor TransparentColor = -1;
    std::string Comment;
    double Gamma = 0.45455;
    std::string Key;
    std::uint32_t SignificantBits = 0;
    std::uint8_t PhysUnit = 0;
    std::uint32_t PhysX = 0;
    std::uint32_t PhysY = 0;
    bool CheckMacBinary = true;
    bool UseCurrentTime = true;
    TPNGTime ModifiedTime;  // the current UTC time at construction
    TPNGChromaticities Chromaticities;
    TPNGGIFControl GIFControl{};
    bool Use16BitColor = false;
    // Loading: the image data must be one whole zlib stream with nothing after it.
    bool WholeImageData = false;

    TKeyRequestEvent OnKeyRequest;
    TRowHookEvent OnRowEncode;
    TRowHookEvent OnRowDecode;

    TBitmap& Bitmap() { return *Bitmap_; }
    TBitmap& AlphaBitmap() { return *AlphaBitmap_; }
    TBitmap& CurrentBitmap() const { return ExternalBitmap ? *ExternalBitmap : *Bitmap_; }
    TBitmap& CurrentAlphaBitmap() const {
        return ExternalAlphaBitmap ? *ExternalAlphaBitmap : *AlphaBitmap_;
    }

    // From another TRODOVO: its images and parameters; from any other graphic
    // (a bitmap): the image only. Anything else raises EConvertError.
    void Assign(const TGraphic* source) override;
    // Gives `dest` a copy of the current image.
    void AssignTo(TGraphic* dest) const;
    // Takes over the image's transparency and announces the change.
    void ImageChanged(TBitmap& image);

    int Width() const override { return CurrentBitmap().Width(); }
    int Height() const override { return CurrentBitmap().Height(); }
    bool Empty() const override { return CurrentBitmap().Empty(); }
    void SetWidth(int value);
    void SetHeight(int value);
    HPALETTE Palette() const { return CurrentBitmap().Palette(); }
    void SetPalette(TPaletteHandle palette);
    void SetTransparent(bool value) override;

    // Writes the current image as PNG at the stream's position.
    void SaveToStream(TStream& stream) override;
    // Decodes a PNG from the stream's position to its end into the current
    // image (and the current alpha mask), and takes over the file's ancillary
    // information. On failure nothing of it is taken over.
    void LoadFromStream(TStream& stream) override;
    // The persisted form: a complete PNG file with the writer's default
    // encoding; nothing for an empty image.
    void WriteData(TStream& stream);
    // Reads the persisted form into the owned image with the reader's defaults.
    void ReadData(TStream& stream);

private:
    void CopyReadResults(const TRODOVOReadStream& reader, bool withInterlace);

    bool UpdatingTransparency = false;
    std::unique_ptr<TBitmap> AlphaBitmap_;
    std::unique_ptr<TBitmap> Bitmap_;
};

}  // namespace kelvo
