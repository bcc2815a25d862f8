/*
 * Links QWidget windows to the placement values kept in the settings file. The normal frame is
 * read from and written to TWindowFrame, and the maximized state comes from the window state.
 * Reading, writing and fitting the numbers are left to the core placement helpers.
 */
#include "app/form_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/window_frame.h"

namespace kelvo {

namespace {

void SetNormalFrame(QWidget& form, const TFormPlacement& placement) {
    TWindowFrame::Of(form).SetNormalFrame(
        QRect(placement.Left, placement.Top, placement.Width, placement.Height));
}

}  // namespace

TFormPlacement PlacementOf(QWidget& form) {
    const bool maximized = form.windowState() & Qt::WindowMaximized;
    const QRect frame = TWindowFrame::Of(form).NormalFrame();
    return {maximized, frame.top(), frame.left(), frame.width(), frame.height()};
}

void SaveFormPlacement(const std::string& fileName, std::string_view section, QWidget& form) {
    TIniFile ini(fileName);
    WritePlacement(ini, section, PlacementOf(form));
}

void LoadFormPlacement(const std::string& fileName, std::string_view section, QWidget& form) {
    // The form's current placement goes in beside the section, so a first run can keep the frame
    // set in the constructor.
    const TFormPlacement placement = ReadPlacement(TIniFile(fileName), section, PlacementOf(form));
    SetNormalFrame(form, placement);
    // The normal frame is set first, so un-maximizing returns to the saved frame. Maximized is
    // added without clearing the other state bits.
    if (placement.Maximized) form.setWindowState(form.windowState() | Qt::WindowMaximized);
}

void FitFormToScreen(QWidget& form) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen nothing is fitted.
    if (!screen) return;
    TFormPlacement placement = PlacementOf(form);
    FitToScreen(placement, screen->geometry().width(), screen->geometry().height());
    SetNormalFrame(form, placement);
}

}  // namespace kelvo
