#include "platform/file_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/exceptions.h"
#include "tests/support/expect_message.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

TEST(FileStream, WritesReadsSeeksAndSizes) {
    test::TempDir dir;
    const std::string path = dir.File("日本語 の名前.bin");
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer("abcdef", 6);
        EXPECT_EQ(out.Size(), 6);
        out.SetSize(4);
        EXPECT_EQ(out.Position(), 4);
    }
    TFileStream in(path, fmOpenRead | fmShareDenyWrite);
    char got[4] = {};
    in.Seek(1, TSeekOrigin::soBeginning);
    in.ReadBuffer(got, 3);
    EXPECT_EQ(std::string(got, 3), "bcd");
    EXPECT_THROW_MSG_EQ(in.ReadBuffer(got, 1), EReadError, "ストリームからの読み込みエラー");
}

TEST(FileStream, OpenAndCreateFailuresNameThePath) {
    test::TempDir dir;
    const std::string missing = dir.File("missing.bmp");
    EXPECT_THROW_MSG_EQ(TFileStream(missing, fmOpenRead), EFOpenError,
                        "ファイル " + missing + " は開けません");
    const std::string inMissingDir = dir.File("no/such/dir/x.png");
    EXPECT_THROW_MSG_EQ(TFileStream(inMissingDir, fmCreate), EFCreateError,
                        "ファイル " + inMissingDir + " を作成できません");
    // A folder, even one named like a picture, is no file to read.
    const std::string folder = dir.File("x.BMP");
    std::filesystem::create_directory(folder);
    EXPECT_THROW_MSG_EQ(TFileStream(folder, fmOpenRead | fmShareDenyWrite), EFOpenError,
                        "ファイル " + folder + " は開けません");
}

// Pipes, sockets and devices of the file system, and fork, are POSIX's; the
// Windows file tests refuse its own kinds of non-files.
#ifndef _WIN32
// Opening runs in a child with an alarm, so an open that blocks fails the test
// instead of hanging it; the child's status says whether the open was refused
// with the path's message.
bool RefusedWithoutBlocking(const std::string& path, unsigned mode) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        const bool create = mode == fmCreate;
        try {
            TFileStream stream(path, mode);
        } catch (const EStreamError& e) {
            const std::string expected =
                "ファイル " + path + (create ? " を作成できません" : " は開けません");
            ::_exit(e.Message() == expected ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Only regular files are streamed: a pipe with no writer, a device or a socket
// fails at once, whether read or created over.
TEST(FileStream, WhatIsNoRegularFileIsRefusedAtOnce) {
    test::TempDir dir;
    const std::string pipe = dir.File("x.bmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string socketPath = dir.File("s.bmp");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {pipe, socketPath, std::string("/dev/null")}) {
        EXPECT_TRUE(RefusedWithoutBlocking(path, fmOpenRead | fmShareDenyWrite)) << path;
        EXPECT_TRUE(RefusedWithoutBlocking(path, fmCreate)) << path;
    }
    ::close(sock);
}

#endif

TEST(FileStream, WritingIsDeniedWhileReadersDenyIt) {
    test::TempDir dir;
    const std::string path = dir.File("a.bmp");
    {
        TFileStream create(path, fmCreate);
        create.WriteBuffer("x", 1);
    }
    TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
    TFileStream secondReader(path, fmOpenRead | fmShareDenyWrite);  // readers share
    EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
    EXPECT_EQ(std::filesystem::file_size(path), 1u);  // a refused create never truncates
}

}  // namespace
}  // namespace kelvo
