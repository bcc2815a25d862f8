// Files dropped on a window by the shell (WM_DROPFILES): the drop point in the
// window's client coordinates and the full names in the shell's order, as
// UTF-8, whatever their length or characters.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace kelvo {

struct TDroppedFiles {
    POINT Point{};
    std::vector<std::string> Names;
};

// Reads the drop and releases it (DragFinish) before returning, so that the
// program the files came from is not held by what is done with them.
TDroppedFiles TakeDroppedFiles(HDROP drop);

}  // namespace kelvo
