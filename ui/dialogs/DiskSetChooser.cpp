#include "ui/dialogs/DiskSetChooser.h"

#include <QFileDialog>

#include "ui/app/Prompts.h"

namespace keldrin::ui {

QStringList ChooseDiskSetImages(QWidget* parent) {
    return QFileDialog::getOpenFileNames(parent, Keldrin::tr("Open Disk Set"), QString(),
                                         Keldrin::tr("Disk images (*.img *.dd *.raw *.bin);;All files (*)"));
}

std::vector<std::string> ToPaths(const QStringList& paths) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths) out.push_back(path.toStdString());
    return out;
}

}  // namespace keldrin::ui
