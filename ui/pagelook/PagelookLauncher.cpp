/*
 * Starts the document viewer as a child process and holds the caller's window under a modal wait
 * dialog while it runs. The viewer reports its window by writing "shown" on standard output. The
 * wait ends when the viewer exits, when the user closes the wait, or when the show timer fires
 * before that report. Clicks on the wait, and activation of the wait or the wizard's window,
 * become "raise" lines on the viewer's standard input through an event filter. After the wait, a
 * viewer that is still running is sent "quit" and is killed once the grace period passes.
 */
#include "ui/pagelook/PagelookLauncher.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/app/Prompts.h"
#include "ui/pagelook/PagelookArgument.h"

namespace keldrin::ui::pagelook {
namespace {

// Any click on the wait, or the wait becoming active (the wizard was clicked), asks the viewer to
// come forward.
class RaiseOnTouch final : public QObject {
  public:
    RaiseOnTouch(QProcess& viewer, QObject* parent) : QObject(parent), viewer_(viewer) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::WindowActivate:
                // Only a running viewer is written to; after it has ended, clicks do nothing.
                if (viewer_.state() == QProcess::Running) viewer_.write("raise\n");
                break;
            default:
                break;
        }
        // The base filter returns false, so the click or activation still reaches its target as
        // usual.
        return QObject::eventFilter(watched, event);
    }

  private:
    QProcess& viewer_;
};

}  // namespace

QString PagelookProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath("keldrin-pagelook");
}

bool RunDocumentViewer(QWidget* parent, const QString& program, const QString& path, const QString& name,
                       const ViewerLimits& limits) {
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) return false;
    QProcess viewer;
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer.start(program, {JoinArgument(path, name)});
    // A program that has not started within five seconds counts as unstarted.
    if (!viewer.waitForStarted(5000)) return false;

    QDialog wait(parent);
    wait.setObjectName("pagelookWait");
    wait.setWindowTitle(WindowTitle(name));
    auto* layout = new QVBoxLayout(&wait);
    auto* label =
        new QLabel(Keldrin::tr("The document is shown in its own window. Close it to go on."), &wait);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* raise = new RaiseOnTouch(viewer, &wait);
    wait.installEventFilter(raise);
    // A click on the wizard's window, which the wait blocks, may reach it only as its activation.
    if (parent) parent->window()->installEventFilter(raise);

    bool shown = false;
    QObject::connect(&viewer, &QProcess::readyReadStandardOutput, &wait, [&] {
        if (!viewer.readAllStandardOutput().contains("shown")) return;
        shown = true;
        wait.setProperty("viewerShown", true);
    });
    QObject::connect(&viewer, &QProcess::finished, &wait, [&] { wait.accept(); });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &wait, [&] {
        // Once the viewer has reported its window, the timer does nothing, so a shown viewer may
        // stay open past showMs.
        if (!shown) wait.reject();
    });
    giveUp.start(limits.showMs);
    // The viewer may have ended before the wait began.
    if (viewer.state() != QProcess::NotRunning) wait.exec();
    if (viewer.state() != QProcess::NotRunning) viewer.write("quit\n");
    if (viewer.state() != QProcess::NotRunning && !viewer.waitForFinished(limits.graceMs)) {
        viewer.kill();
        viewer.waitForFinished(2000);
    }
    // Output the slot has not yet read when the viewer ends is searched here as well.
    shown = shown || viewer.readAllStandardOutput().contains("shown");
    return shown;
}

}  // namespace keldrin::ui::pagelook
