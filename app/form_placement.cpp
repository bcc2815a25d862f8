#include "app/form_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kelvo {

TFormPlacement PlacementOf(const QWidget& form) {
    const bool maximized = form.windowState() & Qt::WindowMaximized;
    // A shown maximized window reports its restored frame apart.
    const QRect normal = maximized && form.isVisible() && form.normalGeometry().isValid()
                             ? form.normalGeometry()
                             : form.geometry();
    return {maximized, normal.top(), normal.left(), normal.width(), normal.height()};
}

void SaveFormPlacement(const std::string& fileName, std::string_view section, QWidget& form) {
    TIniFile ini(fileName);
    WritePlacement(ini, section, PlacementOf(form));
}

void LoadFormPlacement(const std::string& fileName, std::string_view section, QWidget& form) {
    const TFormPlacement placement = ReadPlacement(TIniFile(fileName), section, PlacementOf(form));
    form.setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
    if (placement.Maximized) form.setWindowState(form.windowState() | Qt::WindowMaximized);
}

void FitFormToScreen(QWidget& form) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    TFormPlacement placement = PlacementOf(form);
    FitToScreen(placement, screen->geometry().width(), screen->geometry().height());
    form.setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
}

}  // namespace kelvo
