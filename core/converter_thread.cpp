#include "core/converter_thread.h"

#include "bitmap/bitmap.h"
#include "bitmap/bmp_loader.h"
#include "platform/file_claim.h"
#include "platform/file_date.h"
#include "platform/file_stream.h"
#include "platform/replacing_file.h"
#include "png/rodovo.h"

namespace kelvo {

EConversionCancelled::EConversionCancelled() : Exception(std::string(msg::ConversionCancelled)) {}

TConverterThread::TConverterThread(std::string sourceFileName, std::string destFileName,
                                   std::uint8_t filter, std::int32_t compressLevel,
                                   std::uint8_t interlaceType, bool adjustTimeStamp,
                                   TConversionRun run)
    : SourceFileName_(std::move(sourceFileName)),
      DestFileName_(std::move(destFileName)),
      Filter(filter),
      CompressLevel(compressLevel),
      InterlaceType(interlaceType),
      AdjustTimeStamp(adjustTimeStamp),
      Run_(std::move(run)) {
    Start();
}

TConverterThread::~TConverterThread() {
    WaitFor();
}

void TConverterThread::StopWhenCancelled() const {
    if (Run_.Cancel && Run_.Cancel->load(std::memory_order_relaxed)) throw EConversionCancelled();
}

void TConverterThread::KeepOthersRecentWrite() const {
    if (!Run_.KeepWrittenSince) return;
    const std::optional<TFileIdentity> there = FileIdentity(DestFileName_);
    if (there && there->Changed > *Run_.KeepWrittenSince)
        throw Exception(FormatText(msg::DestinationWrittenSince, {DestFileName_}));
}

void TConverterThread::Execute() {
    // Declared first so that it runs last, after the pictures are gone, on
    // every way out: the driver may reuse the slot only then.
    struct DoneOnExit {
        TConverterThread& thread;
        ~DoneOnExit() {
            thread.Terminate();
            if (thread.Run_.OnDone) thread.Run_.OnDone();
        }
    } done{*this};

    StopWhenCancelled();
    TBitmap bitmap;
    TRODOVO image;
    image.Filter = Filter;
    image.CompressLevel = CompressLevel;
    image.InterlaceType = InterlaceType;
    image.CompressThreads = Run_.CompressThreads;
    image.CompressEngine = Run_.CompressEngine;

    {
        TFileStream source(SourceFileName_, fmOpenRead | fmShareDenyWrite);
        TBmpLoadReport report;
        LoadBmp(source, bitmap, &image.AlphaBitmap(), report);
        MissingRows_ = report.MissingRows;
    }
    // No decoder accepts a PNG without pixels.
    if (bitmap.Empty()) throw EInvalidGraphic(std::string(msg::InvalidBitmap));
    image.Assign(&bitmap);
    image.HasAlpha = !image.AlphaBitmap().Empty();
    StopWhenCancelled();

    // The writer reports between rows; a cancel raised there unwinds the
    // writer and takes the unfinished temporary file with it.
    image.Bitmap().SetOnProgress([this](TObject*, TProgressStage, std::uint8_t percent, bool,
                                        const TRect&, const std::string&) {
        Percent_.store(percent, std::memory_order_relaxed);
        if (percent < 100) StopWhenCancelled();
    });
    {
        TReplacingFile dest(DestFileName_);
        image.SaveToStream(dest.Stream());
        // The PNG there may be all that is left of a bitmap another run has
        // just trashed; that run's claim keeps it. A rewrite in place locks
        // the file itself and meets the claim there.
        TReplaceGuard guard(DestFileName_);
        KeepOthersRecentWrite();
        if (dest.TemporaryName().empty()) guard.Release();
        dest.Commit();
    }

    // A stamp that cannot be read or set leaves the time of writing.
    if (AdjustTimeStamp) FileSetDate(DestFileName_, FileAge(SourceFileName_));
    const std::optional<TFileIdentity> written = FileIdentity(DestFileName_);
    if (Run_.Check) {
        Run_.Check(bitmap, image.AlphaBitmap());
        // The check reads the PNG by its name: it vouches for that file only
        // if the name still leads to it, unchanged, afterwards.
        if (FileIdentity(DestFileName_) != written)
            throw Exception(FormatText(msg::DestinationChanged, {DestFileName_}));
    }
    Written_ = written;
}

}  // namespace kelvo
