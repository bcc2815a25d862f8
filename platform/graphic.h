// TGraphic: the base of every picture class (bitmaps, PNG images), with change
// and progress notifications and loading from files and streams.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kelvo {

class TStream;

class TObject {
public:
    virtual ~TObject() = default;
    // The class's name as messages show it.
    virtual std::string ClassName() const { return "TObject"; }
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

enum class TProgressStage { psStarting, psRunning, psEnding };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TProgressEvent =
    std::function<void(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone,
                       bool RedrawNow, const TRect& R, const std::string& Msg)>;

class TGraphic : public TObject {
public:
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;

    virtual bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value);

    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    // Opens the file for reading with writing by others denied (EFOpenError).
    virtual void LoadFromFile(const std::string& path);
    // Creates or truncates the file (EFCreateError) and saves into it.
    virtual void SaveToFile(const std::string& path);

    // Takes a copy of `source`; the base raises EConvertError for every class.
    virtual void Assign(const TGraphic* source);

    // Set by every change; cleared only by the graphic's user.
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }
    // Tells a holder that the palette must be realised again.
    bool PaletteModified() const { return palette_modified_; }
    void SetPaletteModified(bool value) { palette_modified_ = value; }

    const TNotifyEvent& OnChange() const { return on_change_; }
    void SetOnChange(TNotifyEvent handler) { on_change_ = std::move(handler); }
    const TProgressEvent& OnProgress() const { return on_progress_; }
    void SetOnProgress(TProgressEvent handler) { on_progress_ = std::move(handler); }

protected:
    // Marks the graphic modified and announces the change of the picture to the OnChange handler.
    virtual void Changed();
    // Sets the flag without announcing a change, for callers that announce once at their end.
    void SetTransparentQuietly(bool value) { transparent_ = value; }

    // Raises EConvertError "%s を %s に代入することはできません" for source and this class.
    [[noreturn]] void AssignError(const TObject* source) const;

private:
    bool transparent_ = false;
    bool modified_ = false;
    bool palette_modified_ = false;
    TNotifyEvent on_change_;
    TProgressEvent on_progress_;
};

}  // namespace kelvo
