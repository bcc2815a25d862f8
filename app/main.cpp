// Kelvo: drop bitmap files on the window and a PNG file appears beside each.
#include <QApplication>
#include <QFile>

#include "app/font_setup.h"
#include "app/form1.h"
#include "app/form2.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The window's close ends the loop itself, after its close query.
    QApplication::setQuitOnLastWindowClosed(false);
    kelvo::InstallFontSubstitutions();

    kelvo::TForm1 form1;
    kelvo::TForm2 form2(&form1);
    form1.Form2 = &form2;
    form1.InitializeFromSettings(
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());

    form1.show();
    return QApplication::exec();
}
