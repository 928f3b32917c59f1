#include "ui/app/CKPXApp.h"
#include "ui/app/CrashHook.h"

int main(int argc, char** argv) {
    // Before the application object, so a crash while it starts is reported too.
    keldrin::ui::InstallCrashHook();
    keldrin::ui::CKPXApp app(argc, argv);
    if (!app.InitInstance()) return 0;
    return app.exec();
}
