// A PNG rewritten in place (writable file, folder the user may not write) under
// faults: a full disk, a kill at any moment, two stop signals. The old content
// or the new one is whole every time, once a later start has put back what an
// interrupted rewrite left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/replacing_file.h"
#include "platform/rewrite_backup.h"
#include "platform/stop_signals.h"
#include "platform/system_error_text.h"
#include "tests/platform/replacing_file_mounts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

bool DropRights() {
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 &&
            ::setresgid(test::kUnprivilegedId, test::kUnprivilegedId, test::kUnprivilegedId) == 0 &&
            ::setresuid(test::kUnprivilegedId, test::kUnprivilegedId, test::kUnprivilegedId) == 0);
}

// A child process as the other user, with its own cache folder, running
// `body` until it returns or is stopped.
pid_t StartUnprivileged(const std::string& cache, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    if (!DropRights()) ::_exit(99);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    body();
    ::_exit(0);
}

std::string Rewrite(const std::string& target, const std::string& content) {
    try {
        TReplacingFile file(target);
        file.Stream().WriteBuffer(content.data(), content.size());
        file.Commit();
        return "";
    } catch (const EFCreateError& e) {
        return SystemErrorText(e.SystemError());
    }
}

// A PNG the other user may write in a folder they may not, and that user's
// cache folder; runs as root only.
class LockedPng : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
        ::chmod(dir_.Path().c_str(), 0755);
        cache_ = dir_.File("cache");
        fs::create_directory(cache_);
        ASSERT_EQ(::chown(cache_.c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
    }
    void TearDown() override {
        if (!folder_.empty()) ::chmod(folder_.c_str(), 0755);
    }

    // The PNG with `content` in `folder`, which is then locked.
    void MakePng(const std::string& folder, const std::string& content) {
        folder_ = folder;
        fs::create_directories(folder_);
        png_ = folder_ + "/picture.png";
        std::ofstream(png_, std::ios::binary) << content;
        ::chmod(png_.c_str(), 0666);
        ::chmod(folder_.c_str(), 0555);
    }

    // What a later start of the program says, as the other user.
    std::vector<std::string> RestoreAsLaterStart() {
        std::vector<std::string> lines;
        const std::string outcome = test::RunUnprivileged([&]() -> std::string {
            ::setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
            std::string joined;
            for (const std::string& line : RestoreInterruptedRewrites()) joined += line + "\n";
            return joined;
        });
        std::istringstream in(outcome);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::size_t CopiesKept() const {
        const fs::path kept = fs::path(cache_) / "kelvo";
        if (!fs::exists(kept)) return 0;
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(kept), {}));
    }

    test::TempDir dir_;
    std::string cache_;
    std::string folder_;
    std::string png_;
};

// The new content does not fit: the rewrite fails with the disk's reason and
// the old PNG stays byte for byte.
TEST_F(LockedPng, FullDiskLeavesTheOldPng) {
    test::ScopedTmpfs volume(dir_.File("small"), "size=512k,mode=0755");
    if (!volume.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string old = RandomBytes(100 << 10, 1);
    MakePng(volume.Folder() + "/locked", old);
    // Fill the volume, then leave less room than the new content needs even
    // with the old one's blocks given back.
    {
        std::ofstream filler(volume.Folder() + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) {
        }
    }
    fs::resize_file(volume.Folder() + "/filler",
                    fs::file_size(volume.Folder() + "/filler") - (32 << 10));

    const std::string outcome = test::RunUnprivileged([&]() -> std::string {
        ::setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
        return Rewrite(png_, RandomBytes(200 << 10, 2));
    });
    EXPECT_EQ(outcome, "ディスクの空き容量が足りません");
    EXPECT_TRUE(ReadText(png_) == old)
        << "the old PNG was changed: " << ReadText(png_).size() << " bytes";
    EXPECT_EQ(CopiesKept(), 0u);
    EXPECT_EQ(RestoreAsLaterStart(), std::vector<std::string>{});
}

constexpr int kTrials = 12;

// The other user rewrites the PNG over and over with two contents in turn;
// each trial stops it at a random moment with `stop` and says what it found.
struct TrialCounts {
    int newWhole = 0;
    int oldWhole = 0;
    int restored = 0;
    int lost = 0;
};

class RewriteTrials : public LockedPng {
protected:
    TrialCounts Run(const std::function<int(pid_t, std::mt19937&)>& stop, int& badExits) {
        const std::string first = RandomBytes(4 << 20, 3);
        const std::string second = RandomBytes(5 << 20, 4);
        MakePng(dir_.File("locked"), first);
        std::mt19937 random(1234);
        TrialCounts counts;
        badExits = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            const pid_t child = StartUnprivileged(cache_, [&] {
                const TStopSignals signals;
                for (int turn = 0;; ++turn)
                    if (!Rewrite(png_, turn % 2 == 0 ? second : first).empty()) ::_exit(98);
            });
            if (stop(child, random) != 0) ++badExits;
            const std::string found = ReadText(png_);
            const std::vector<std::string> lines = RestoreAsLaterStart();
            const std::string after = ReadText(png_);
            if (!lines.empty()) ++counts.restored;
            if (after == first)
                ++counts.oldWhole;
            else if (after == second)
                ++counts.newWhole;
            else
                ++counts.lost;
            EXPECT_EQ(CopiesKept(), 0u) << "trial " << trial;
            if (found != after) {
                EXPECT_EQ(lines,
                          std::vector<std::string>{FormatText(msg::RewriteRestored, {png_})});
            }
        }
        std::cout << "[ trials   ] whole new " << counts.newWhole << ", whole old "
                  << counts.oldWhole << ", put back by a later start " << counts.restored
                  << ", lost " << counts.lost << " of " << kTrials << "\n";
        return counts;
    }
};

TEST_F(RewriteTrials, KilledAtRandomMomentsNothingIsLost) {
    int badExits = 0;
    const TrialCounts counts = Run(
        [](pid_t child, std::mt19937& random) {
            ::usleep(std::uniform_int_distribution<unsigned>(50'000, 400'000)(random));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 1;
        },
        badExits);
    EXPECT_EQ(counts.lost, 0);
    EXPECT_EQ(badExits, 0);
}

// Two stop signals at once: the second would end the process at once, and
// waits until the rewrite under way is on disk; the exit status is the one a
// signal gives.
TEST_F(RewriteTrials, TwoStopSignalsWaitForTheRewrite) {
    int badExits = 0;
    const TrialCounts counts = Run(
        [](pid_t child, std::mt19937& random) {
            ::usleep(std::uniform_int_distribution<unsigned>(50'000, 400'000)(random));
            // Stopped, both are pending when it goes on.
            ::kill(child, SIGSTOP);
            ::kill(child, SIGTERM);
            ::kill(child, SIGINT);
            ::kill(child, SIGCONT);
            int status = 0;
            ::waitpid(child, &status, 0);
            // The stop may take effect after the first of them is handled.
            const bool bySignal = WIFEXITED(status) && (WEXITSTATUS(status) == 128 + SIGTERM ||
                                                        WEXITSTATUS(status) == 128 + SIGINT);
            return bySignal ? 0 : 1;
        },
        badExits);
    EXPECT_EQ(counts.lost, 0);
    EXPECT_EQ(counts.restored, 0) << "a rewrite was left unfinished";
    EXPECT_EQ(badExits, 0);
}

}  // namespace
}  // namespace kelvo
