// The properties of one scan candidate: a two-column list of its names and values.
#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

class QTreeWidget;

namespace keldrin::ui {

class CScanPartitionPropertiesDlg final : public QDialog {
    Q_OBJECT
  public:
    CScanPartitionPropertiesDlg(const std::vector<std::pair<std::string, std::string>>& rows,
                                QWidget* parent);
    QTreeWidget* List() const { return list_; }

  private:
    QTreeWidget* list_;
};

}  // namespace keldrin::ui
