// What a conversion batch needs of the window it runs in: the log, the user's
// answers, the busy cursor, the processing of pending window events, and the
// status area with its progress and its stop button. The window implements it;
// tests script it.
#pragma once

#include <cstddef>
#include <string>

namespace kelvo {

// Where a batch stands: files finished (converted or failed) of all, how many
// failed, and the whole batch in thousandths, moving within each file.
struct TBatchProgress {
    std::size_t Done = 0;
    std::size_t Total = 0;
    std::size_t Failed = 0;
    int Permille = 0;
    friend bool operator==(const TBatchProgress&, const TBatchProgress&) = default;
};

class IBatchHost {
public:
    virtual ~IBatchHost() = default;
    // Appends one line at the end of the log.
    virtual void AppendLog(const std::string& line) = 0;
    // A Yes/No confirmation; true for Yes.
    virtual bool Ask(const std::string& question) = 0;
    virtual void Warn(const std::string& warning) = 0;
    // Busy cursors nest: each Begin is ended by one End.
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;
    // Handles the window events that are waiting, a new drop among them.
    virtual void ProcessPendingEvents() = 0;
    // The system's decimal separator for numbers in the log.
    virtual std::string DecimalSeparator() const = 0;

    // The status area, shown while a batch runs; batches nest as the cursor
    // does, and the innermost one shows its progress.
    virtual void BeginBatchStatus() {}
    virtual void ShowBatchProgress(const TBatchProgress&) {}
    virtual void EndBatchStatus() {}
    // True once the user has asked the running batches to stop.
    virtual bool StopRequested() const { return false; }
};

}  // namespace kelvo
