/*
 * Registers the compiled-in icon resource and names the desktop entry after KELVO_APP_ID. It sets
 * the window icon from the theme, with the built-in PNGs at six sizes as the fallback.
 */
#include "app/desktop_identity.h"

#include <QApplication>
#include <QIcon>

// Outside any namespace, as the resource's initialiser must be.
static void InitializeIconResource() {
    Q_INIT_RESOURCE(icons);
}

namespace kelvo {

void InstallDesktopIdentity(QApplication& application) {
    InitializeIconResource();
    application.setDesktopFileName(QStringLiteral(KELVO_APP_ID));
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    application.setWindowIcon(QIcon::fromTheme(QStringLiteral(KELVO_APP_ID), builtIn));
}

}  // namespace kelvo
