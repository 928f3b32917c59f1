// Partnote: asks, once, why Keldrin is being uninstalled and mails the answer to the support desk.
// Started by the uninstaller; ends normally whatever the user or the mail program does.
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "feedback/CPartnoteDlg.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("partnote"));
    QApplication::setDesktopFileName(QStringLiteral("partnote"));
    QTranslator translator;
    // The user's language when we have it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), English otherwise.
    if (translator.load(QLocale::system(), QStringLiteral("partnote"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")))
        QApplication::installTranslator(&translator);
    partnote::CPartnoteDlg dialog;
    dialog.exec();
    return 0;
}
