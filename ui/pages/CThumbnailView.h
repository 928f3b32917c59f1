// The "Thumbnail" view of the file list: one 80-pixel picture per file (the file type's icon while
// there is none), its check box, a mark on deleted files and the name beneath; a double click
// previews. Pictures come from its loader, asked for the items in view.
#pragma once

#include <QListView>
#include <utility>

#include "engine/devices/StorageDevice.h"

namespace keldrin::ui {

class CFileListModel;
class CThumbnailLoader;

class CThumbnailView final : public QListView {
    Q_OBJECT
  public:
    CThumbnailView(CFileListModel* model, QWidget* parent);
    CThumbnailLoader* Loader() const { return loader_; }
    // Forgets the pictures (the list was filled anew) and asks for those in view.
    void Restart(IStorageDevice* device);
    // Asks the loader for the items in view.
    void RequestVisible();
    // The first and last row in view; -1, -1 when none is.
    std::pair<int, int> VisibleRows() const;

  signals:
    void PreviewRequested(const QModelIndex& index);

  protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    CFileListModel* model_;
    CThumbnailLoader* loader_;
};

}  // namespace keldrin::ui
