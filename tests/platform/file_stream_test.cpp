#include "platform/file_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
