// A batch host for tests: records what the batch shows (log, questions, status
// area), answers its questions from a script, runs a hook whenever the batch
// processes pending events, and asks for a stop when told to.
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
    int statusDepth = 0;
    std::vector<TBatchProgress> progress;
    bool stop = false;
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
    void BeginBatchStatus() override { ++statusDepth; }
    void ShowBatchProgress(const TBatchProgress& p) override { progress.push_back(p); }
    void EndBatchStatus() override { --statusDepth; }
    bool StopRequested() const override { return stop; }
};

}  // namespace kelvo::test
