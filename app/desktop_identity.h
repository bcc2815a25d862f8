// How the desktop knows the program: the desktop entry it belongs to (the
// Wayland app id, and the X11 class the task bar groups by) and the window
// icon, from the icon theme with the icon built in as the fallback.
#pragma once

class QApplication;

namespace kelvo {

// Call once after the application object exists, before any window is made.
void InstallDesktopIdentity(QApplication& application);

}  // namespace kelvo
