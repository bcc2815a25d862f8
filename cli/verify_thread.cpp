#include "cli/verify_thread.h"

#include "cli/picture_compare.h"

namespace kelvo {

TVerifyThread::TVerifyThread(std::string bitmapFileName, std::string pngFileName)
    : BitmapFileName(std::move(bitmapFileName)), PngFileName(std::move(pngFileName)) {
    Start();
}

TVerifyThread::~TVerifyThread() {
    WaitFor();
}

void TVerifyThread::Execute() {
    // The done flag goes up on every way out, after the pictures are gone.
    struct DoneOnExit {
        TThread& thread;
        ~DoneOnExit() { thread.Terminate(); }
    } done{*this};
    VerifyConversion(BitmapFileName, PngFileName);
}

}  // namespace kelvo
