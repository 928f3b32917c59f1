/*
 * Starts the application: the constructor names it and lets it quit once the last window closes.
 * InitInstance installs the translations first, so even the second-copy message is translated.
 * Next comes the single-copy lock; a second copy returns false before the log opens and writes
 * nothing to it. Custom types are then added and the main window shown.
 */
#include "ui/app/CKPXApp.h"

#include <QMessageBox>

#include "engine/raw/RawFileType.h"
#include "engine/raw/custom/CustomFileAnalyser.h"
#include "platform/DataFolder.h"
#include "platform/Language.h"
#include "shared/Log.h"
#include "shared/ScanSettings.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/Prompts.h"
#include "ui/app/Startup.h"

namespace keldrin::ui {

CKPXApp::CKPXApp(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName("Ostrevan");
    setApplicationName("Keldrin");
    setQuitOnLastWindowClosed(true);
}

CKPXApp::~CKPXApp() = default;

bool CKPXApp::InitInstance() {
    InstallTranslation(*this, translator_, &qtTranslator_);
    GetScanSettings().language = platform::CurrentLanguage();
    // Kept in a member for the application's life; null means the lock was not taken.
    singleCopy_ = LockSingleCopy();
    if (!singleCopy_) {
        QMessageBox::information(nullptr, "Keldrin", Keldrin::tr("Keldrin has been running!"));
        return false;
    }
    const std::string log = platform::DataFile("Ostrevan.log");
    InitLog(log.c_str(), HasTraceSwitch(arguments()) ? LOGLEVEL_TRACE : LOGLEVEL_RELEASE,
            LoaderIsRunning() ? LOGTYPE_LOADER : LOGTYPE_NORMAL);
    LogInfo("Keldrin started");
    // The user's own file types, from their scripts: named in the Option dialog and chosen like
    // the built-in ones until the user unticks them.
    if (RegisterCustomTypes() > 0)
        for (int type : RawFileType::CustomTypes()) GetScanSettings().raw.chosenTypes.push_back(type);
    mainFrame_ = std::make_unique<CMainFrame>();
    mainFrame_->show();
    return true;
}

}  // namespace keldrin::ui
