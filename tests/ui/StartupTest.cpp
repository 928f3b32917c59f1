/*
 * Tests start-up behaviour: the trace switch in the arguments, the single-copy and loader locks in
 * the runtime folder, help pages and the ways F1 and the help command open them, loading of the
 * German translation, and how the main frame and wizard sheet ask before closing, remember
 * ticked-away tips and fall back when no browser opens help. Several tests change process-wide
 * state (environment variables, the help opener, installed translators) and set it back at their
 * end, so later tests see the defaults. ScriptedPrompts answers and records the message boxes in
 * place of the user.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/ui/UiFixtures.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/Help.h"
#include "ui/app/Startup.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"
#include "ui/dialogs/CAdvanceSettingMasterDlg.h"
#include "ui/wizard/CWizardSheet.h"

namespace keldrin::ui {
namespace {

// The cases require exactly "trace" after one dash or slash, in any letter case, anywhere but the
// first argument, which is the program name: "--trace", "-traces" and a bare "trace" are refused,
// and "/trace" alone counts for nothing.
TEST(StartupTest, TraceSwitchIsDashOrSlashAndTraceInAnyCase) {
    struct Case {
        QStringList arguments;
        bool trace;
    };
    const Case cases[] = {
        {{"keldrin", "-trace"}, true},      {{"keldrin", "/TRACE"}, true}, {{"keldrin", "-Trace"}, true},
        {{"keldrin", "x", "/tRaCe"}, true}, {{"keldrin", "trace"}, false}, {{"keldrin", "--trace"}, false},
        {{"keldrin", "-traces"}, false},    {{"/trace"}, false},           {{"keldrin"}, false},
    };
    // The joined arguments name the failing case in the report.
    for (const Case& c : cases)
        EXPECT_EQ(HasTraceSwitch(c.arguments), c.trace) << c.arguments.join(' ').toStdString();
}

TEST(StartupTest, OnlyOneCopyHoldsTheLockAndItIsFreedWithIt) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Qt expects a runtime folder to be owner-only (0700); setting that here keeps the lock files
    // inside this temporary folder.
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Kept so the caller's runtime folder is put back at the end.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        // The returned handle holds the lock while it lives, so the second call in the same scope
        // must fail.
        auto first = LockSingleCopy();
        ASSERT_TRUE(first);
        EXPECT_TRUE(QFile::exists(QDir(runtime.path()).filePath("QZ_Mutex_20121106")));
        EXPECT_FALSE(LockSingleCopy());
    }
    // Leaving the scope destroyed the first handle and freed the lock; this handle is a temporary
    // and goes at the end of the statement.
    EXPECT_TRUE(LockSingleCopy());
    // The loader's lock is only tested: held by a live process it says so, and the test leaves no
    // lock behind.
    EXPECT_FALSE(LoaderIsRunning());
    {
        // This live process holds the loader's lock, so LoaderIsRunning must see a holder; leaving
        // the scope unlocks and deletes the file, and checking must not create it again.
        QLockFile loader(QDir(runtime.path()).filePath(kLoaderLockName));
        ASSERT_TRUE(loader.tryLock(0));
        EXPECT_TRUE(LoaderIsRunning());
    }
    EXPECT_FALSE(LoaderIsRunning());
    EXPECT_FALSE(QFile::exists(QDir(runtime.path()).filePath(kLoaderLockName)));
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(StartupTest, EveryHelpContextHasAPageInBothLanguagesAndF1OpensTheDialogsPage) {
    // Help is looked up in the pages of the source tree.
    qputenv("KELDRIN_HELP_DIR", QByteArray(KELDRIN_SOURCE_DIR) + "/ui/help");
    std::vector<int> ids = {kHelpOptionDialog, kHelpSearchDialogs, kHelpDiskImage};
    // The three dialog ids plus every wizard page's context id, each checked for language indexes
    // 0 and 1.
    for (int page = 0; page < kPageCount; ++page) ids.push_back(HelpContextId(page));
    for (int id : ids)
        for (int language : {0, 1})
            EXPECT_FALSE(HelpPagePath(id, language).isEmpty()) << id << " " << language;
    // An id without a page gives an empty path, which is how a missing page shows.
    EXPECT_TRUE(HelpPagePath(999, 0).isEmpty());

    QList<QUrl> opened;
    const auto saved = HelpOpener();
    // Help goes into this list in place of a browser; returning true reports success, so no
    // fallback window is opened.
    HelpOpener() = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    CAdvanceSettingMasterDlg options(true, nullptr);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers the key press at once, so the URL is recorded before the check.
    QCoreApplication::sendEvent(&options, &f1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("/en/46.html"));
    CWizardSheet sheet(nullptr);
    EXPECT_TRUE(sheet.ShowPageHelp(1));
    EXPECT_TRUE(opened.back().toLocalFile().endsWith("/de/15.html"));
    // Set back so later tests open help as normal.
    HelpOpener() = saved;
    qunsetenv("KELDRIN_HELP_DIR");
}

TEST(StartupTest, GermanIsLoadedOnlyForDeutsch) {
    struct Case {
        const char* language;
        bool german;
        const char* exitText;
    };
    const QByteArray saved = qgetenv("KELDRIN_LANGUAGE");
    for (const Case& c : {Case{"Deutsch", true, "Jetzt beenden?"}, Case{"English", false, "Exit now?"},
                          Case{"Francais", false, "Exit now?"}}) {
        // InstallTranslation reads the language from this variable; only "Deutsch" loads German,
        // and another language's name keeps English.
        qputenv("KELDRIN_LANGUAGE", c.language);
        QTranslator translator;
        QTranslator qtTranslator;
        // The result says whether German was installed; qtTranslator takes Qt's own catalogue for
        // its buttons and dialogs.
        EXPECT_EQ(InstallTranslation(*QCoreApplication::instance(), translator, &qtTranslator), c.german)
            << c.language;
        EXPECT_EQ(Tr("Exit now?"), c.exitText) << c.language;
        // Qt's own buttons and file dialogs follow (qt6-translations-l10n).
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), c.german ? "&Ja" : "&Yes")
            << c.language;
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"),
                  c.german ? "Suchen in:" : "Look in:")
            << c.language;
        // With Qt's catalogue gone, the program's strings must still translate, so they come from
        // the first translator alone.
        QCoreApplication::removeTranslator(&qtTranslator);
        EXPECT_EQ(Tr("Keldrin has been running!"),
                  c.german ? "Keldrin läuft bereits!" : "Keldrin has been running!");
        // Removed so the next case starts untranslated.
        QCoreApplication::removeTranslator(&translator);
    }
    qputenv("KELDRIN_LANGUAGE", saved);
}

TEST(StartupTest, MainWindowHasItsClientAreaNoMaximiseAndAsksBeforeClosing) {
    testing::ScriptedPrompts prompts;
    CMainFrame frame;
    frame.show();
    // The central widget's minimum size holds the client area to at least kClientWidth by
    // kClientHeight.
    EXPECT_GE(frame.centralWidget()->minimumWidth(), kClientWidth);
    EXPECT_GE(frame.centralWidget()->minimumHeight(), kClientHeight);
    EXPECT_FALSE(frame.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame.windowTitle(), "Keldrin");

    // A No to "Exit now?" makes close() return false and leaves the window shown.
    prompts.onAsk = [](const QString&) { return false; };
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0], "Exit now?");
    prompts.onAsk = [](const QString&) { return true; };
    EXPECT_TRUE(frame.close());
}

// Closing the window while a build runs asks whether to stop it: No lets it go on, Yes stops it
// and the window closes once the build has ended, without asking again.
TEST(StartupTest, ClosingWhileABuildRunsAsksAndStopsIt) {
    testing::ScriptedPrompts prompts;
    CMainFrame frame;
    frame.show();
    CWizardSheet* sheet = frame.Sheet();
    bool closedOnNo = true;
    // The timers fire only while RunBuild keeps the event loop going: the close at 20 ms is
    // answered No, the one at 200 ms Yes.
    QTimer::singleShot(20, &frame, [&] {
        prompts.onAsk = [](const QString&) { return false; };
        closedOnNo = frame.close();
    });
    QTimer::singleShot(200, &frame, [&] {
        prompts.onAsk = [](const QString&) { return true; };
        frame.close();
    });
    std::atomic<bool> stillRunningAfterNo{false};
    const auto start = std::chrono::steady_clock::now();
    // The body polls for a stop every 2 ms and marks itself still running once past 100 ms, after
    // the No, showing that No let it go on; the 20 s cap keeps a failing test from hanging.
    const bool finished = sheet->RunBuild([&](IDIRBuildCallback& callback) {
        // Runs until stopped, never longer than 20 s.
        while (callback.IsCancelled() == kGoOn &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100))
                stillRunningAfterNo = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The Yes stopped the build, so RunBuild reports it unfinished.
    EXPECT_FALSE(finished);
    EXPECT_FALSE(closedOnNo);
    EXPECT_TRUE(stillRunningAfterNo);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(prompts.asked, QStringList({"Do you want to stop building the directory and exit?",
                                          "Do you want to stop building the directory and exit?"}));
    EXPECT_TRUE(frame.isVisible());  // closes from the event loop, once the build is over
    // The close comes from the event loop after the build, so events are pumped for up to 5 s
    // until the window hides.
    QDeadlineTimer deadline(5000);
    while (frame.isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(prompts.asked.size(), 2);  // no "Exit now?" after the agreed stop
}

// "Do not show this again" lasts: once ticked, the tip is not shown by this sheet nor by a later
// run's (the settings file holds it), and other tips still are.
TEST(StartupTest, ATipTickedAwayStaysAwayAcrossRuns) {
    testing::ScriptedPrompts prompts;
    // A false answer leaves the box unticked, so the tip shows again; ShowTip returns the tick.
    prompts.onTip = [](const QString&) { return false; };
    {
        CWizardSheet sheet(nullptr);
        EXPECT_FALSE(sheet.ShowTip(msg::kFullScanTip));
        EXPECT_FALSE(sheet.ShowTip(msg::kFullScanTip));
        prompts.onTip = [](const QString&) { return true; };
        EXPECT_TRUE(sheet.ShowTip(msg::kFullScanTip));
        EXPECT_TRUE(sheet.ShowTip(msg::kFullScanTip));
    }
    // Three boxes: two unticked and the one ticked; the fourth call showed nothing.
    EXPECT_EQ(prompts.informed.size(), 3);
    // The tick is kept in the settings under Tips/FullScanHidden, which a later sheet reads.
    EXPECT_TRUE(QSettings("Ostrevan", "Keldrin").value("Tips/FullScanHidden").toBool());
    CWizardSheet later(nullptr);
    EXPECT_TRUE(later.ShowTip(msg::kFullScanTip));
    EXPECT_EQ(prompts.informed.size(), 3);
    // Only the ticked tip is hidden; another still shows a box.
    EXPECT_TRUE(later.ShowTip(msg::kCompleteRecoveryTip));
    EXPECT_EQ(prompts.informed.size(), 4);
}

// Without a browser the help is never nothing: the shipped page shows in the program's own
// window, and without pages a message says where the help is. "About" names the version.
TEST(StartupTest, HelpWithoutABrowserShowsInItsOwnWindowAndAboutNamesTheVersion) {
    testing::ScriptedPrompts prompts;
    qputenv("KELDRIN_HELP_DIR", QByteArray(KELDRIN_SOURCE_DIR) + "/ui/help");
    QList<QUrl> tried;
    const auto saved = HelpOpener();
    // Every open fails, so ShowHelp tries the online address, then the local page, then shows its
    // own window.
    HelpOpener() = [&tried](const QUrl& url) {
        tried << url;
        return false;
    };
    CWizardSheet sheet(nullptr);
    sheet.ShowHelp();
    ASSERT_EQ(tried.size(), 2);
    EXPECT_EQ(tried[0], QUrl(QString::fromLatin1(kOnlineHelpAddress)));
    const QString page = tried[1].toLocalFile();
    // The new sheet's help is the mode-select page's context, in English.
    EXPECT_TRUE(page.endsWith("/en/" + QString::number(HelpContextId(kPageModeSelect)) + ".html"))
        << page.toStdString();
    QWidget* window = nullptr;
    // The fallback window is found among the top-level widgets by its object name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "helpWindow" && w->isVisible()) window = w;
    ASSERT_TRUE(window);
    auto* browser = window->findChild<QTextBrowser*>("helpBrowser");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->source().toLocalFile(), page);
    EXPECT_FALSE(browser->toPlainText().trimmed().isEmpty());
    EXPECT_TRUE(prompts.warned.isEmpty());
    // F1 in a dialog comes to the same window.
    CAdvanceSettingMasterDlg options(true, nullptr);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The opener still fails, so the dialog's F1 loads its page into the same browser.
    QCoreApplication::sendEvent(&options, &f1);
    EXPECT_TRUE(browser->source().toLocalFile().endsWith("/en/46.html"));
    window->close();

    // A folder without pages leaves only the warning, which ends with the online address.
    qputenv("KELDRIN_HELP_DIR", "/nonexistent/keldrin-help");
    sheet.ShowHelp();
    ASSERT_EQ(prompts.warned.size(), 1);
    EXPECT_TRUE(prompts.warned[0].endsWith(QString::fromLatin1(kOnlineHelpAddress)));
    HelpOpener() = saved;
    qunsetenv("KELDRIN_HELP_DIR");

    // The first line of the About text is the name and version.
    EXPECT_TRUE(AboutText().startsWith(QStringLiteral("Keldrin ") + KELDRIN_VERSION + "\n"));
}

}  // namespace
}  // namespace keldrin::ui
