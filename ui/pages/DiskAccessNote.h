// The line under a device list that says why it is short: disks of the machine that could not be
// opened for reading, and what to do about it.
#pragma once

#include <QLabel>
#include <cstddef>

namespace keldrin::ui {

// Hidden until ShowDiskAccessNote gives it a count.
QLabel* MakeDiskAccessNote(QWidget* parent);
// Shows the note for unreadable disks (hidden for 0). As root the system refused access; otherwise
// the remedy is to run with the rights to read disks.
void ShowDiskAccessNote(QLabel* note, size_t unreadable, bool root);

}  // namespace keldrin::ui
