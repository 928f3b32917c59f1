// "Properties" of a file or folder: first what a user asks of a found file (where it was, its size,
// state, times, attributes and where its data lies), then the file system's own fields.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include "engine/model/FileNode.h"

class QTreeWidget;

namespace keldrin::ui {

using ShownRow = QPair<QString, QString>;
// The rows above the file system's own: path, size, state, the three times, attributes, first
// sector and fragments, in the chosen language. A field the file system did not record reads
// "Unknown"; data kept inside an NTFS record says so instead of a sector.
QList<ShownRow> FileSummaryRows(const CFileNode* node);

class CPropertiesDlg final : public QDialog {
    Q_OBJECT
  public:
    CPropertiesDlg(const CFileNode* node, QWidget* parent);
    QTreeWidget* List() const { return list_; }

  private:
    QTreeWidget* list_;
};

}  // namespace keldrin::ui
