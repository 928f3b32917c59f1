#include "ui/pages/CThumbnailLoader.h"

#include "engine/model/FileProperties.h"
#include "engine/output/RecoverJobs.h"
#include "engine/preview/PreviewTempFolder.h"
#include "ui/dialogs/CFilePreViewDlg.h"

namespace keldrin::ui {
namespace {

constexpr uint64_t kMaxThumbnailSource = 5242880;

// Thumbnails report nothing and are never cancelled by the user; Stop waits for the copy.
struct QuietCallback final : IFileRecoverCallback {
    int Begin(uint32_t, uint64_t) override { return 0; }
    int AddFiles(uint32_t) override { return 0; }
    int AddBytes(uint64_t) override { return 0; }
    int SubtractBytes(uint32_t) override { return 0; }
    int SetCurrentFile(const char*) override { return 0; }
    int IsCancelled() override { return 0; }
};

}  // namespace

CThumbnailLoader::CThumbnailLoader(QObject* parent) : QObject(parent), worker_([this] { Run(); }) {}

CThumbnailLoader::~CThumbnailLoader() {
    Stop();
}

void CThumbnailLoader::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void CThumbnailLoader::Reset(IStorageDevice* device) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    queue_.Clear();
    waiting_.clear();
    pictures_.clear();
    device_ = device;
}

void CThumbnailLoader::Pause() {
    std::unique_lock<std::mutex> lock(mutex_);
    paused_ = true;
    changed_.wait(lock, [this] { return !busy_; });
}

void CThumbnailLoader::Resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = false;
    }
    changed_.notify_all();
}

void CThumbnailLoader::Hint(int first, int last, const std::function<CFileNode*(int)>& nodeAt) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.Hint(first, last, [this](int row) { return pictures_.count(row) > 0; });
        // Only the rows still waiting keep their node.
        std::map<int, CFileNode*> nodes;
        for (const int row : queue_.Items()) {
            const auto known = waiting_.find(row);
            nodes[row] = known != waiting_.end() ? known->second : nodeAt(row);
        }
        waiting_ = std::move(nodes);
    }
    changed_.notify_all();
}

std::optional<QImage> CThumbnailLoader::Picture(int row) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pictures_.find(row);
    if (found == pictures_.end()) return std::nullopt;
    return found->second;
}

void CThumbnailLoader::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || (!paused_ && !queue_.Items().empty()); });
        if (stop_) return;
        const int row = *queue_.Take();
        CFileNode* node = waiting_[row];
        waiting_.erase(row);
        IStorageDevice* device = device_;
        busy_ = true;
        lock.unlock();
        QImage picture = Make(node, device);
        lock.lock();
        busy_ = false;
        pictures_[row] = std::move(picture);
        changed_.notify_all();
        lock.unlock();
        emit Loaded(row);
        lock.lock();
    }
}

QImage CThumbnailLoader::Make(CFileNode* node, IStorageDevice* device) {
    const IFileProperties* properties = node ? node->GetProperties() : nullptr;
    if (!properties || !device || IsFolder(properties) || properties->GetFileSize() == 0 ||
        properties->GetFileSize() > kMaxThumbnailSource || (properties->GetAttributes() & kAttrEncrypted))
        return {};
    const std::string path = preview::PreviewTempFolder::Shared().MakePath();
    if (path.empty()) return {};
    QImage thumbnail;
    QuietCallback quiet;
    if (output::RecoverSingleFile(&quiet, device, node, path, false)) {
        const QImage picture = LoadPreviewImage(QString::fromStdString(path));
        if (!picture.isNull()) {
            const preview::PictureSize size = preview::ThumbnailSize(picture.width(), picture.height());
            thumbnail =
                picture.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    preview::RemoveTempFile(path);
    return thumbnail;
}

}  // namespace keldrin::ui
