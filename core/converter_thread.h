// TConverterThread: turns one bitmap file into one PNG file on a thread of its
// own, and sets its done flag when it has finished, whether it succeeded or not.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/exceptions.h"
#include "platform/path_identity.h"
#include "platform/thread.h"
#include "png/compress_engine.h"

namespace kelvo {

class TBitmap;

// A conversion stopped on request before its PNG was in place.
class EConversionCancelled : public Exception {
public:
    EConversionCancelled();
};

// Runs on the converter's thread once the PNG is in place, with the
// pictures it was made from (the mask empty without alpha); what it
// raises fails the conversion.
using TConversionCheck = std::function<void(const TBitmap& picture, const TBitmap& alphaMask)>;

// How the conversion runs beside its file and options, and what it shares
// with the thread that drives it.
struct TConversionRun {
    // Above 1: the image data deflated on that many workers.
    int CompressThreads = 1;
    TCompressEngine CompressEngine = TCompressEngine::Fast;
    TConversionCheck Check;
    // Once set, the conversion stops at its next row and leaves nothing behind.
    const std::atomic<bool>* Cancel = nullptr;
    // Called on the converter's thread right after the done flag is set.
    std::function<void()> OnDone;
    // A PNG that another program put at the destination after this time (as
    // FileClockNow) stays: it is another run's output of the moment.
    std::optional<std::int64_t> KeepWrittenSince;
};

class TConverterThread final : public TThread {
public:
    // Starts converting at once.
    TConverterThread(std::string sourceFileName, std::string destFileName, std::uint8_t filter,
                     std::int32_t compressLevel, std::uint8_t interlaceType, bool adjustTimeStamp,
                     TConversionRun run = {});
    ~TConverterThread() override;

    const std::string& SourceFileName() const { return SourceFileName_; }
    const std::string& DestFileName() const { return DestFileName_; }
    // How far the PNG is written, 0 to 100; -1 before it starts.
    int Percent() const { return Percent_.load(std::memory_order_relaxed); }
    // Once done: the rows the bitmap's pixel data left out (written as zeros).
    int MissingRows() const { return MissingRows_; }
    // Once done: the PNG as it stood after it was written and, with a check,
    // read back; none when it could not be examined or nothing was written.
    const std::optional<TFileIdentity>& Written() const { return Written_; }

protected:
    // The destination is written whole or not at all: the PNG goes to a
    // temporary file beside it and replaces it only once complete, so a failed
    // or cancelled conversion leaves an existing PNG as it was (in a folder
    // the user may not write, a PNG they may write is rewritten in place once
    // the new one is complete in memory). An empty
    // picture, an alpha channel and the time stamp are handled as the user
    // would expect: the first fails, the second is kept, the third is copied
    // when asked.
    void Execute() override;

private:
    void StopWhenCancelled() const;
    void KeepOthersRecentWrite() const;

    const std::string SourceFileName_;
    const std::string DestFileName_;
    const std::uint8_t Filter;
    const std::int32_t CompressLevel;
    const std::uint8_t InterlaceType;
    const bool AdjustTimeStamp;
    const TConversionRun Run_;
    std::atomic<int> Percent_{-1};
    // Written on the converter's thread, read by its owner after WaitFor.
    int MissingRows_ = 0;
    std::optional<TFileIdentity> Written_;
};

namespace msg {
inline constexpr std::string_view ConversionCancelled = "変換を中止しました";
inline constexpr std::string_view DestinationChanged =
    "変換先 %s は読み返しの間にほかから書き換えられました";
inline constexpr std::string_view DestinationWrittenSince =
    "変換先 %s はこの変換の開始後にほかで書かれています";
}  // namespace msg

}  // namespace kelvo
