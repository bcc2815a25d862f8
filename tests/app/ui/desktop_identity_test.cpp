// The program as the desktop knows it: its desktop entry's id (the Wayland app
// id) and a window icon even where the icon theme has none of ours.
#include "app/desktop_identity.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

namespace kelvo {
namespace {

TEST(DesktopIdentity, NamesTheDesktopEntryAndHasAnIcon) {
    InstallDesktopIdentity(*qApp);
    EXPECT_EQ(QGuiApplication::desktopFileName(), "io.github.kelvo.Kelvo");
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(32, 32).isNull());
    EXPECT_FALSE(icon.pixmap(256, 256).isNull());
}

}  // namespace
}  // namespace kelvo
