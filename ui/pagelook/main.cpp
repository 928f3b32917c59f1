/*
 * Builds the Qt application and hands it to the viewer's run function.
 */
#include <QApplication>

#include "ui/pagelook/PagelookApp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return keldrin::ui::pagelook::RunPagelook(app);
}
