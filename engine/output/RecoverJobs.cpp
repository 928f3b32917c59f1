#include "engine/output/RecoverJobs.h"

#include <fcntl.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "engine/model/FileProperties.h"
#include "engine/output/FileRecoverWriter.h"
#include "engine/output/OutputFile.h"
#include "engine/output/SafeName.h"
#include "engine/output/TargetNames.h"
#include "platform/Worker.h"

namespace keldrin::output {
namespace {

// One lock per node for single-file jobs: preview and "recover this file" may ask for the same
// file at once.
class NodeLocks {
  public:
    std::shared_ptr<std::mutex> For(const void* node) {
        std::lock_guard<std::mutex> guard(mutex_);
        std::shared_ptr<std::mutex>& lock = locks_[node];
        if (!lock) lock = std::make_shared<std::mutex>();
        return lock;
    }
    void Release(const void* node, const std::shared_ptr<std::mutex>& lock) {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = locks_.find(node);
        // Two owners: the map and the caller; nobody else waits for it.
        if (it != locks_.end() && it->second == lock && lock.use_count() == 2) locks_.erase(it);
    }

  private:
    std::mutex mutex_;
    std::map<const void*, std::shared_ptr<std::mutex>> locks_;
};

NodeLocks& Locks() {
    static NodeLocks locks;
    return locks;
}

void RunTreeJob(IFileRecoverCallback* callback, IStorageDevice* device, CFileNode* root,
                const std::string& destination, bool& value, RecoverTreeResult& result,
                IWrittenFileObserver* observer) {
    std::string destinationRoot = destination;
    if (destinationRoot.empty() || destinationRoot.back() != '/') destinationRoot += '/';
    std::error_code error;
    std::filesystem::create_directories(destinationRoot, error);
    IFileProperties* properties = root->GetProperties();
    if (!properties || properties->GetCheckState() == kUnchecked) return;
    // The root's folder is made below the destination; when it cannot be, its files are not
    // written anywhere else.
    const FolderHandle destinationFolder = FolderHandle::Open(AT_FDCWD, destinationRoot);
    std::string name = SafeFileName(properties->GetName());
    const int folderError = destinationFolder.IsOpen()
                                ? CreateUniqueDirectoryAt(destinationFolder.Get(), name)
                                : destinationFolder.Error();
    CFileRecoverWriter writer(callback, device);
    writer.SetObserver(observer);
    result.folder = folderError == 0 ? destinationRoot + name : destinationRoot;
    result.outcome = writer.RecoverFolder(root, result.folder, folderError);
    result.outOfSpaceFile = writer.OutOfSpaceFile();
    result.cancelledFile = writer.CancelledFile();
    result.unreadableFiles = writer.UnreadableFiles();
    result.firstUnreadableFile = writer.FirstUnreadableFile();
    result.failures = writer.Failures();
    value = true;
}

}  // namespace

bool RecoverTree(IFileRecoverCallback* callback, IStorageDevice* device, CFileNode* root,
                 const std::string& destination, RecoverTreeResult* result, IWrittenFileObserver* observer) {
    if (!device || !root) return false;
    RecoverTreeResult local;
    RecoverTreeResult& out = result ? *result : local;
    out = {};
    bool value = false;
    platform::RunWorker([&] { RunTreeJob(callback, device, root, destination, value, out, observer); });
    return value;
}

bool RecoverSingleFile(IFileRecoverCallback* callback, IStorageDevice* device, CFileNode* node,
                       const std::string& path, bool onThread, bool* unreadable) {
    if (unreadable) *unreadable = false;
    if (!device || !node) return false;
    int outcome = kOutcomeFailure;
    bool zeros = false;
    auto job = [&] {
        const std::shared_ptr<std::mutex> lock = Locks().For(node);
        {
            std::lock_guard<std::mutex> guard(*lock);
            CFileRecoverWriter writer(callback, device);
            outcome = writer.RecoverFile(node, path);
            zeros = writer.UnreadableFiles() > 0;
        }
        Locks().Release(node, lock);
    };
    if (onThread) {
        platform::RunWorker(job);
    } else {
        job();
    }
    if (unreadable) *unreadable = outcome == kOutcomeSuccess && zeros;
    return outcome == kOutcomeSuccess;
}

}  // namespace keldrin::output
