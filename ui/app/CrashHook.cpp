#include "ui/app/CrashHook.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/DataFolder.h"
#include "shared/ScanSettings.h"
#include "ui/app/Prompts.h"
#include "ui/app/Startup.h"

namespace keldrin::ui {

namespace {

// How long a worker waits for the interface thread to start showing the box.
constexpr auto kInterfaceThreadWait = std::chrono::seconds(5);

bool RawRecoveryOn() {
    return GetScanSettings().raw.recoverRawFiles;
}

}  // namespace

QString TranslatedCrashMessage(platform::CrashMessage message) {
    switch (message) {
        case platform::CrashMessage::RawOutOfMemory:
            return Keldrin::tr(
                "Failed to allocate the memory. Please untick \"Recover RAW file\" in RAW of \"Option\" and "
                "try "
                "again. ");
        case platform::CrashMessage::OutOfMemory:
            return Keldrin::tr(
                "Keldrin has encountered a memory problem and needs to close.\nWe are sorry for the "
                "inconvenience.\nYou can enlarge your virtual memory and try again.");
    }
    return {};
}

void ShowCrashMessage(platform::CrashMessage message) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {  // before the window's application object there is nowhere to show it
        platform::PrintCrashMessage(message);
        return;
    }
    const QString text = TranslatedCrashMessage(message);
    if (QThread::currentThread() == app->thread()) {
        GetPrompts().warn(nullptr, text);
        return;
    }
    // 0 queued, 1 shown, 2 closed. Shared, since a box never taken may still run after we give up
    // (it does not: the process ends right after).
    auto state = std::make_shared<std::atomic<int>>(0);
    QMetaObject::invokeMethod(
        app,
        [state, text] {
            state->store(1);
            GetPrompts().warn(nullptr, text);
            state->store(2);
        },
        Qt::QueuedConnection);
    const auto start = std::chrono::steady_clock::now();
    while (state->load() != 2) {
        if (state->load() == 0 && std::chrono::steady_clock::now() - start > kInterfaceThreadWait) {
            platform::PrintCrashMessage(message);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void InstallCrashHook() {
    platform::CrashHandlerSetup setup;
    setup.program = "keldrin";
    setup.markerFolder = QFile::encodeName(LockFolder()).toStdString();
    setup.logPath = platform::DataFile("Ostrevan.log");
    setup.rawRecoveryOn = RawRecoveryOn;
    setup.showMessage = ShowCrashMessage;
    platform::InstallCrashHandler(setup);
}

}  // namespace keldrin::ui
