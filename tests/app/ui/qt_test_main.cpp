// Runs the window tests inside one application object set up as the program
// sets up its own, on the offscreen platform unless another is chosen.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/japanese_ui.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    kelvo::InstallJapaneseUi(application);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
