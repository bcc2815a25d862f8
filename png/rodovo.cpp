/*
 * Implements the PNG graphic class on top of the PNG read and write streams. The class keeps an
 * owned bitmap and alpha bitmap, and each load or save copies its settings into a fresh reader or
 * writer and, after a load, copies the results back. SaveToStream and LoadFromStream act on the
 * current bitmaps, pass every setting and lend the progress handler; WriteData and ReadData act on
 * the owned bitmaps with only the ancillary settings. ImageChanged keeps the graphic's
 * transparency flag in step with the image after each change.
 */
#include "png/rodovo.h"

#include "platform/picture.h"
#include "platform/system_time.h"
#include "png/png_read_stream.h"
#include "png/png_write_stream.h"
#include "png/rodovo_error.h"

namespace kelvo {

namespace {

// Registers the class for ".png" files while the program runs.
struct Registration {
    // Runs during static initialisation, so the format is registered before main and removed at
    // program exit.
    Registration() { TPicture::RegisterFileFormat("PNG", "PNG Format", GraphicClassOf<TRODOVO>()); }
    ~Registration() { TPicture::UnregisterGraphicClass(typeid(TRODOVO)); }
} const registration;

// Lends the object's progress handler to the image for one save or load and
// gives the image its own back on every way out.
class ProgressLoan {
public:
    ProgressLoan(TBitmap& image, const TProgressEvent& handler)
        : image_(image), saved_(image.OnProgress()) {
        // An empty handler leaves the image's own handler active, and the destructor restores the
        // saved one even when the save or load throws.
        if (handler) image_.SetOnProgress(handler);
    }
    ~ProgressLoan() { image_.SetOnProgress(std::move(saved_)); }
    ProgressLoan(const ProgressLoan&) = delete;
    ProgressLoan& operator=(const ProgressLoan&) = delete;

private:
    TBitmap& image_;
    TProgressEvent saved_;
};

// The settings both write paths share; compression, filter, interlace and thread settings are left
// to SaveToStream.
void CopyAncillary(const TRODOVO& from, TRODOVOWriteStream& writer) {
    writer.Grayscale = from.Grayscale;
    writer.Comment = from.Comment;
    writer.BackgroundColor = from.BackgroundColor;
    writer.TransparentColor = from.TransparentColor;
    writer.Gamma = from.Gamma;
    writer.SignificantBits = static_cast<std::int32_t>(from.SignificantBits);
    writer.PhysUnit = from.PhysUnit;
    writer.PhysX = static_cast<std::int32_t>(from.PhysX);
    writer.PhysY = static_cast<std::int32_t>(from.PhysY);
}

}  // namespace

TRODOVO::TRODOVO() {
    const TSystemTime now = GetSystemTime();
    // New objects default their modification time to the moment of construction.
    ModifiedTime = {now.wYear,
                    static_cast<std::uint8_t>(now.wMonth),
                    static_cast<std::uint8_t>(now.wDay),
                    static_cast<std::uint8_t>(now.wHour),
                    static_cast<std::uint8_t>(now.wMinute),
                    static_cast<std::uint8_t>(now.wSecond)};
    Bitmap_ = std::make_unique<TBitmap>();
    AlphaBitmap_ = std::make_unique<TBitmap>();
}

TRODOVO::~TRODOVO() {
    AlphaBitmap_.reset();
    Bitmap_.reset();
}

void TRODOVO::SaveToStream(TStream& stream) {
    TBitmap& image = CurrentBitmap();
    TRODOVOWriteStream writer;
    writer.CompressLevel = CompressLevel;
    writer.Filter = Filter;
    // Throws on an out-of-range IDATSize before anything is written to the stream.
    writer.SetIDATSize(IDATSize);
    writer.InterlaceType = InterlaceType;
    writer.CompressThreads = CompressThreads;
    writer.CompressEngine = CompressEngine;
    CopyAncillary(*this, writer);
    writer.UseCurrentTime = UseCurrentTime;
    writer.ModifiedTime = &ModifiedTime;
    writer.Chromaticities = &Chromaticities;
    writer.GIFControl = &GIFControl;
    writer.RowHook = OnRowEncode;
    writer.HookKey = Key;
    // The writer checks the mask itself and ignores it unless it is 8-bit and matches the image's
    // size.
    if (HasAlpha) writer.AlphaMask = &CurrentAlphaBitmap();
    // Declared after the settings and before the write, so the handler is lent only for the write
    // and returned on every exit.
    ProgressLoan loan(image, OnProgress());
    writer.WriteToStream(image, stream);
}

void TRODOVO::WriteData(TStream& stream) {
    // An empty owned bitmap writes no bytes at all.
    if (Bitmap_->Empty()) return;
    TRODOVOWriteStream writer;
    CopyAncillary(*this, writer);
    writer.ModifiedTime = &ModifiedTime;
    writer.Chromaticities = &Chromaticities;
    writer.GIFControl = &GIFControl;
    if (HasAlpha) writer.AlphaMask = AlphaBitmap_.get();
    // The writer's default UseCurrentTime is true here, so the tIME chunk carries the current
    // time, not ModifiedTime.
    writer.WriteToStream(*Bitmap_, stream);
}

void TRODOVO::CopyReadResults(const TRODOVOReadStream& reader, bool withInterlace) {
    HasAlpha = reader.HasAlpha;
    Comment = reader.Comment;
    BackgroundColor = reader.BackgroundColor;
    TransparentColor = reader.TransparentColor;
    // ReadData passes false, leaving InterlaceType as it was.
    if (withInterlace) InterlaceType = static_cast<std::uint8_t>(reader.InterlaceType);
    Gamma = reader.Gamma;
    PhysUnit = static_cast<std::uint8_t>(reader.PhysUnit);
    PhysX = reader.PhysX;
    PhysY = reader.PhysY;
    SignificantBits = reader.SignificantBits;
    SourceBitDepth = reader.SourceBitDepth;
    Grayscale = reader.Grayscale;
}

void TRODOVO::LoadFromStream(TStream& stream) {
    TBitmap& image = CurrentBitmap();
    TRODOVOReadStream reader;
    reader.OnRowDecode = OnRowDecode;
    reader.OnKeyRequest = OnKeyRequest;
    reader.Key = Key;
    reader.CheckMacBinary = CheckMacBinary;
    reader.Use16BitColor = Use16BitColor;
    reader.WholeImageData = WholeImageData;
    reader.ModifiedTime = &ModifiedTime;
    reader.Chromaticities = &Chromaticities;
    reader.GIFControl = &GIFControl;
    // Cleared first so a file without alpha leaves no mask from the previous image.
    AlphaBitmap_->Assign(nullptr);
    reader.AlphaBitmap = &CurrentAlphaBitmap();
    {
        ProgressLoan loan(image, OnProgress());
        // The inner scope returns the progress handler before ImageChanged runs.
        reader.ReadFromStream(image, stream, 0);
    }
    CopyReadResults(reader, true);
    ImageChanged(image);
}

void TRODOVO::ReadData(TStream& stream) {
    TRODOVOReadStream reader;
    reader.ModifiedTime = &ModifiedTime;
    reader.Chromaticities = &Chromaticities;
    reader.GIFControl = &GIFControl;
    // Clearing both external bitmaps makes the owned bitmaps current, so the read lands in them.
    ExternalAlphaBitmap = nullptr;
    ExternalBitmap = nullptr;
    AlphaBitmap_->Assign(nullptr);
    reader.AlphaBitmap = AlphaBitmap_.get();
    reader.ReadFromStream(*Bitmap_, stream, 0);
    CopyReadResults(reader, false);
    ImageChanged(*Bitmap_);
    Changed();
}

void TRODOVO::Assign(const TGraphic* source) {
    if (const auto* other = dynamic_cast<const TRODOVO*>(source)) {
        // Self-assignment is a no-op.
        if (other == this) return;
        ExternalBitmap = nullptr;
        Bitmap_->Assign(other->Bitmap_.get());
        AlphaBitmap_->Assign(other->AlphaBitmap_.get());
        ExternalBitmap = other->ExternalBitmap;
        ExternalAlphaBitmap = other->ExternalAlphaBitmap;
        CompressLevel = other->CompressLevel;
        Filter = other->Filter;
        IDATSize = other->IDATSize;
        InterlaceType = other->InterlaceType;
        CompressThreads = other->CompressThreads;
        CompressEngine = other->CompressEngine;
        Grayscale = other->Grayscale;
        Comment = other->Comment;
        BackgroundColor = other->BackgroundColor;
        TransparentColor = other->TransparentColor;
        Gamma = other->Gamma;
        SignificantBits = other->SignificantBits;
        PhysUnit = other->PhysUnit;
        PhysX = other->PhysX;
        PhysY = other->PhysY;
        UseCurrentTime = other->UseCurrentTime;
        ModifiedTime = other->ModifiedTime;
        Chromaticities = other->Chromaticities;
        ImageChanged(*Bitmap_);
    } else if (source) {
        ExternalBitmap = nullptr;
        // Any other graphic is copied into the owned bitmap and only the pixels change.
        Bitmap_->Assign(source);  // raises for classes a bitmap cannot take
        ImageChanged(*Bitmap_);
    } else {
        AssignError(source);
    }
}

void TRODOVO::AssignTo(TGraphic* dest) const {
    if (!dest) AssignError(dest);
    dest->Assign(&CurrentBitmap());
}

void TRODOVO::ImageChanged(TBitmap& image) {
    SetPaletteModified(true);
    if (Transparent() == image.Transparent()) {
        Changed();
        return;
    }
    // While the flag is set, SetTransparent leaves the bitmap alone, so the value just taken from
    // the image is not written back to it.
    UpdatingTransparency = true;
    struct Reset {
        bool& flag;
        // Clears the flag on every exit, including an exception from SetTransparent.
        ~Reset() { flag = false; }
    } reset{UpdatingTransparency};
    SetTransparent(image.Transparent());
}

void TRODOVO::SetTransparent(bool value) {
    if (!UpdatingTransparency && CurrentBitmap().Transparent() != value)
        CurrentBitmap().SetTransparent(value);
    TGraphic::SetTransparent(value);
}

void TRODOVO::SetWidth(int value) {
    // Empty bitmaps are not resized, so a missing alpha bitmap stays empty.
    if (!CurrentBitmap().Empty()) CurrentBitmap().SetWidth(value);
    if (!CurrentAlphaBitmap().Empty()) CurrentAlphaBitmap().SetWidth(value);
    Changed();
}

void TRODOVO::SetHeight(int value) {
    if (!CurrentBitmap().Empty()) CurrentBitmap().SetHeight(value);
    if (!CurrentAlphaBitmap().Empty()) CurrentAlphaBitmap().SetHeight(value);
    Changed();
}

void TRODOVO::SetPalette(TPaletteHandle palette) {
    CurrentBitmap().SetPalette(std::move(palette));
    Changed();
}

}  // namespace kelvo
