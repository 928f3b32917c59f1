#include "ui/app/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/app/Prompts.h"

#ifndef KELDRIN_VERSION
#define KELDRIN_VERSION "unknown"
#endif

namespace keldrin::ui {

QString HelpFolder() {
    QStringList candidates;
    if (const QString env = qEnvironmentVariable("KELDRIN_HELP_DIR"); !env.isEmpty()) candidates << env;
    const QString program = QCoreApplication::applicationDirPath();
    candidates << QDir(program).filePath("help") << QDir(program).filePath("../share/keldrin/help");
    for (const QString& folder : candidates)
        if (QFileInfo(folder).isDir()) return QDir(folder).canonicalPath();
    return {};
}

QString HelpPagePath(int contextId, int language) {
    const QString folder = HelpFolder();
    if (folder.isEmpty()) return {};
    const QString page =
        QDir(folder).filePath(QStringLiteral("%1/%2.html").arg(language == 1 ? "de" : "en").arg(contextId));
    return QFileInfo(page).isFile() ? page : QString();
}

std::function<bool(const QUrl&)>& HelpOpener() {
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

bool OpenHelp(int contextId, int language) {
    const QString page = HelpPagePath(contextId, language);
    if (page.isEmpty()) return false;
    if (!HelpOpener()(QUrl::fromLocalFile(page))) ShowHelpWindow(page);
    return true;
}

void ShowHelpWindow(const QString& page) {
    static QPointer<QDialog> window;
    if (!window) {
        window = new QDialog(nullptr, Qt::Window);
        window->setObjectName("helpWindow");
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(Keldrin::tr("Keldrin Help"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(window);
        browser->setObjectName("helpBrowser");
        browser->setOpenExternalLinks(true);
        layout->addWidget(browser);
        window->resize(640, 520);
    }
    window->findChild<QTextBrowser*>("helpBrowser")->setSource(QUrl::fromLocalFile(page));
    window->show();
    window->raise();
    window->activateWindow();
}

QString AboutText() {
    return QStringLiteral("Keldrin ") + KELDRIN_VERSION + "\n\n" +
           Keldrin::tr(
               "Keldrin recovers deleted and lost files from NTFS, FAT, exFAT and Ext2/3/4 "
               "volumes and disk images.");
}

bool OpenOnlineHelp() {
    return HelpOpener()(QUrl(QString::fromLatin1(kOnlineHelpAddress)));
}

bool HandleHelpKey(QKeyEvent* event, int contextId) {
    if (event->key() != Qt::Key_F1) return false;
    OpenHelp(contextId, 0);
    event->accept();
    return true;
}

}  // namespace keldrin::ui
