// The progress line kelvo-convert redraws in place on a terminal: files done
// of all, failures, bytes read, rate and time left. Redrawn at most ten times a
// second whatever the caller asks, so a fast batch pays nothing for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace kelvo {

struct TProgressFigures {
    std::size_t Done = 0;  // converted or failed
    std::size_t Files = 0;
    std::size_t Failed = 0;
    std::uint64_t BytesRead = 0;  // of the files done, and the share of those under way
    std::uint64_t Bytes = 0;      // of all the files
    double Seconds = 0;
};

// "[12/40] 失敗 1  123.4 MB  45.6 MB/s  残り 0:12"; the time left once a rate is known.
std::string ProgressText(const TProgressFigures& figures);

class TProgressLine {
public:
    using TClock = std::chrono::steady_clock;

    TProgressLine(std::ostream& terminal, std::size_t files, std::uint64_t bytes);

    void FileUnderWay(std::size_t index, std::uint64_t bytes, int percent);
    void FileDone(std::size_t index, std::uint64_t bytes, bool failed);
    // Redraws when a tenth of a second has passed since the last drawing.
    void Tick();
    // Takes the line away before other output, and for good at the end.
    void Clear();

private:
    std::ostream& terminal_;
    TProgressFigures figures_;
    std::uint64_t bytesDone_ = 0;
    std::map<std::size_t, std::uint64_t> underWay_;  // bytes read so far, by file
    TClock::time_point start_ = TClock::now();
    TClock::time_point drawn_{};
    bool shown_ = false;
};

}  // namespace kelvo
