// The drop target with synthesized drag-and-drop events on an offscreen
// window: acceptance, order and point of the names, refusal while disabled,
// and the handler running only after the drop event has returned.
#include "app/file_drop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace kelvo {
namespace {

struct Drop {
    int x = 0, y = 0;
    std::vector<std::string> names;
};

std::unique_ptr<QMimeData> Files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.startsWith("http") ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

bool SendDragEnter(QWidget& window, const QMimeData& data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    return enter.isAccepted();
}

// A drop as the system delivers it: the drag enters the window first.
bool SendDrop(QWidget& window, const QMimeData& data, QPoint at) {
    SendDragEnter(window, data);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

class FileDropTest : public testing::Test {
protected:
    FileDropTest() : drop_(new TFileDrop(&window_)) {
        drop_->OnDropFiles = [this](int X, int Y, const std::vector<std::string>& fnames) {
            drops_.push_back({X, Y, fnames});
        };
        window_.resize(300, 200);
        window_.show();
    }

    QWidget window_;
    TFileDrop* drop_;
    std::vector<Drop> drops_;
};

TEST_F(FileDropTest, DeliversLocalPathsInDropOrderAfterTheDropReturned) {
    drop_->SetEnabled(true);
    EXPECT_TRUE(window_.acceptDrops());
    const auto data =
        Files({"/data/z.bmp", "/data/画像 フォルダ", "/data/a.BMP", "http://example.org/x.bmp"});
    EXPECT_TRUE(SendDragEnter(window_, *data));
    EXPECT_TRUE(SendDrop(window_, *data, QPoint(40, 70)));
    EXPECT_TRUE(drops_.empty());  // not from inside the drop event
    QApplication::processEvents();
    ASSERT_EQ(drops_.size(), 1u);
    EXPECT_EQ(drops_[0].x, 40);
    EXPECT_EQ(drops_[0].y, 70);
    EXPECT_EQ(drops_[0].names,
              (std::vector<std::string>{"/data/z.bmp", "/data/画像 フォルダ", "/data/a.BMP"}));
}

TEST_F(FileDropTest, NamesKeepTheirBytesWhateverTheirEncoding) {
    drop_->SetEnabled(true);
    // As a file manager sends them: "テスト.bmp" in Shift_JIS and in UTF-8, a
    // space, and a file on another host.
    QMimeData data;
    data.setData("text/uri-list",
                 "file:///data/%83e%83X%83g.bmp\r\n"
                 "file:///data/%E3%83%86%E3%82%B9%E3%83%88%20b.BMP\r\n"
                 "file://localhost/data/c.bmp\r\n"
                 "file://server/share/d.bmp\r\n");
    EXPECT_TRUE(SendDrop(window_, data, QPoint(1, 1)));
    QApplication::processEvents();
    ASSERT_EQ(drops_.size(), 1u);
    EXPECT_EQ(drops_[0].names,
              (std::vector<std::string>{"/data/\x83\x65\x83\x58\x83\x67.bmp", "/data/テスト b.BMP",
                                        "/data/c.bmp", "//server/share/d.bmp"}));
}

TEST_F(FileDropTest, EachDropIsItsOwnEvent) {
    drop_->SetEnabled(true);
    const auto first = Files({"/a/1.bmp"});
    const auto second = Files({"/a/2.bmp", "/a/3.bmp"});
    EXPECT_TRUE(SendDrop(window_, *first, QPoint(1, 2)));
    EXPECT_TRUE(SendDrop(window_, *second, QPoint(3, 4)));
    QApplication::processEvents();
    ASSERT_EQ(drops_.size(), 2u);
    EXPECT_EQ(drops_[0].names, std::vector<std::string>{"/a/1.bmp"});
    EXPECT_EQ(drops_[1].names, (std::vector<std::string>{"/a/2.bmp", "/a/3.bmp"}));
}

TEST_F(FileDropTest, DisabledOrWithoutFilesNothingIsAccepted) {
    drop_->SetEnabled(false);
    EXPECT_FALSE(window_.acceptDrops());
    const auto data = Files({"/a/1.bmp"});
    EXPECT_FALSE(SendDragEnter(window_, *data));
    EXPECT_FALSE(SendDrop(window_, *data, QPoint(1, 1)));

    drop_->SetEnabled(true);
    QMimeData text;
    text.setText("/a/1.bmp");
    EXPECT_FALSE(SendDragEnter(window_, text));
    EXPECT_FALSE(SendDrop(window_, *Files({"https://example.org/1.bmp"}), QPoint(1, 1)));
    QApplication::processEvents();
    EXPECT_TRUE(drops_.empty());
}

}  // namespace
}  // namespace kelvo
