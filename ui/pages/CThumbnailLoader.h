// The thumbnail pictures of the file list, made on a thread of their own: each file shown is
// copied to a private temporary file (files over 5 MiB and encrypted ones are not), read by Qt's
// image readers and scaled to at most 80 pixels. The items the list shows come first; at most 40
// wait. The thread pauses while a preview copies from the same device and ends with the list.
#pragma once

#include <QImage>
#include <QObject>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/devices/StorageDevice.h"
#include "engine/model/FileNode.h"
#include "engine/preview/ThumbnailQueue.h"

namespace keldrin::ui {

class CThumbnailLoader final : public QObject {
    Q_OBJECT
  public:
    explicit CThumbnailLoader(QObject* parent = nullptr);
    ~CThumbnailLoader() override;

    // Forgets every picture and waiting item, and waits for the one being made: the nodes may go
    // after it. device: where the next copies read from (not owned).
    void Reset(IStorageDevice* device);
    // Rows first..last are shown; nodeAt gives each row's node (called here, on the caller's thread).
    void Hint(int first, int last, const std::function<CFileNode*(int)>& nodeAt);
    // The picture of row: none while it is not made, a null image when it cannot be.
    std::optional<QImage> Picture(int row) const;
    // While paused no copy runs; Pause waits for the one under way.
    void Pause();
    void Resume();
    // Ends the thread and waits for it; the destructor does it too.
    void Stop();
    bool Running() const { return worker_.joinable(); }

  signals:
    void Loaded(int row);

  private:
    void Run();
    QImage Make(CFileNode* node, IStorageDevice* device);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    preview::ThumbnailQueue queue_;
    std::map<int, CFileNode*> waiting_;
    std::map<int, QImage> pictures_;
    IStorageDevice* device_ = nullptr;
    bool paused_ = false;
    bool stop_ = false;
    bool busy_ = false;
    std::thread worker_;
};

}  // namespace keldrin::ui
