// Copies found files out of the source device into a destination folder: one writer per job, on
// the job's worker thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/model/DataRunList.h"
#include "engine/model/FileNode.h"
#include "engine/model/ProgressCallbacks.h"
#include "engine/output/OutputFile.h"
#include "engine/output/RecoverFailure.h"

namespace keldrin::ext2 {
class CExt2FileProperties;
}

namespace keldrin::output {

// Outcome of every copy step.
inline constexpr int kOutcomeSuccess = 0;
inline constexpr int kOutcomeFailure = 1;
inline constexpr int kOutcomeCancelled = 2;

// Told of every file the writer finished, on the writer's thread, while the file's folder is
// open: name lies below folder (an open descriptor), path is what messages call it. For lists of
// what was written (checksums, reports) made as the recovery goes.
class IWrittenFileObserver {
  public:
    virtual void FileWritten(const CFileNode* node, int folder, const std::string& name,
                             const std::string& path) = 0;

  protected:
    ~IWrittenFileObserver() = default;
};

class CFileRecoverWriter {
  public:
    // Neither is owned; callback may be null.
    CFileRecoverWriter(IFileRecoverCallback* callback, IStorageDevice* device);

    // Writes node's file to path (created already, empty). The partly written file stays on
    // failure or cancel.
    int RecoverFile(CFileNode* node, const std::string& path);
    // The same for name below the open folder; path is what messages call it.
    int RecoverFileAt(CFileNode* node, int folder, const std::string& name, const std::string& path);
    // The checked children of folderNode into the folder at folderPath, folders as new folders,
    // each made below its parent however long the path grows. With folderError (the errno of the
    // folder that could not be made) nothing is written: nothing goes anywhere else either.
    // kOutcomeCancelled stops at once, single failures do not, except a full destination, which
    // stops the walk with kOutcomeFailure.
    int RecoverFolder(CFileNode* folderNode, const std::string& folderPath, int folderError = 0);

    // Not owned; null (the default) tells no one.
    void SetObserver(IWrittenFileObserver* observer) { observer_ = observer; }

    // Every checked file the walk did not write, with its reason, in the order of the walk.
    const std::vector<FileFailure>& Failures() const { return failures_; }
    // Why the last RecoverFile failed; kReadError when nothing on the destination did.
    FailureReason LastFailureReason() const { return failureReason_; }
    int LastFailureError() const { return failureError_; }

    // The destination ran out of space while writing this file; empty when it did not.
    const std::string& OutOfSpaceFile() const { return outOfSpaceFile_; }
    // Where the last file recovered went (an encrypted file's stream gets its own name).
    const std::string& LastWrittenPath() const { return lastWritten_; }
    // Files written whole but with zeros where the source could not be read (a failed read, or
    // sectors past the end of a cut image), and the first of them; such a file is still counted
    // as written, as its other bytes are the source's.
    int UnreadableFiles() const { return unreadableFiles_; }
    const std::string& FirstUnreadableFile() const { return firstUnreadableFile_; }
    // The file a cancel left incomplete (kept as far as it was written); empty when the cancel
    // came between files or there was none.
    const std::string& CancelledFile() const { return cancelledFile_; }

    int CopyRuns(IDataRunList& list, uint64_t toWrite, bool holes, COutputFile& out);
    int CopyCompressed(IDataRunList& list, uint64_t size, COutputFile& out);

  private:
    // The sectors of one extent piece: what lies past the device's end gives zeros, and so does
    // everything from the first sector that fails to read; either marks the file when it falls
    // inside the piece's first needed sectors.
    void ReadPiece(int64_t sector, int64_t count, uint8_t* data, int64_t needed);
    // A read that gave every sector from the device.
    bool ReadWhole(uint8_t* data, int64_t sector, int64_t count);
    // Sector of cluster offset inside the volume; -1 when it cannot be on any device.
    int64_t ClusterSector(uint64_t cluster) const;
    int Report(uint64_t bytes);
    bool Write(COutputFile& out, const void* data, size_t size);
    // Notes why the current file failed; answers kOutcomeFailure.
    int Fail(FailureReason reason, int error);
    // Notes the write error as the current file's, and the file a full destination stopped, once.
    void NoteWriteFailure(const COutputFile& out);
    void AddFailure(const CFileNode* node, std::string target, FailureReason reason, int error);
    // Every checked file at or below top, not tried.
    void AddFailuresBelow(CFileNode* top, FailureReason reason, int error);
    int CopyPlain(uint64_t start, uint64_t clusters, bool zeros, uint64_t& remaining, COutputFile& out);
    // The first size bytes of a file's runs, when every sector of them reads (a link's target).
    bool ReadSmallData(IDataRunList& list, uint64_t size, std::string& data);
    // Another name of a file this walk has written (same volume, same link key): made as a hard
    // link to it in place of the empty file name. False when the file was not written or the link
    // cannot be made (another file system, a path past the system's limit): then it is copied.
    bool LinkToWritten(CFileNode* node, int folder, const std::string& name, int& outcome);
    // An Ext2/3 symbolic link made as a link with its stored target, in place of name.
    int RecoverLinkAt(const ext2::CExt2FileProperties& link, int folder, const std::string& name);

    IFileRecoverCallback* callback_;
    IWrittenFileObserver* observer_ = nullptr;
    IStorageDevice* device_;
    VolumeLocation volume_;
    std::string currentPath_;
    std::string outOfSpaceFile_;
    std::string lastWritten_;
    std::string firstUnreadableFile_;
    std::string cancelledFile_;
    int unreadableFiles_ = 0;
    std::vector<FileFailure> failures_;
    FailureReason failureReason_ = FailureReason::kReadError;
    int failureError_ = 0;
    bool currentUnreadable_ = false;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> unit_;
    std::vector<uint8_t> decoded_;
    // Where the first name of each file of many names went: volume start, properties kind, key.
    std::map<std::tuple<int64_t, int, uint64_t>, std::string> writtenLinks_;
};

}  // namespace keldrin::output
