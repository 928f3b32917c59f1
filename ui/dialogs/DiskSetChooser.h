// "Open Disk Set...": the file dialog that takes every disk image of a dynamic-disk set at once.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

class QWidget;

namespace keldrin::ui {

// The images chosen, empty when the dialog was cancelled.
QStringList ChooseDiskSetImages(QWidget* parent);

// The chosen paths as the controllers take them.
std::vector<std::string> ToPaths(const QStringList& paths);

}  // namespace keldrin::ui
