// Renders the feedback dialog to PNG files: partnote_screenshots OUTDIR LANGUAGE (English or Deutsch).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTranslator>
#include <cstdio>

#include "feedback/CPartnoteDlg.h"

namespace {

// Shows the widget and runs pending events so it is laid out and painted before grab. The image
// goes to NAME.png in folder; a failed write is reported on stderr and returns false.
bool Save(QWidget& widget, const QDir& folder, const char* name) {
    widget.show();
    QApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (widget.grab().save(path)) return true;
    std::fprintf(stderr, "partnote_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: partnote_screenshots OUTDIR English|Deutsch\n");
        return 2;
    }
    QTranslator translator;
    // Any other language, or a German file that fails to load, leaves the texts in English.
    if (QString::fromUtf8(argv[2]) == QStringLiteral("Deutsch") &&
        translator.load(QLocale(QLocale::German), QStringLiteral("partnote"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")))
        QApplication::installTranslator(&translator);
    const QDir folder(QString::fromUtf8(argv[1]));
    // mkpath(".") creates the output folder and any missing parents.
    if (!folder.mkpath(QStringLiteral("."))) return 1;

    bool ok = true;
    partnote::CPartnoteDlg start;
    ok &= Save(start, folder, "partnote-start");

    partnote::CPartnoteDlg answered;
    // Index 3 is the price reason. The change enables the answer box and Send, which this
    // screenshot shows filled in.
    answered.Reasons()->setCurrentIndex(3);
    answered.Answer()->setPlainText(QStringLiteral("49"));
    answered.ContactMe()->setChecked(true);
    ok &= Save(answered, folder, "partnote-answered");

    // Built here with the texts OnSend uses, since the dialog shows this box only after a failed
    // send.
    QMessageBox notSent(QMessageBox::Information,
                        QCoreApplication::translate("Partnote", "Uninstall Feedback"),
                        QCoreApplication::translate("Partnote", "The feedback was not sent."));
    ok &= Save(notSent, folder, "partnote-not-sent");
    // ok &= keeps going after a failure, so all three files are attempted, and the exit code is 1
    // if any of them failed.
    return ok ? 0 : 1;
}
