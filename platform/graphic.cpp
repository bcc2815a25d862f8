/*
 * Holds the behaviour shared by pictures: changes to transparency reach the OnChange handler
 * through Changed, files are opened as a TFileStream and passed to the subclass's stream methods,
 * and the base Assign always throws EConvertError.
 */
#include "platform/graphic.h"

#include "platform/exceptions.h"
#include "platform/file_stream.h"

namespace kelvo {

void TGraphic::SetTransparent(bool value) {
    // Setting the value it already has returns early, so no change is announced and Modified is
    // left as it was.
    if (value == transparent_) return;
    transparent_ = value;
    Changed();
}

void TGraphic::LoadFromFile(const std::string& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TGraphic::SaveToFile(const std::string& path) {
    TFileStream file(path, fmCreate);
    SaveToStream(file);
}

void TGraphic::Assign(const TGraphic* source) {
    AssignError(source);
}

void TGraphic::AssignError(const TObject* source) const {
    const std::string from = source ? source->ClassName() : std::string("nil");
    throw EConvertError(FormatText(msg::AssignError, {from, ClassName()}));
}

void TGraphic::Changed() {
    modified_ = true;
    if (on_change_) on_change_(this);
}

}  // namespace kelvo
