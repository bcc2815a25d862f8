// What a conversion batch needs of the window it runs in: the log, the user's
// answers, the busy cursor and the processing of pending window events. The
// window implements it; tests script it.
#pragma once

#include <string>

namespace kelvo {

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
};

}  // namespace kelvo
