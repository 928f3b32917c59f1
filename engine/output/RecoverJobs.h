// The recovery jobs the pages start: a checked subtree into a folder, or one file to a path. Each
// runs on a worker thread while the calling thread keeps its messages flowing.
#pragma once

#include <string>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/model/FileNode.h"
#include "engine/model/ProgressCallbacks.h"
#include "engine/output/RecoverFailure.h"

namespace keldrin::output {

class IWrittenFileObserver;

struct RecoverTreeResult {
    int outcome = 0;             // kOutcomeSuccess, kOutcomeFailure or kOutcomeCancelled
    std::string folder;          // the folder made for the root
    std::string outOfSpaceFile;  // the file the destination filled up on, if it did
    std::string cancelledFile;   // the file a cancel left incomplete, if one did
    // Files written with zeros where the source could not be read, and the first of them.
    int unreadableFiles = 0;
    std::string firstUnreadableFile;
    // Every checked file not written, with its reason (those a full destination left untried too).
    std::vector<FileFailure> failures;
};

// Copies the checked files below root into a new folder, named after root, in destination
// (created when missing). False when the job could not start or root is not checked.
// observer, when given, hears of every file written.
bool RecoverTree(IFileRecoverCallback* callback, IStorageDevice* device, CFileNode* root,
                 const std::string& destination, RecoverTreeResult* result = nullptr,
                 IWrittenFileObserver* observer = nullptr);

// Writes node's file to path (created if needed), on a worker thread when onThread. True when the
// file was written; unreadable (when given) then tells whether it holds zeros where the source
// could not be read. Jobs on the same node wait for one another.
bool RecoverSingleFile(IFileRecoverCallback* callback, IStorageDevice* device, CFileNode* node,
                       const std::string& path, bool onThread, bool* unreadable = nullptr);

}  // namespace keldrin::output
