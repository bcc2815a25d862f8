// A deflate engine whose memory is refused fails the write with the writer's
// own message, whichever engine and however many workers. This file replaces
// the nothrow operator new for the whole test program: it refuses while asked to.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "platform/memory_stream.h"
#include "png/compress_engine.h"
#include "png/engines/deflate_choice.h"
#include "png/png_write_stream.h"
#include "png/rodovo_error.h"
#include "png/row_deflater.h"
#include "tests/png/engines/deflate_choices.h"
#include "tests/support/bitmap_pictures.h"
#include "tests/support/expect_message.h"

namespace {
std::atomic<bool> gRefuseNothrow{false};
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gRefuseNothrow.load()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace kelvo {
namespace {

struct TRefusal {
    TRefusal() { gRefuseNothrow = true; }
    ~TRefusal() { gRefuseNothrow = false; }
};

TEST(RefusedEngine, NoEngineIsMadeWithoutItsMemory) {
    for (const test::NamedChoice& named : test::AllDeflateChoices()) {
        SCOPED_TRACE(named.name);
        TRefusal refusal;
        EXPECT_EQ(MakeDeflateEngine(named.choice), nullptr);
    }
}

TEST(RefusedEngine, TheWriteFailsWithTheWritersMessage) {
    // Image data of several segments, so that workers would share it.
    const auto picture = test::MakePicture(24, 600, 400, 5);
    for (const TCompressEngine engine : {TCompressEngine::Zlib, TCompressEngine::Fast}) {
        for (const int level : {-1, 1, 9}) {
            for (const int threads : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "engine " << int(engine) << " level " << level
                                                << " threads " << threads);
                TRODOVOWriteStream writer;
                writer.CompressEngine = engine;
                writer.CompressLevel = level;
                writer.CompressThreads = threads;
                TMemoryStream out;
                TRefusal refusal;
                EXPECT_THROW_MSG_EQ(writer.WriteToStream(*picture, out), ERODOVO,
                                    msg::WriteImageError);
            }
        }
    }
    // Memory back: the same writer setup writes again.
    TRODOVOWriteStream writer;
    writer.CompressEngine = TCompressEngine::Fast;
    TMemoryStream out;
    writer.WriteToStream(*picture, out);
    EXPECT_GT(out.Size(), 0);
}

}  // namespace
}  // namespace kelvo
