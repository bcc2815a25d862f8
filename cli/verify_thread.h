// TVerifyThread: runs the --verify check of one converted file on a thread of
// its own, so verifications run side by side like conversions.
#pragma once

#include <string>

#include "platform/thread.h"

namespace kelvo {

class TVerifyThread final : public TThread {
public:
    // Starts checking at once.
    TVerifyThread(std::string bitmapFileName, std::string pngFileName);
    ~TVerifyThread() override;

protected:
    void Execute() override;

private:
    const std::string BitmapFileName;
    const std::string PngFileName;
};

}  // namespace kelvo
