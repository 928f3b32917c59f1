// Why a file was not recovered, for the user to read beside its name.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/FileNode.h"

namespace keldrin::output {

enum class FailureReason : uint8_t {
    kPermission,   // the destination refused the writer (EACCES, EPERM)
    kReadOnly,     // the destination is mounted read-only
    kNoSpace,      // the destination is full, or the writer's quota is
    kNoInodes,     // the destination has no inode left for one more file or folder
    kNameTooLong,  // the destination's file system takes no name that long
    kReadError,    // the source does not give the file's data (its runs or records are gone)
    kOther,        // another error of the destination, told by its errno
};

struct FileFailure {
    const CFileNode* node = nullptr;  // the file, in the tree that was recovered
    std::string target;               // where it was to be written
    FailureReason reason = FailureReason::kOther;
    int error = 0;  // the errno behind it; 0 for a read error
};

// The reason for an errno of the destination. ENOSPC means no inode is left when the file system
// of folder (an open folder on it, or -1 when none is known) has none free.
FailureReason ReasonForError(int error, int folder = -1);

// The reason in a few words: "permission denied", "no space left", "no inodes left", ...; for
// kOther the errno's own text.
std::string FailureText(const FileFailure& failure);

// The path of node below top, names joined by "/" as they are (top itself left out).
std::string PathBelow(const CFileNode* node, const CFileNode* top);

}  // namespace keldrin::output
