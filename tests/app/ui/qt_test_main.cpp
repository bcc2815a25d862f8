// Runs the window tests inside one application object, on the offscreen
// platform unless another is chosen.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/font_setup.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    kelvo::InstallFontSubstitutions();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
