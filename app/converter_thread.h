// TConverterThread: turns one bitmap file into one PNG file on a thread of its
// own, and sets its done flag when it has finished, whether it succeeded or not.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/thread.h"
#include "png/compress_engine.h"

namespace kelvo {

class TBitmap;

class TConverterThread final : public TThread {
public:
    // Runs on the converter's thread once the PNG is in place, with the
    // pictures it was made from (the mask empty without alpha); what it
    // raises fails the conversion.
    using TCheck = std::function<void(const TBitmap& picture, const TBitmap& alphaMask)>;

    // Starts converting at once; compressThreads above 1 deflates the image
    // data on that many workers, with the engines compressEngine picks.
    TConverterThread(std::string sourceFileName, std::string destFileName, std::uint8_t filter,
                     std::int32_t compressLevel, std::uint8_t interlaceType, bool adjustTimeStamp,
                     int compressThreads = 1, TCheck check = {},
                     TCompressEngine compressEngine = TCompressEngine::Fast);
    ~TConverterThread() override;

    const std::string& SourceFileName() const { return SourceFileName_; }
    const std::string& DestFileName() const { return DestFileName_; }

protected:
    // The destination is written whole or not at all: the PNG goes to a
    // temporary file beside it and replaces it only once complete, so a failed
    // conversion leaves an existing PNG as it was. An empty picture, an alpha
    // channel and the time stamp are handled as the user would expect: the
    // first fails, the second is kept, the third is copied when asked.
    void Execute() override;

private:
    const std::string SourceFileName_;
    const std::string DestFileName_;
    const std::uint8_t Filter;
    const std::int32_t CompressLevel;
    const std::uint8_t InterlaceType;
    const bool AdjustTimeStamp;
    const int CompressThreads;
    const TCompressEngine CompressEngine;
    const TCheck Check;
};

}  // namespace kelvo
