#include "feedback/CMailSender.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <cerrno>
#include <vector>

extern char** environ;

namespace partnote {

namespace {

// xdg-email's status when it found no mail program to hand the message to.
constexpr int kXdgToolMissing = 3;

// Disables the owner for the time of the hand-over and gives it back however the hand-over ends.
class DisabledWhile {
  public:
    explicit DisabledWhile(QWidget* owner) : owner_(owner) {
        if (owner_) owner_->setEnabled(false);
    }
    ~DisabledWhile() {
        if (!owner_) return;
        owner_->setEnabled(true);
        owner_->activateWindow();
    }
    DisabledWhile(const DisabledWhile&) = delete;
    DisabledWhile& operator=(const DisabledWhile&) = delete;

  private:
    QWidget* owner_;
};

}  // namespace

bool CMailSender::Send(QWidget* owner, const QString& address, const QString& subject,
                       const QString& body) const {
    if (address.isEmpty()) return false;
    DisabledWhile disabled(owner);
    switch (RunXdgEmail(address, subject, body)) {
        case Outcome::Sent:
            return true;
        case Outcome::Failed:
            return false;
        case Outcome::NoMailer:
            return OpenMailtoLink(address, subject, body);
    }
    return false;
}

CMailSender::Outcome CMailSender::RunXdgEmail(const QString& address, const QString& subject,
                                              const QString& body) const {
    // The body goes whole as one argument: no shell, no length limit of ours.
    const std::vector<QByteArray> args{"xdg-email", "--subject",   subject.toUtf8(),
                                       "--body",    body.toUtf8(), address.toUtf8()};
    std::vector<char*> argv;
    for (const QByteArray& arg : args) argv.push_back(const_cast<char*>(arg.constData()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp rather than QProcess: a mail program still running when we end must be left running,
    // and QProcess would kill it.
    if (posix_spawnp(&pid, "xdg-email", nullptr, nullptr, argv.data(), environ) != 0)
        return Outcome::NoMailer;

    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Outcome::Sent;
            if (WIFEXITED(status) && WEXITSTATUS(status) == kXdgToolMissing) return Outcome::NoMailer;
            return Outcome::Failed;
        }
        if (ended < 0 && errno != EINTR) return Outcome::Failed;
        if (waited.elapsed() >= composeWaitMs_) return Outcome::Sent;  // the compose window is up
        QEventLoop loop;
        loop.processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(20);
    }
}

bool CMailSender::OpenMailtoLink(const QString& address, const QString& subject, const QString& body) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    // Every reserved character encoded (spaces as %20, line feeds as %0A, "&" in the answer as %26).
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)) +
                     QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body)),
                 QUrl::StrictMode);
    return QDesktopServices::openUrl(url);
}

}  // namespace partnote
