#include "platform/graphic.h"

#include "platform/file_stream.h"

namespace kelvo {

void TGraphic::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    Changed();
}

void TGraphic::LoadFromFile(const std::string& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TGraphic::Changed() {
    if (on_change_) on_change_(this);
}

}  // namespace kelvo
