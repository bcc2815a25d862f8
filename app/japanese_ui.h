// Everything the user reads in Japanese: the forms' proportional font for every
// window the program makes, pop-up menus and message boxes included, and Qt's
// own texts (the log's context menu) from Qt's Japanese translation when it is
// installed.
#pragma once

class QApplication;

namespace kelvo {

// Call once after the application object exists, before any window is made.
void InstallJapaneseUi(QApplication& application);

}  // namespace kelvo
