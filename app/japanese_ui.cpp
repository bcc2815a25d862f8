#include "app/japanese_ui.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/font_setup.h"

namespace kelvo {

void InstallJapaneseUi(QApplication& application) {
    InstallFontSubstitutions();
    // Without it pop-ups take the desktop's default font, whose fallback for
    // kana is a monospaced one.
    QApplication::setFont(FormFont());

    // The program speaks Japanese whatever the user's locale.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace kelvo
