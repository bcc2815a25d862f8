// Threads: Execute runs once on its own thread after construction, the done
// flag, waiting, destruction that waits, and the exception that escaped.
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace kelvo {
namespace {

class Recorder final : public TThread {
public:
    Recorder(std::string word, bool fail) : word_(std::move(word)), fail_(fail) { Start(); }
    ~Recorder() override { WaitFor(); }

    std::string seen;  // written on the thread, read after WaitFor
    std::thread::id ranOn;

protected:
    void Execute() override {
        ranOn = std::this_thread::get_id();
        // Long enough that a destructor that did not wait would free `word_` under us.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seen = word_;
        Terminate();
        if (fail_) throw EInvalidGraphic("broken: " + word_);
    }

private:
    std::string word_;
    bool fail_;
};

TEST(Thread, ExecuteRunsOnItsOwnThreadWithTheConstructedFields) {
    Recorder thread("日本語", false);
    thread.WaitFor();
    EXPECT_TRUE(thread.Terminated());
    EXPECT_EQ(thread.seen, "日本語");
    EXPECT_NE(thread.ranOn, std::this_thread::get_id());
    EXPECT_EQ(thread.FatalException(), nullptr);
    thread.WaitFor();  // a second wait returns at once
}

TEST(Thread, EscapedExceptionIsKeptNotRaised) {
    Recorder thread("x", true);
    thread.WaitFor();
    ASSERT_NE(thread.FatalException(), nullptr);
    try {
        std::rethrow_exception(thread.FatalException());
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "broken: x");
    }
}

TEST(Thread, DestructionWaitsForTheThread) {
    {
        auto thread = std::make_unique<Recorder>("late", false);
        // Destroyed at once, while Execute still sleeps.
        thread.reset();
    }
    // Reaching here without a crash under the sanitizers is the point; the
    // flag is checked on a thread that was waited for.
    Recorder thread("again", false);
    while (!thread.Terminated()) std::this_thread::yield();
    thread.WaitFor();
    EXPECT_EQ(thread.seen, "again");
}

TEST(Thread, CreationErrorCarriesTheReason) {
    EXPECT_STREQ(EThread("Resource temporarily unavailable").what(),
                 "スレッド作成エラー：Resource temporarily unavailable");
}

}  // namespace
}  // namespace kelvo
