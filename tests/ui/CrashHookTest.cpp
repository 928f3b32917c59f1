// The window's out-of-memory message: the same words as the command line's, in German too, and
// shown on the interface thread when memory runs out on a worker.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTranslator>
#include <atomic>
#include <thread>

#include "tests/ui/UiFixtures.h"
#include "ui/app/CrashHook.h"

namespace keldrin::ui {
namespace {

using platform::CrashMessage;

TEST(CrashHookTest, MessagesMatchTheCommandLineAndAreTranslated) {
    // With no translator installed, each message equals the command line's text for it.
    for (CrashMessage message : {CrashMessage::RawOutOfMemory, CrashMessage::OutOfMemory})
        EXPECT_EQ(TranslatedCrashMessage(message), QString::fromUtf8(platform::CrashMessageText(message)));
    QTranslator german;
    ASSERT_TRUE(german.load(":/i18n/keldrin_de.qm"));
    // The German catalogue is loaded from the program's resources and removed at the end, so later
    // tests see the untranslated words.
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    EXPECT_TRUE(TranslatedCrashMessage(CrashMessage::RawOutOfMemory).startsWith("Der Speicher konnte nicht"));
    EXPECT_TRUE(
        TranslatedCrashMessage(CrashMessage::OutOfMemory).startsWith("Keldrin hat ein Speicherproblem"));
    QCoreApplication::removeTranslator(&german);
}

TEST(CrashHookTest, WorkerMessageIsShownOnTheInterfaceThread) {
    testing::ScriptedPrompts prompts;
    QThread* shownOn = nullptr;
    // The warning prompt is replaced so that it records its text and the thread it runs on.
    GetPrompts().warn = [&](QWidget*, const QString& text) {
        shownOn = QThread::currentThread();
        prompts.warned.push_back(text);
    };
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ShowCrashMessage(CrashMessage::RawOutOfMemory);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    ASSERT_EQ(prompts.warned.size(), 1);
    EXPECT_EQ(prompts.warned.front(), TranslatedCrashMessage(CrashMessage::RawOutOfMemory));
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace keldrin::ui
