// A batch host for tests: records what the batch shows, answers its questions
// from a script, and runs a hook whenever the batch processes pending events.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/batch_host.h"

namespace kelvo::test {

class ScriptedHost : public IBatchHost {
public:
    std::vector<std::string> log;
    std::vector<std::string> questions;
    std::vector<std::string> warnings;
    std::deque<bool> answers;  // an empty script answers No
    int busyDepth = 0;
    int busyBegins = 0;
    int eventRounds = 0;
    std::string separator = ".";
    std::function<void()> onEvents;
    std::function<void(const std::string&)> onLog;

    void AppendLog(const std::string& line) override {
        if (onLog) onLog(line);
        log.push_back(line);
    }
    bool Ask(const std::string& question) override {
        questions.push_back(question);
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void Warn(const std::string& warning) override { warnings.push_back(warning); }
    void BeginBusyCursor() override {
        ++busyDepth;
        ++busyBegins;
    }
    void EndBusyCursor() override { --busyDepth; }
    void ProcessPendingEvents() override {
        ++eventRounds;
        if (onEvents) onEvents();
    }
    std::string DecimalSeparator() const override { return separator; }
};

}  // namespace kelvo::test
