/*
 * Keeps a batch's figures and redraws them on one terminal line. FileUnderWay and FileDone feed
 * the byte counts, Tick redraws at most every kRedrawInterval, and Clear wipes the line.
 */
#include "cli/progress_line.h"

#include <cstdio>

namespace kelvo {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Carriage return, then the ANSI erase to the end of the line, so a shorter text leaves no tail.
constexpr std::string_view kClearLine = "\r\033[K";

std::string Megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

std::string Duration(double seconds) {
    // Rounded to the nearest second: 3725.4 gives 1:02:05, and 75 gives 1:15.
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

std::string ProgressText(const TProgressFigures& f) {
    std::string text = "[" + std::to_string(f.Done) + "/" + std::to_string(f.Files) + "] 失敗 " +
                       std::to_string(f.Failed) + "  " +
                       Megabytes(static_cast<double>(f.BytesRead));
    // No rate until time has passed and bytes are read; this also keeps the division by zero away.
    if (f.Seconds <= 0 || f.BytesRead == 0) return text;
    const double rate = static_cast<double>(f.BytesRead) / f.Seconds;
    text += "  " + Megabytes(rate) + "/s";
    // 50 MB read in 5 s gives 10.0 MB/s; with 150 MB in all, 100 MB left takes 10 s, shown as
    // 0:10; reading past the total shows 0:00.
    const double left = f.Bytes > f.BytesRead ? static_cast<double>(f.Bytes - f.BytesRead) : 0;
    text += "  残り " + Duration(left / rate);
    return text;
}

TProgressLine::TProgressLine(std::ostream& terminal, std::size_t files, std::uint64_t bytes)
    : terminal_(terminal) {
    figures_.Files = files;
    figures_.Bytes = bytes;
}

void TProgressLine::FileUnderWay(std::size_t index, std::uint64_t bytes, int percent) {
    // A file's entry is replaced, not added to: 2,000,000 bytes at 45 gives 900,000.
    underWay_[index] = bytes * static_cast<std::uint64_t>(percent) / 100;
}

void TProgressLine::FileDone(std::size_t index, std::uint64_t bytes, bool failed) {
    // The partial share goes when the whole size comes in, so no byte counts twice.
    underWay_.erase(index);
    ++figures_.Done;
    if (failed) ++figures_.Failed;
    bytesDone_ += bytes;
}

void TProgressLine::Tick() {
    const TClock::time_point now = TClock::now();
    if (now - drawn_ < kRedrawInterval) return;
    drawn_ = now;
    figures_.BytesRead = bytesDone_;
    for (const auto& [index, bytes] : underWay_) figures_.BytesRead += bytes;
    figures_.Seconds = std::chrono::duration<double>(now - start_).count();
    terminal_ << kClearLine << ProgressText(figures_) << std::flush;
    shown_ = true;
}

void TProgressLine::Clear() {
    if (!shown_) return;
    terminal_ << kClearLine << std::flush;
    shown_ = false;
}

}  // namespace kelvo
