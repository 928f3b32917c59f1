#include "ui/pagelook/PagelookApp.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTranslator>
#include <atomic>
#include <cstdio>
#include <memory>

#include "ui/app/Startup.h"
#include "ui/pagelook/CPagelookWindow.h"
#include "ui/pagelook/PagelookArgument.h"

namespace keldrin::ui::pagelook {
namespace {

// Termination signals end the viewer as closing its window does, so its private folder goes too:
// the handler only writes a byte that the event loop reads.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int RunPagelook(QApplication& app) {
    QTranslator translator;
    InstallTranslation(app, translator);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: keldrin-pagelook TEMPPATH|NAME\n", stderr);
        return 2;
    }
    const PagelookArgument argument = SplitArgument(arguments[1]);
    if (argument.path.isEmpty()) {
        std::fputs("keldrin-pagelook: no file given\n", stderr);
        return 2;
    }
    std::unique_ptr<QSocketNotifier> stopRequests;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        stopRequests = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(stopRequests.get(), &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    }
    // The private folder is there before the window says it is up.
    CDocumentRenderer renderer;
    CPagelookWindow window(argument.name);
    window.ShowOpening();
    window.show();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);

    QSocketNotifier requests(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&requests, &QSocketNotifier::activated, &window, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            requests.setEnabled(false);  // the starter is gone or never talks
            return;
        }
        const QByteArray request(buffer, static_cast<qsizetype>(got));
        if (request.contains("quit")) {
            // Ended by the wizard: the window goes the usual way, and so does the private folder.
            QCoreApplication::quit();
        } else if (request.contains("raise")) {
            window.showNormal();
            window.raise();
            window.activateWindow();
        }
    });

    std::atomic<bool> cancel{false};
    RenderOptions options;
    options.limits.cancel = &cancel;
    options.pdf = PdfViewAvailable();
    auto result = std::make_shared<Rendering>();
    std::unique_ptr<QThread> worker(
        QThread::create([&renderer, &options, result, path = argument.path, name = argument.name] {
            *result = renderer.Render(path, name, options);
        }));
    QObject::connect(worker.get(), &QThread::finished, &window, [&] {
        if (window.Show(*result)) return;
        // Pages that cannot be shown: the text instead.
        RenderOptions text = options;
        text.pdf = false;
        window.Show(renderer.Render(argument.path, argument.name, text));
    });
    worker->start();
    const int code = app.exec();
    cancel = true;
    worker->wait();
    return code;
}

}  // namespace keldrin::ui::pagelook
