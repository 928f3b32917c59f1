// The disk-image entries of the device pages' tools menus: the create wizard for the selected
// device and the open wizard.
#pragma once

#include <QString>
#include <cstdint>

#include "engine/devices/StorageDevice.h"

class QWidget;

namespace keldrin::ui {

// The create wizard for device, named sourceName in the image; diskNumber 255 for a partition.
void RunCreateImageWizard(QWidget* parent, IStorageDevice* device, const QString& sourceName,
                          uint32_t diskNumber);
// The open wizard; the chosen image's path, empty when it was cancelled.
QString RunOpenImageWizard(QWidget* parent);

}  // namespace keldrin::ui
