// The main window over a settings file in a temporary folder: its make-up,
// the options it loads and saves through the dialog, its placement, the two
// ways out, and a drop run through the real message boxes.
#include "app/form1.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/batch_status_area.h"
#include "app/file_drop.h"
#include "app/form2.h"
#include "app/message_boxes.h"
#include "app/radio_group.h"
#include "tests/app/ui/modal_answer.h"
#include "tests/support/bmp_files.h"
#include "tests/support/png_oracle.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// The log's starting text, which the tests compare with the first log line after a batch, or with
// the whole log where nothing may have been converted.
const QString kFirstLine =
    "bmpファイルをドロップすると、同一ディレクトリにpngファイルを書き出します。上書き確認はしませ"
    "ん";

// Reads in binary mode so line endings come back exactly as written, which lets tests compare a
// whole settings file byte for byte; a file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives a null QString when ItemIndex is negative, which is how the tests expect a group with
// nothing checked to show.
QString Selected(const TRadioGroup& group) {
    const int index = group.ItemIndex();
    return index < 0 ? QString() : group.Item(index)->text();
}

// A main window and its options dialog whose executable "lives" in a temporary folder.
class Form1Test : public testing::Test {
protected:
    // Wires the dialog into the main window before any test calls InitializeFromSettings, and
    // names the executable so the expected settings file sits beside it: "kelvo" gives
    // "kelvo.ini".
    Form1Test() {
        form1_.Form2 = &form2_;
        exe_ = dir_.File("kelvo");
        ini_ = dir_.File("kelvo.ini");
    }
    // Truncates and writes the exact text, so each test starts from a known file and can compare
    // it unchanged afterwards.
    void WriteIni(const std::string& text) { std::ofstream(ini_, std::ios::binary) << text; }

    // Members are built in declaration order: dir_ before config_, which uses its path, and form1_
    // before form2_, which is given &form1_; in reverse order on teardown, so dir_ outlives every
    // other member.
    test::TempDir dir_;
    // An installed copy's settings stay inside the test's folder.
    test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.File("config").c_str()};
    std::string exe_;
    std::string ini_;
    TForm1 form1_;
    TForm2 form2_{&form1_};
};

TEST_F(Form1Test, MainWindowAsDesigned) {
    EXPECT_EQ(form1_.windowTitle(), "Kelvo");
    EXPECT_EQ(form1_.geometry(), QRect(202, 114, 561, 363));
    EXPECT_EQ(form1_.font().family(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(form1_.font().pixelSize(), 12);
    EXPECT_TRUE(form1_.Memo1->isReadOnly());
    EXPECT_EQ(form1_.centralWidget(), form1_.Memo1);
    EXPECT_EQ(form1_.Memo1->toPlainText(), kFirstLine);
    EXPECT_TRUE(form1_.FileDrop1->Enabled());
    EXPECT_TRUE(form1_.acceptDrops());
    const auto menus = form1_.MainMenu1->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "ファイル(&F)");
    EXPECT_EQ(menus[1]->text(), "ツール(&T)");
    EXPECT_EQ(form1_.Exit1->text(), "終了(&Q)");
    EXPECT_EQ(form1_.O1->text(), "オプション(&O)...");
    EXPECT_EQ(form1_.Open1->text(), "開く(&O)...");
    EXPECT_EQ(form1_.Open1->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(form1_.Exit1->shortcut(), QKeySequence("Ctrl+Q"));
    // The status area shows only while a batch runs.
    EXPECT_FALSE(form1_.BatchStatus->isVisibleTo(&form1_));
}

// 中止 during a batch: the file being written stops and keeps its old PNG, no
// other starts, the log says what was not converted, and the area goes away.
TEST_F(Form1Test, StopDuringABatchKeepsOldPngsAndSaysWhatWasLeft) {
    // A 1500 by 1500 picture keeps the first write busy long enough for the stop, sent 50 ms in,
    // to land while it is still being written; the "old" text in big.png then shows that the
    // stopped write replaced nothing.
    form1_.InitializeFromSettings(exe_);
    form1_.show();
    test::WriteBmpFile(dir_.File("big.bmp"), test::MakeTestPicture(1500, 1500, 1, false), false);
    test::WriteBmpFile(dir_.File("small.bmp"), test::MakeTestPicture(4, 4, 2, false), false);
    std::ofstream(dir_.File("big.png")) << "old";
    bool stopShown = false;
    // The handler for the second box is registered before the first box's default button is
    // clicked, so it is ready when the worker-count question follows at once.
    test::AnswerNextModal([&](QWidget* first) {
        test::AnswerNextModal([&](QWidget* second) {
            static_cast<QMessageBox*>(second)->escapeButton()->click();  // one worker
            // Fires while the batch runs: it records whether the stop button is shown, sends
            // Escape to the log, then clicks the stop button.
            QTimer::singleShot(50, [&] {
                stopShown = form1_.BatchStatus->isVisible() &&
                            form1_.BatchStatus->StopButton->text() == "中止";
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(form1_.Memo1, &escape);
                form1_.BatchStatus->StopButton->click();
            });
        });
        static_cast<QMessageBox*>(first)->defaultButton()->click();
    });
    // The drop returns only after the batch has ended, so every check below sees the final state.
    form1_.FileDrop1DropFiles(0, 0, {dir_.File("big.bmp"), dir_.File("small.bmp")});
    EXPECT_TRUE(stopShown);
    const QStringList lines = form1_.Memo1->toPlainText().split('\n');
    // Four lines: the starting text, one start line (only big.bmp began), the finish line and the
    // counts; the file stopped mid-write counts as unconverted, not failed.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[2].startsWith("変換終了しました"));
    EXPECT_EQ(lines[3], "成功 0件、失敗 0件、未変換 2件");
    EXPECT_EQ(ReadText(dir_.File("big.png")), "old");
    EXPECT_FALSE(fs::exists(dir_.File("small.png")));
    EXPECT_FALSE(form1_.BatchStatus->isVisible());
    // The stop request is cleared once the batch is over, so it cannot carry into the next one.
    EXPECT_FALSE(form1_.StopRequested());
}

// ファイル → 開く: the chosen bitmaps go the way of a drop.
TEST_F(Form1Test, FilesChosenToOpenAreConvertedAsIfDropped) {
    // Options come from settings first; the upper-case ".BMP" extension is still taken as a
    // bitmap.
    form1_.InitializeFromSettings(exe_);
    test::WriteBmpFile(dir_.File("c.BMP"), test::MakeTestPicture(3, 3, 1, false), false);
    test::AnswerNextModal([&](QWidget* modal) {
        auto* dialog = static_cast<QFileDialog*>(modal);
        // Points the dialog at the temporary folder, so a bare name in the name field resolves
        // there.
        dialog->setDirectory(QString::fromStdString(dir_.Path().string()));
        // selectFile leaves the name field as it is once the field has the
        // focus, which the shown dialog gives it sooner or later: the name is
        // typed into the field instead, as a user would.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("c.BMP"));
        static_cast<QDialog*>(dialog)->accept();
    });
    // Triggering the action opens the modal file dialog answered above; the accepted file then
    // runs as a one-file batch.
    form1_.Open1->trigger();
    EXPECT_TRUE(form1_.Memo1->toPlainText().contains(
        QString::fromStdString("変換開始#1/1 : " + dir_.File("c.BMP"))));
    // Decoding without an exception shows the output is a readable PNG, named with a lower-case
    // ".png".
    EXPECT_NO_THROW(test::DecodePngFile(dir_.File("c.png")));
}

// With no settings file, the name is still the executable's path with ".ini" added.
TEST_F(Form1Test, SettingsFileIsBesideTheExecutable) {
    form1_.InitializeFromSettings(exe_);
    EXPECT_EQ(form1_.IniFileName, ini_);
    EXPECT_FALSE(fs::exists(ini_));  // reading creates nothing
}

TEST_F(Form1Test, StoredOptionsShowInTheDialog) {
    struct Case {
        const char* stored;  // section "option", or nullptr for no file
        QString filter, level, interlace;
        bool adjust;
    };
    const QString just = "Just (遅いが高圧縮率)";
    // Worked cases: with no file the defaults are Just, 圧縮率優先, なし and checked; "Filter=9" shows
    // Paeth, the last of six items, as SetItemIndex also clamps past the end; "0x1" and "$0" read
    // as hexadecimal, giving None and 速度優先; "Sub" and "1.0" are not integers and leave the
    // defaults; any nonzero AdjustTimeStamp checks the box; negative values select nothing.
    const Case cases[] = {
        {nullptr, just, "圧縮率優先", "なし", true},
        {"CompressLevel=7\n", just, "圧縮率優先", "なし", true},
        {"Filter=9\n", "Paeth", "圧縮率優先", "なし", true},
        {"InterlaceType=3\n", just, "圧縮率優先", "Adam7", true},
        {"Filter=0x1\nCompressLevel=$0\n", "None (早いが低圧縮率)", "速度優先", "なし", true},
        {"Filter=Sub\nCompressLevel=1.0\n", just, "圧縮率優先", "なし", true},
        {"AdjustTimeStamp=2\n", just, "圧縮率優先", "なし", true},
        {"AdjustTimeStamp=0\n", just, "圧縮率優先", "なし", false},
        {"Filter=-4\nInterlaceType=-1\n", QString(), "圧縮率優先", QString(), true},
    };
    // The file is removed first so no earlier case's file carries over; the same window is
    // initialized again each time, which also shows that a new read replaces earlier choices.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no file)");
        fs::remove(ini_);
        if (c.stored) WriteIni(std::string("[option]\n") + c.stored);
        form1_.InitializeFromSettings(exe_);
        EXPECT_EQ(Selected(*form2_.RadioGroupFilter), c.filter);
        EXPECT_EQ(Selected(*form2_.RadioGroupCompressLevel), c.level);
        EXPECT_EQ(Selected(*form2_.RadioGroupInterlace), c.interlace);
        EXPECT_EQ(form2_.CheckBoxAdjustTimeStamp->isChecked(), c.adjust);
    }
}

// OK writes every option in a fixed order: the defaults Filter=0, CompressLevel=2,
// AdjustTimeStamp=1, plus InterlaceType=1 from clicking Adam7.
TEST_F(Form1Test, OkSavesTheOptionsInTheirOrder) {
    form1_.InitializeFromSettings(exe_);
    test::AnswerNextModal([this](QWidget*) {
        form2_.RadioGroupInterlace->Item(1)->click();
        form2_.BitBtn1->click();
    });
    form1_.O1Click();
    EXPECT_EQ(ReadText(ini_),
              "[option]\nFilter=0\nCompressLevel=2\nAdjustTimeStamp=1\nInterlaceType=1\n");

    // The next start shows Adam7.
    TForm1 next;
    TForm2 nextDialog(&next);
    next.Form2 = &nextDialog;
    next.InitializeFromSettings(exe_);
    EXPECT_EQ(Selected(*nextDialog.RadioGroupInterlace), "Adam7");
}

// Filter=2 is Sub; Paeth is clicked, then Escape cancels, so the file stays byte for byte as
// written.
TEST_F(Form1Test, CancelStoresNothingButTheNextDropUsesTheChoice) {
    WriteIni("[option]\nFilter=2\n");
    form1_.InitializeFromSettings(exe_);
    test::AnswerNextModal([this](QWidget* modal) {
        form2_.RadioGroupFilter->Item(5)->click();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &escape);
    });
    form1_.O1Click();
    EXPECT_EQ(ReadText(ini_), "[option]\nFilter=2\n");
    EXPECT_EQ(Selected(*form2_.RadioGroupFilter), "Paeth");

    // A drop now converts with Paeth: every row of the PNG carries filter type 4.
    test::WriteBmpFile(dir_.File("a.bmp"), test::MakeTestPicture(6, 3, 1, false), false);
    form1_.FileDrop1DropFiles(0, 0, {dir_.File("a.bmp")});
    std::vector<std::uint8_t> idat;
    for (const auto& chunk : test::ReadPngChunks(test::ReadWholeFile(dir_.File("a.png"))))
        if (chunk.type == "IDAT") idat.insert(idat.end(), chunk.data.begin(), chunk.data.end());
    // Three rows, each one filter-type byte plus 6 pixels of 3 bytes: 19 bytes a row, 57 in all,
    // for an uninterlaced 24-bit image.
    std::vector<std::uint8_t> rows(3 * (1 + 6 * 3));
    uLongf size = rows.size();
    // The IDAT chunks were joined first because one zlib stream may be split across several of
    // them.
    ASSERT_EQ(uncompress(rows.data(), &size, idat.data(), idat.size()), Z_OK);
    for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(rows[row * (1 + 6 * 3)], 4) << row;

    // Reopening shows the stored filter again.
    test::AnswerNextModal([this](QWidget*) { form2_.BitBtn2->click(); });
    form1_.O1Click();
    EXPECT_EQ(Selected(*form2_.RadioGroupFilter), "Sub");
}

// With no settings file the design placement holds, and the close writes only the desktop section
// because no options were ever confirmed.
TEST_F(Form1Test, FirstStartUsesTheDesignPlacementAndCloseWritesIt) {
    form1_.InitializeFromSettings(exe_);
    EXPECT_EQ(form1_.geometry(), QRect(202, 114, 561, 363));
    form1_.show();
    // Closing the window ends the application's loop.
    QTimer::singleShot(0, [this] { form1_.close(); });
    // exec returns 0, showing the close ended the loop normally.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form1_.isVisible());
    EXPECT_EQ(ReadText(ini_), "[desktop]\nMaximized=0\nTop=114\nLeft=202\nWidth=561\nHeight=363\n");
}

TEST_F(Form1Test, StoredPlacementIsAppliedAndFittedOntoTheScreen) {
    // Left is set to the screen width, so the whole window lies past the right edge; on a
    // 1920-wide screen the fit gives x = 1520, and Top=-30 becomes 0.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    WriteIni("[desktop]\nTop=-30\nLeft=" + std::to_string(screen.width()) +
             "\nWidth=400\nHeight=300\n");
    form1_.InitializeFromSettings(exe_);
    EXPECT_EQ(form1_.geometry(), QRect(screen.width() - 400, 0, 400, 300));

    // With Maximized=1 the window opens maximized, and the stored rectangle becomes its normal
    // placement, seen after showNormal.
    WriteIni("[desktop]\nMaximized=1\nTop=10\nLeft=20\nWidth=300\nHeight=200\n");
    TForm1 maximized;
    TForm2 dialog(&maximized);
    maximized.Form2 = &dialog;
    maximized.InitializeFromSettings(exe_);
    EXPECT_TRUE(maximized.windowState() & Qt::WindowMaximized);
    maximized.show();
    maximized.showNormal();
    EXPECT_EQ(maximized.geometry(), QRect(20, 10, 300, 200));
}

// Quitting through the menu ends the loop without writing, so no settings file appears.
TEST_F(Form1Test, QuitFromTheMenuSavesNoPlacement) {
    form1_.InitializeFromSettings(exe_);
    form1_.show();
    QTimer::singleShot(0, [this] { form1_.Exit1->trigger(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(fs::exists(ini_));
}

// The settings path falls back to XDG_CONFIG_HOME/kelvo/kelvo.ini when the executable's folder
// cannot be written.
TEST_F(Form1Test, InstalledCopyKeepsItsSettingsInTheConfigurationFolder) {
    // A folder the user cannot write, as /usr/bin: here one that does not exist.
    const std::string installed = dir_.File("usr-bin/kelvo");
    const std::string ini = dir_.File("config/kelvo/kelvo.ini");
    form1_.InitializeFromSettings(installed);
    EXPECT_EQ(form1_.IniFileName, ini);
    EXPECT_FALSE(fs::exists(dir_.File("config")));  // reading creates nothing

    test::AnswerNextModal([this](QWidget*) {
        form2_.RadioGroupFilter->Item(3)->click();
        form2_.BitBtn1->click();
    });
    // OK creates the folder and writes the options; the later close appends the desktop section
    // after them, and Filter=3 reads back as "Up".
    form1_.O1Click();
    form1_.show();
    EXPECT_TRUE(form1_.close());
    EXPECT_EQ(ReadText(ini),
              "[option]\nFilter=3\nCompressLevel=2\nAdjustTimeStamp=1\nInterlaceType=0\n"
              "[desktop]\nMaximized=0\nTop=114\nLeft=202\nWidth=561\nHeight=363\n");

    TForm1 next;
    TForm2 nextDialog(&next);
    next.Form2 = &nextDialog;
    next.InitializeFromSettings(installed);
    EXPECT_EQ(Selected(*nextDialog.RadioGroupFilter), "Up");
}

TEST_F(Form1Test, CloseThatCannotSaveShowsTheErrorAndStaysOpen) {
    // Neither the executable's folder nor the configuration folder can be written:
    // a file stands where the configuration folder should be.
    std::ofstream(dir_.File("config")) << "not a folder";
    // An executable under a folder that does not exist sends the settings to the configuration
    // folder, and the plain file named "config" blocks that too.
    form1_.InitializeFromSettings(dir_.File("missing/kelvo"));
    form1_.show();
    QString shown;
    test::AnswerNextModal([&](QWidget* modal) {
        shown = static_cast<QMessageBox*>(modal)->text();
        static_cast<QMessageBox*>(modal)->defaultButton()->click();
    });
    // close() returns false: the save failed, the error box was answered, and the window stays
    // open.
    EXPECT_FALSE(form1_.close());
    EXPECT_EQ(shown.toStdString(), dir_.File("config/kelvo/kelvo.ini") + " に書き込めません");
    EXPECT_TRUE(form1_.isVisible());
}

TEST_F(Form1Test, ASettingsFileThatIsAFolderIsReportedOnceThenTheWindowCloses) {
    fs::create_directory(ini_);
    form1_.InitializeFromSettings(exe_);
    form1_.show();
    // Answers every error box; a second one would leave the window open for good.
    QStringList shown;
    // Every 10 ms this answers whatever message box is modal; a second box ends the loop with 2,
    // so the test fails instead of hanging.
    auto* answerer = new QTimer(&form1_);
    QObject::connect(answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown << box->text();
        box->defaultButton()->click();
        if (shown.size() > 1) QCoreApplication::exit(2);
    });
    answerer->start(10);

    // The first close reports the failure and is refused; the second, posted into the loop, closes
    // without another box, so the error shows once.
    EXPECT_FALSE(form1_.close());
    EXPECT_TRUE(form1_.isVisible());
    QTimer::singleShot(0, [this] { form1_.close(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form1_.isVisible());
    EXPECT_EQ(shown.join(u'\n').toStdString(), ini_ + " に書き込めません");
    // The folder in the settings file's place is left as it was.
    EXPECT_TRUE(fs::is_directory(ini_));
}

// Two files with different extension cases make a two-file batch.
TEST_F(Form1Test, DropRunsABatchThroughTheMessageBoxes) {
    form1_.InitializeFromSettings(exe_);
    test::WriteBmpFile(dir_.File("1.bmp"), test::MakeTestPicture(5, 5, 1, false), false);
    test::WriteBmpFile(dir_.File("2.BMP"), test::MakeTestPicture(5, 5, 2, false), false);
    QStringList asked;
    // Yes to going on (the default button), then Escape: No to two at a time.
    test::AnswerNextModal([&](QWidget* modal) {
        auto* box = static_cast<QMessageBox*>(modal);
        asked << box->windowTitle() + ":" + box->text();
        test::AnswerNextModal([&](QWidget* second) {
            auto* box2 = static_cast<QMessageBox*>(second);
            asked << box2->windowTitle() + ":" + box2->text();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box2, &escape);
        });
        box->defaultButton()->click();
    });
    form1_.FileDrop1DropFiles(0, 0, {dir_.File("1.bmp"), dir_.File("2.BMP")});
    EXPECT_EQ(asked,
              (QStringList{"確認:2個のBMPファイルが指定されました、続行しますか？",
                           "確認:同時に2枚ずつ画像を変換しますか？(マルチプロセッサ環境で推奨)"}));
    const QStringList lines = form1_.Memo1->toPlainText().split('\n');
    // Five lines: the starting text, a start line per file in drop order, the finish line with the
    // elapsed time, and the counts.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], kFirstLine);
    EXPECT_EQ(lines[1].toStdString(),
              "変換開始#1/2 : " + dir_.File("1.bmp") + " -> " + dir_.File("1.png"));
    EXPECT_EQ(lines[2].toStdString(),
              "変換開始#2/2 : " + dir_.File("2.BMP") + " -> " + dir_.File("2.png"));
    EXPECT_TRUE(lines[3].startsWith("変換終了しました 所要時間:")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "成功 2件、失敗 0件");
    // No override cursor remains after the batch, and the status area is hidden again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form1_.BatchStatus->isVisibleTo(&form1_));
}

TEST_F(Form1Test, FilesFromTheCommandLineRunOneBatchOnceTheWindowShows) {
    form1_.InitializeFromSettings(exe_);
    test::WriteBmpFile(dir_.File("a.bmp"), test::MakeTestPicture(4, 3, 1, false), false);
    test::WriteBmpFile(dir_.File("写真 b.BMP"), test::MakeTestPicture(3, 4, 2, false), false);
    // notes.txt is not a bitmap and is dropped from the list, so the question counts 2 files.
    form1_.DropFilesWhenShown(
        {dir_.File("a.bmp"), dir_.File("notes.txt"), dir_.File("写真 b.BMP")});
    // Nothing runs while the window is hidden, even with events processed.
    QApplication::processEvents();
    EXPECT_EQ(form1_.Memo1->toPlainText(), kFirstLine);  // not before the window shows

    QStringList asked;
    const auto answerYes = [&](QWidget* modal) {
        auto* box = static_cast<QMessageBox*>(modal);
        asked << box->text();
        box->defaultButton()->click();
    };
    // Both questions get Yes, so two files convert at a time.
    test::AnswerNextModal([&](QWidget* first) {
        test::AnswerNextModal(answerYes);
        answerYes(first);
    });
    form1_.show();
    // The batch starts from the event loop after show, so the test waits up to 1000 rounds of at
    // most 10 ms each for the finish line.
    for (int round = 0; round < 1000 && !form1_.Memo1->toPlainText().contains("変換終了"); ++round)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(asked,
              (QStringList{"2個のBMPファイルが指定されました、続行しますか？",
                           "同時に2枚ずつ画像を変換しますか？(マルチプロセッサ環境で推奨)"}));
    const QStringList lines = form1_.Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1].toStdString(),
              "変換開始#1/2 : " + dir_.File("a.bmp") + " -> " + dir_.File("a.png"));
    EXPECT_EQ(lines[2].toStdString(),
              "変換開始#2/2 : " + dir_.File("写真 b.BMP") + " -> " + dir_.File("写真 b.png"));
    EXPECT_TRUE(lines[3].startsWith("変換終了しました 所要時間:"));
    EXPECT_TRUE(fs::exists(dir_.File("a.png")) && fs::exists(dir_.File("写真 b.png")));

    // Showing the window again runs nothing more.
    form1_.hide();
    form1_.show();
    QApplication::processEvents();
    EXPECT_EQ(form1_.Memo1->toPlainText().split('\n').size(), 5);
}

TEST_F(Form1Test, DroppedFileWithAShiftJisNameConverts) {
    form1_.InitializeFromSettings(exe_);
    form1_.show();
    // "テスト.bmp" as a Windows archive names it: bytes that are not UTF-8.
    const std::string name = "\x83\x65\x83\x58\x83\x67";
    test::WriteBmpFile(dir_.File(name + ".bmp"), test::MakeTestPicture(6, 4, 5, false), false);
    QMimeData data;
    // The path is percent-encoded with "/" left as it is, so the file URL carries the raw bytes
    // unchanged.
    data.setData(
        "text/uri-list",
        "file://" + QByteArray::fromStdString(dir_.File(name)).toPercentEncoding("/") + ".bmp\r\n");
    // Real drag-enter and drop events go to the window, so the drop takes the same path a mouse
    // drop would.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form1_, &enter);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form1_, &drop);
    EXPECT_TRUE(drop.isAccepted());
    for (int round = 0; round < 1000 && !form1_.Memo1->toPlainText().contains("変換終了"); ++round)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(form1_.Memo1->toPlainText().contains("変換失敗"))
        << form1_.Memo1->toPlainText().toStdString();
    // A non-empty chunk list starting with IHDR shows the PNG was written under the same byte
    // name.
    const auto chunks = test::ReadPngChunks(test::ReadWholeFile(dir_.File(name + ".png")));
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front().type, "IHDR");
}

// A close during a batch saves the placement then; the window stays in sight,
// finishing, and the program ends once the batch has.
TEST_F(Form1Test, CloseDuringABatchSavesThenAndTheLoopEndsAfterTheBatch) {
    form1_.InitializeFromSettings(exe_);
    form1_.show();
    // The first file keeps the only worker busy, so the batch waits and
    // handles window events, the close among them.
    test::WriteBmpFile(dir_.File("big.bmp"), test::MakeTestPicture(900, 900, 1, false), false);
    test::WriteBmpFile(dir_.File("small.bmp"), test::MakeTestPicture(4, 4, 2, false), false);
    test::AnswerNextModal([&](QWidget* first) {
        test::AnswerNextModal([&](QWidget* second) {
            static_cast<QMessageBox*>(second)->escapeButton()->click();  // one worker
            // The close is posted from the worker-count handler, so it is handled while the batch
            // waits.
            QTimer::singleShot(0, [this] { form1_.close(); });
        });
        static_cast<QMessageBox*>(first)->defaultButton()->click();
    });
    bool savedAndFinishing = false;
    bool batchEnded = false;
    // The drop runs inside the loop, so the close ends the loop only after this lambda, and with
    // it the batch, has returned.
    QTimer::singleShot(0, [&] {
        form1_.FileDrop1DropFiles(0, 0, {dir_.File("big.bmp"), dir_.File("small.bmp")});
        // The window stayed, said it was finishing and took no more drops.
        savedAndFinishing = fs::exists(ini_) && form1_.isVisible() && form1_.Finishing() &&
                            form1_.windowTitle().contains("終了") && !form1_.FileDrop1->Enabled();
        batchEnded = true;
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(batchEnded);
    EXPECT_TRUE(savedAndFinishing);
    EXPECT_TRUE(fs::exists(dir_.File("big.png")) && fs::exists(dir_.File("small.png")));
    EXPECT_TRUE(form1_.Memo1->toPlainText().contains("変換終了しました"));
    // Only the desktop section is written, since the options were never confirmed.
    EXPECT_EQ(ReadText(ini_), "[desktop]\nMaximized=0\nTop=114\nLeft=202\nWidth=561\nHeight=363\n");
}

TEST_F(Form1Test, DropWithoutBitmapsWarns) {
    form1_.InitializeFromSettings(exe_);
    QString warned;
    test::AnswerNextModal([&](QWidget* modal) {
        auto* box = static_cast<QMessageBox*>(modal);
        warned = box->windowTitle() + ":" + box->text();
        box->defaultButton()->click();
    });
    // Only a non-bitmap name is given, so the warning comes before anything else; the file need
    // not exist.
    form1_.FileDrop1DropFiles(0, 0, {dir_.File("a.png")});
    EXPECT_EQ(warned, "警告:BMPファイルが指定されていません");
    EXPECT_EQ(form1_.Memo1->toPlainText(), kFirstLine);
}

// The confirmation box's escape button is No, so clicking it and pressing Escape both answer No
// elsewhere in these tests.
TEST(MessageBoxes, ButtonsTitlesDefaultsAndEscape) {
    const auto warning = MakeWarningBox("w");
    EXPECT_EQ(warning->windowTitle(), "警告");
    ASSERT_EQ(warning->buttons().size(), 1);
    EXPECT_EQ(warning->buttons()[0]->text(), "OK");

    const auto question = MakeConfirmationBox("q");
    EXPECT_EQ(question->windowTitle(), "確認");
    ASSERT_EQ(question->buttons().size(), 2);
    EXPECT_EQ(question->defaultButton()->text(), "はい(&Y)");
    EXPECT_EQ(question->escapeButton()->property("text").toString(), "いいえ(&N)");
}

}  // namespace
}  // namespace kelvo
