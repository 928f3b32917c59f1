#include "ui/pages/DiskAccessNote.h"

#include "ui/app/Prompts.h"

namespace keldrin::ui {

QLabel* MakeDiskAccessNote(QWidget* parent) {
    auto* note = new QLabel(parent);
    note->setObjectName("diskAccessNote");
    note->setWordWrap(true);
    note->setStyleSheet("color: #9a5b00;");
    note->hide();
    return note;
}

void ShowDiskAccessNote(QLabel* note, size_t unreadable, bool root) {
    if (unreadable == 0) {
        note->hide();
        return;
    }
    const QString count = QString::number(unreadable);
    note->setText(
        root ? Keldrin::tr("%1 disk(s) of this computer could not be opened for reading, so their "
                           "volumes are not listed: the system refused access.")
                   .arg(count)
             : Keldrin::tr("%1 disk(s) of this computer could not be opened for reading, so their "
                           "volumes are not listed. Run Keldrin with the rights to read disks: as "
                           "root (for example through pkexec), or as a member of the \"disk\" group.")
                   .arg(count));
    note->show();
}

}  // namespace keldrin::ui
