#include "core/converter_thread.h"

#include "bitmap/bitmap.h"
#include "bitmap/bmp_loader.h"
#include "platform/file_date.h"
#include "platform/file_stream.h"
#include "platform/replacing_file.h"
#include "png/rodovo.h"

namespace kelvo {

TConverterThread::TConverterThread(std::string sourceFileName, std::string destFileName,
                                   std::uint8_t filter, std::int32_t compressLevel,
                                   std::uint8_t interlaceType, bool adjustTimeStamp,
                                   int compressThreads, TCheck check,
                                   TCompressEngine compressEngine)
    : SourceFileName_(std::move(sourceFileName)),
      DestFileName_(std::move(destFileName)),
      Filter(filter),
      CompressLevel(compressLevel),
      InterlaceType(interlaceType),
      AdjustTimeStamp(adjustTimeStamp),
      CompressThreads(compressThreads),
      CompressEngine(compressEngine),
      Check(std::move(check)) {
    Start();
}

TConverterThread::~TConverterThread() {
    WaitFor();
}

void TConverterThread::Execute() {
    // Declared first so that it runs last, after the pictures are gone, on
    // every way out: the driver may reuse the slot only then.
    struct DoneOnExit {
        TThread& thread;
        ~DoneOnExit() { thread.Terminate(); }
    } done{*this};

    TBitmap bitmap;
    TRODOVO image;
    image.Filter = Filter;
    image.CompressLevel = CompressLevel;
    image.InterlaceType = InterlaceType;
    image.CompressThreads = CompressThreads;
    image.CompressEngine = CompressEngine;

    {
        TFileStream source(SourceFileName_, fmOpenRead | fmShareDenyWrite);
        LoadBmp(source, bitmap, &image.AlphaBitmap());
    }
    // No decoder accepts a PNG without pixels.
    if (bitmap.Empty()) throw EInvalidGraphic(std::string(msg::InvalidBitmap));
    image.Assign(&bitmap);
    image.HasAlpha = !image.AlphaBitmap().Empty();

    {
        TReplacingFile dest(DestFileName_);
        image.SaveToStream(dest.Stream());
        dest.Commit();
    }

    // A stamp that cannot be read or set leaves the time of writing.
    if (AdjustTimeStamp) FileSetDate(DestFileName_, FileAge(SourceFileName_));
    if (Check) Check(bitmap, image.AlphaBitmap());
}

}  // namespace kelvo
