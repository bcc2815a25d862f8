/*
 * Exercises the shared reading and writing base classes through subclasses whose ReadImage or
 * WriteImage runs a test-supplied lambda. ReadFromStream is checked for where it leaves the source
 * stream, with and without a MacBinary prefix and on decoder or stream failure. It is also checked
 * for freeing its buffer, silencing the bitmap's change handler during a decode and resetting its
 * results before each decode. The tests also cover PrepareBitmap's pixel format and palette, the
 * progress reports both sides pass to the bitmap's handler, and the write side's buffering and
 * error paths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/memory_stream.h"
#include "png/graphic_read_stream.h"
#include "png/graphic_write_stream.h"
#include "tests/support/expect_message.h"
#include "tests/support/failing_stream.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Seeded, so every run gets the same bytes; ORing with 1 keeps every byte nonzero, so only the
// bytes a test zeroes can make the data look like a MacBinary header.
Bytes Pattern(std::size_t size) {
    std::mt19937 random(42);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() | 1);  // no zero bytes
    return bytes;
}

// A reader whose decoder is the test's script.
class ScriptedReader : public TZPKCustomGraphicReadStream {
public:
    using TZPKCustomGraphicReadStream::Bitmap;
    using TZPKCustomGraphicReadStream::Buffer;
    using TZPKCustomGraphicReadStream::Consumed;
    using TZPKCustomGraphicReadStream::PaletteBuffer;
    using TZPKCustomGraphicReadStream::PrepareBitmap;
    using TZPKCustomGraphicReadStream::Progress;

    // Empty by default, in which case the decode does nothing.
    std::function<void(ScriptedReader&)> script;

protected:
    void ReadImage() override {
        if (script) script(*this);
    }
};

class ScriptedWriter : public TZPKCustomGraphicWriteStream {
public:
    using TZPKCustomGraphicWriteStream::Progress;

    std::function<void(ScriptedWriter&)> script;

protected:
    void WriteImage() override {
        if (script) script(*this);
    }
};

// Keeps every argument of one progress callback so tests can compare the full sequence.
struct ProgressRecord {
    TObject* sender;
    TProgressStage stage;
    int percent;
    bool redrawNow;
    TRect rect;
    std::string msg;
};

// into must outlive the bitmap's use of the handler, which captures it by reference.
void Listen(TBitmap& bitmap, std::vector<ProgressRecord>& into) {
    bitmap.SetOnProgress([&into](TObject* sender, TProgressStage stage, std::uint8_t percent,
                                 bool redrawNow, const TRect& rect, const std::string& msg) {
        into.push_back({sender, stage, percent, redrawNow, rect, msg});
    });
}

// A file or a memory stream holding `data`.
class Source {
public:
    // The file is written and closed in its own scope before being reopened for reading, so the
    // reader sees all of data; the memory stream is left positioned at its end.
    Source(bool file, const Bytes& data) {
        if (file) {
            dir_ = std::make_unique<test::TempDir>();
            const std::string path = dir_->File("image.bin");
            {
                TFileStream out(path, fmCreate);
                out.WriteBuffer(data.data(), data.size());
            }
            file_ = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyWrite);
        } else {
            memory_.WriteBuffer(data.data(), data.size());
        }
    }
    // The file stream is used when one was opened; otherwise the memory stream is.
    TStream& Stream() { return file_ ? static_cast<TStream&>(*file_) : memory_; }

private:
    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<TFileStream> file_;
    TMemoryStream memory_;
};

TEST(GraphicReadStream, ReadFromStreamLeavesTheStreamAfterTheConsumedBytesOnEveryWayOut) {
    struct Case {
        const char* name;
        bool file;
        bool fails;
        bool macBinary;
    };
    const Case cases[] = {
        {"memory", false, false, false},        {"memory, decoder raises", false, true, false},
        {"file", true, false, false},           {"file, decoder raises", true, true, false},
        {"file, MacBinary", true, false, true}, {"memory, MacBinary, raises", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = Pattern(200'000);
        // Zeroing offsets 0 and 74 from the start position at 17 makes the reader treat the 128
        // bytes there as a MacBinary header and skip them.
        if (c.macBinary) data[17] = data[17 + 74] = 0;
        Source source(c.file, data);
        source.Stream().SetPosition(17);
        ScriptedReader reader;
        TBitmap bitmap;
        Bytes got(40);
        // The script consumes 40 bytes and skips 70,000, which is 70,040 bytes in all.
        reader.script = [&](ScriptedReader& r) {
            r.ReadBuffer(got.data(), 40);
            r.Skip(70'000);
            if (c.fails) throw EInvalidGraphic("broken image");
        };
        if (c.fails) {
            EXPECT_THROW_MSG_EQ(reader.ReadFromStream(bitmap, source.Stream(), 0), EInvalidGraphic,
                                "broken image");
        } else {
            reader.ReadFromStream(bitmap, source.Stream(), 0);
        }
        const std::size_t header = c.macBinary ? 128 : 0;
        EXPECT_TRUE(got == Bytes(data.begin() + 17 + static_cast<std::ptrdiff_t>(header),
                                 data.begin() + 57 + static_cast<std::ptrdiff_t>(header)));
        // Whether the decoder returns or throws, the stream ends just after what was consumed: 17
        // + 70,040 = 70,057, or 70,185 with the MacBinary header.
        EXPECT_EQ(source.Stream().Position(), static_cast<std::int64_t>(17 + header + 70'040));
        // The read buffer is released on every way out.
        EXPECT_EQ(reader.Buffer, nullptr);
    }
}

TEST(GraphicReadStream, UnderlyingReadErrorsLeaveReadFromStreamAfterItsCleanUp) {
    const Bytes data = Pattern(100'000);
    test::TFailingReadStream stream(std::vector<unsigned char>(data.begin(), data.end()), 70'000);
    ScriptedReader reader;
    TBitmap bitmap;
    int changes = 0;
    bitmap.SetOnChange([&changes](TObject*) { ++changes; });
    // The script asks for 80,000 bytes in one call, more than the 70,000 passed to the failing
    // stream.
    reader.script = [](ScriptedReader& r) {
        Bytes block(80'000);
        r.ReadBuffer(block.data(), 80'000);
    };
    EXPECT_THROW_MSG_EQ(reader.ReadFromStream(bitmap, stream, 0), EReadError,
                        "ストリームからの読み込みエラー");
    EXPECT_EQ(stream.Position(), 65'536);  // the bytes delivered before the failure
    EXPECT_EQ(reader.Buffer, nullptr);
    // Setting a property afterwards raises exactly one change, so the change handler was restored
    // despite the failure.
    bitmap.SetTransparent(true);
    EXPECT_EQ(changes, 1);

    // A stream that fails at once, before any decoding.
    test::TFailingReadStream dead(std::vector<unsigned char>(data.begin(), data.end()), 0);
    // A failure on the very first read still restores the handler, as the second change shows.
    EXPECT_THROW_MSG_EQ(reader.ReadFromStream(bitmap, dead, 0), EReadError,
                        "ストリームからの読み込みエラー");
    EXPECT_EQ(dead.Position(), 0);
    bitmap.SetTransparent(false);
    EXPECT_EQ(changes, 2);
}

TEST(GraphicReadStream, TheBitmapIsSilentDuringADecodeAndItsHandlerReturnsAfterwards) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "decoder raises" : "decoder succeeds");
        TMemoryStream stream;
        // The script never reads these four bytes; PrepareBitmap and the pixel write are the
        // changes under test.
        stream.WriteBuffer("\x01\x02\x03\x04", 4);
        stream.SetPosition(0);
        ScriptedReader reader;
        TBitmap bitmap;
        int changes = 0;
        bitmap.SetOnChange([&changes](TObject*) { ++changes; });
        reader.script = [&](ScriptedReader& r) {
            r.Width = 4;
            r.Height = 3;
            r.BitCount = 8;
            r.PaletteBuffer()[0] = 0x10;
            r.PaletteCount = 1;
            r.PrepareBitmap();
            r.Bitmap->ScanLine(0)[0] = 9;
            if (fails) throw EInvalidGraphic("stop");
        };
        if (fails) {
            EXPECT_THROW(reader.ReadFromStream(bitmap, stream, 0), EInvalidGraphic);
        } else {
            reader.ReadFromStream(bitmap, stream, 0);
        }
        // No change reached the handler during the decode, yet the bitmap kept the 4-pixel width
        // PrepareBitmap gave it, even when the decoder threw.
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(bitmap.Width(), 4);
        bitmap.SetTransparent(true);
        EXPECT_EQ(changes, 1);
    }
}

TEST(GraphicReadStream, EveryDecodeStartsWithEmptyResultsAndNoPaletteBuffer) {
    TMemoryStream stream;
    stream.WriteBuffer("\x01\x02\x03\x04", 4);
    ScriptedReader reader;
    // MacBinary checking starts on, yet the second decode's ReadByte still returns the stream's
    // first byte and the position ends at 1, so no header was taken from these four bytes.
    EXPECT_TRUE(reader.CheckMacBinary);
    TBitmap bitmap;
    reader.script = [](ScriptedReader& r) {
        r.Comment = "first";
        r.PhysUnit = 1;
        r.PhysX = 2;
        r.PhysY = 3;
        r.Width = 2;
        r.Height = 2;
        r.BitCount = 8;
        r.PaletteBuffer()[2] = 0xFF;
        r.PaletteCount = 1;
        r.PrepareBitmap();
        r.Skip(0);  // leaves the reader stopped
    };
    stream.SetPosition(0);
    reader.ReadFromStream(bitmap, stream, 0);
    ASSERT_NE(bitmap.Palette(), nullptr);
    EXPECT_EQ(bitmap.Palette()->palPalEntry.size(), 1u);
    // Aborted, set by Skip(0) in the script, stays readable after the decode, like Comment.
    EXPECT_TRUE(reader.Aborted);
    EXPECT_EQ(reader.Comment, "first");  // results stay readable after the decode

    // Every result the first decode set is back at its start value before the next decode's script
    // runs.
    reader.script = [](ScriptedReader& r) {
        EXPECT_EQ(r.Comment, "");
        EXPECT_EQ(r.PaletteCount, 0);
        EXPECT_EQ(r.PhysUnit, 0u);
        EXPECT_EQ(r.PhysX, 0u);
        EXPECT_EQ(r.PhysY, 0u);
        EXPECT_FALSE(r.Aborted);
        EXPECT_FALSE(r.EndOfData);
        EXPECT_EQ(r.ReadByte(), 1);
        // A 24-bit bitmap gets no palette, so the first decode's single palette entry must not
        // come back.
        r.BitCount = 24;
        r.PrepareBitmap();
    };
    stream.SetPosition(0);
    reader.ReadFromStream(bitmap, stream, 0);
    EXPECT_EQ(bitmap.Palette(), nullptr);  // the first decode's palette buffer is gone
    EXPECT_EQ(stream.Position(), 1);
}

TEST(GraphicReadStream, PrepareBitmapGivesTheBitmapTheFormatForTheBitCount) {
    struct Case {
        std::int32_t bitCount;
        TPixelFormat format;
    };
    // Counts outside the listed depths, including 0, 2, 48 and -1, fall back to pf24bit.
    const Case cases[] = {{1, pf1bit},   {4, pf4bit},   {8, pf8bit},   {15, pf15bit},
                          {16, pf16bit}, {24, pf24bit}, {32, pf32bit}, {0, pf24bit},
                          {2, pf24bit},  {48, pf24bit}, {-1, pf24bit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        TBitmap bitmap;
        // The bitmap starts as a transparent 32-bit picture filled with 0xEE, so each check below
        // shows that PrepareBitmap replaced format, size, transparency and pixels.
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(5, 2);
        for (auto& b : bitmap.PixelStore()) b = 0xEE;
        bitmap.SetTransparent(true);
        TMemoryStream stream;
        stream.WriteBuffer("x", 1);
        stream.SetPosition(0);
        ScriptedReader reader;
        reader.script = [&](ScriptedReader& r) {
            r.Width = 5;
            r.Height = 2;
            r.BitCount = c.bitCount;
            r.PrepareBitmap();
        };
        reader.ReadFromStream(bitmap, stream, 0);
        EXPECT_EQ(bitmap.PixelFormat(), c.format);
        EXPECT_EQ(bitmap.Width(), 5);
        EXPECT_EQ(bitmap.Height(), 2);
        EXPECT_FALSE(bitmap.Transparent());
        for (std::uint8_t b : bitmap.PixelStore()) ASSERT_EQ(b, 0);  // the old picture is gone
    }
}

TEST(GraphicReadStream, PrepareBitmapTakesThePaletteFromTheBuffer) {
    struct Case {
        std::int32_t count;
        std::size_t entries;
    };
    // The buffer holds 256 entries; larger counts never read past it.
    const Case cases[] = {{3, 3}, {256, 256}, {300, 256}, {0, 0}, {-4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TBitmap bitmap;
        TMemoryStream stream;
        stream.WriteBuffer("x", 1);
        stream.SetPosition(0);
        ScriptedReader reader;
        reader.script = [&](ScriptedReader& r) {
            std::uint8_t* quads = r.PaletteBuffer();
            // Entry i of the buffer stores blue, green, red and a fourth byte in that order; the
            // expected entries put red first and a zero last, so the fourth byte is not carried
            // over.
            for (int i = 0; i < 256; ++i) {
                quads[i * 4 + 0] = static_cast<std::uint8_t>(i);         // blue
                quads[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);   // green
                quads[i * 4 + 2] = static_cast<std::uint8_t>(i ^ 0x5A);  // red
                quads[i * 4 + 3] = 0x77;
            }
            r.Width = 1;
            r.Height = 1;
            r.BitCount = 8;
            r.PaletteCount = c.count;
            r.PrepareBitmap();
        };
        reader.ReadFromStream(bitmap, stream, 0);
        ASSERT_NE(bitmap.Palette(), nullptr);
        EXPECT_EQ(bitmap.Palette()->palVersion, 0x300);
        std::vector<TPaletteEntry> entries(256);
        // Counts above 256 are held to 256, and zero or negative counts give an empty palette that
        // still exists.
        ASSERT_EQ(
            static_cast<std::size_t>(GetPaletteEntries(bitmap.Palette(), 0, 256, entries.data())),
            c.entries);
        for (std::size_t i = 0; i < c.entries; ++i) {
            const TPaletteEntry expected{static_cast<std::uint8_t>(i ^ 0x5A),
                                         static_cast<std::uint8_t>(255 - i),
                                         static_cast<std::uint8_t>(i), 0};
            ASSERT_EQ(entries[i], expected) << i;
        }
    }
}

TEST(GraphicStreams, ProgressReachesTheBitmapsHandlerWithItsStage) {
    const std::vector<std::pair<TProgressStage, int>> expected = {
        {TProgressStage::psStarting, 0}, {TProgressStage::psRunning, 12},
        {TProgressStage::psRunning, 24}, {TProgressStage::psRunning, 36},
        {TProgressStage::psRunning, 49}, {TProgressStage::psRunning, 99},
        {TProgressStage::psEnding, 100}};
    // Both sides run the same calls. The first phase's four steps report 49 * i / 4 with the
    // fraction dropped, so 12.25, 24.5, 36.75 and 49 become 12, 24, 36 and 49. The one-step second
    // phase then reports 99, before EndProgress reports 100 with psEnding.
    auto run = [](auto& codec) {
        codec.StartProgress();
        codec.BeginProgressPhase(1, 4, 50);  // 49 percent in 4 steps
        for (int i = 1; i <= 4; ++i) codec.StepProgress(i);
        codec.BeginProgressPhase(1, 1, 0);
        codec.StepProgress(1);
        codec.EndProgress();
        EXPECT_FALSE(codec.Aborted);
    };
    // Each report names the bitmap itself as sender, with no redraw request, an empty rectangle
    // and no message.
    auto check = [&](const TBitmap& bitmap, const std::vector<ProgressRecord>& records) {
        ASSERT_EQ(records.size(), expected.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(records[i].sender, &bitmap);
            EXPECT_EQ(records[i].stage, expected[i].first);
            EXPECT_EQ(records[i].percent, expected[i].second);
            EXPECT_FALSE(records[i].redrawNow);
            EXPECT_EQ(records[i].rect.Left, 0);
            EXPECT_EQ(records[i].rect.Top, 0);
            EXPECT_EQ(records[i].rect.Right, 0);
            EXPECT_EQ(records[i].rect.Bottom, 0);
            EXPECT_EQ(records[i].msg, "");
        }
    };
    {
        SCOPED_TRACE("reader");
        TBitmap bitmap;
        std::vector<ProgressRecord> records;
        Listen(bitmap, records);
        TMemoryStream stream;
        stream.WriteBuffer("x", 1);
        stream.SetPosition(0);
        ScriptedReader reader;
        reader.script = run;
        reader.ReadFromStream(bitmap, stream, 0);
        check(bitmap, records);
    }
    {
        SCOPED_TRACE("writer");
        TBitmap bitmap;
        std::vector<ProgressRecord> records;
        Listen(bitmap, records);
        TMemoryStream stream;
        ScriptedWriter writer;
        writer.script = run;
        writer.WriteToStream(bitmap, stream);
        check(bitmap, records);
    }
}

TEST(GraphicStreams, PercentsOutside1To99EndAsHundred) {
    struct Case {
        std::int32_t percent;
        TProgressStage stage;
        int reported;
    };
    const Case cases[] = {
        {0, TProgressStage::psStarting, 0},   {1, TProgressStage::psRunning, 1},
        {99, TProgressStage::psRunning, 99},  {100, TProgressStage::psEnding, 100},
        {150, TProgressStage::psEnding, 100}, {-3, TProgressStage::psEnding, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        TBitmap bitmap;
        std::vector<ProgressRecord> records;
        Listen(bitmap, records);
        ScriptedWriter writer;
        TMemoryStream stream;
        writer.script = [&](ScriptedWriter& w) {
            EXPECT_FALSE(w.Progress(c.percent));  // the handler cannot ask for a stop
        };
        writer.WriteToStream(bitmap, stream);
        // Exactly one record per case shows that WriteToStream adds no report of its own around
        // the script.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].stage, c.stage);
        EXPECT_EQ(records[0].percent, c.reported);
    }
}

TEST(GraphicStreams, ABitmapWithoutAProgressHandlerMakesReportsNoOps) {
    TBitmap bitmap;
    TMemoryStream stream;
    stream.WriteBuffer("x", 1);
    stream.SetPosition(0);
    ScriptedReader reader;
    // Before a decode no bitmap is bound, so Progress reports nothing and returns false.
    EXPECT_FALSE(reader.Progress(50));  // no bitmap bound yet
    reader.script = [](ScriptedReader& r) {
        r.StartProgress();
        r.BeginProgressPhase(1, 2, 0);
        r.StepProgress(1);
        EXPECT_FALSE(r.Progress(50));
        r.EndProgress();
        EXPECT_FALSE(r.Aborted);
        // Reading still works after the no-op reports, and only the one byte consumed moves the
        // stream.
        EXPECT_EQ(r.ReadByte(), 'x');
    };
    reader.ReadFromStream(bitmap, stream, 0);
    EXPECT_EQ(stream.Position(), 1);
}

TEST(GraphicWriteStream, WriteToStreamFlushesOnlyAfterTheEncoderSucceeds) {
    TBitmap bitmap;
    {
        TMemoryStream stream;
        ScriptedWriter writer;
        writer.script = [](ScriptedWriter& w) {
            w.WriteBuffer("abc", 3);
            w.WriteDWord(0x01020304u);
        };
        writer.WriteToStream(bitmap, stream);
        // Small writes are held until the encoder returns, then reach the stream in order;
        // WriteDWord puts the most significant byte first.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 7),
                  std::string("abc\x01\x02\x03\x04", 7));
    }
    {
        TMemoryStream stream;
        ScriptedWriter writer;
        const Bytes big(70'000, 0x42);
        writer.script = [&](ScriptedWriter& w) {
            w.WriteBuffer("head", 4);
            w.WriteBuffer(big.data(), 70'000);  // flushes "head", then goes straight through
            w.WriteBuffer("tail", 4);
            throw EInvalidGraphic("encoder failed");
        };
        EXPECT_THROW_MSG_EQ(writer.WriteToStream(bitmap, stream), EInvalidGraphic,
                            "encoder failed");
        EXPECT_EQ(stream.Size(), 70'004);  // "tail" was still waiting
        // A new encode starts with an empty buffer.
        writer.script = [](ScriptedWriter& w) { w.WriteBuffer("z", 1); };
        // The stream is not rewound, so the new byte follows the 70,004 already written, and the
        // dropped tail does not reappear.
        writer.WriteToStream(bitmap, stream);
        EXPECT_EQ(stream.Size(), 70'005);
        EXPECT_EQ(stream.Memory()[70'004], 'z');
    }
}

TEST(GraphicWriteStream, UnderlyingWriteErrorsLeaveWriteToStream) {
    TBitmap bitmap;
    test::TFailingWriteStream stream(5);
    ScriptedWriter writer;
    // Ten bytes are held back like the small writes above, so they meet the failing stream only at
    // the flush after the script returns, and WriteToStream raises EWriteError from there.
    writer.script = [](ScriptedWriter& w) { w.WriteBuffer("0123456789", 10); };
    EXPECT_THROW_MSG_EQ(writer.WriteToStream(bitmap, stream), EWriteError,
                        "ストリームへの書き込みエラー");
}

}  // namespace
}  // namespace kelvo
