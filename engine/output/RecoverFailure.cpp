#include "engine/output/RecoverFailure.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/model/FileProperties.h"

namespace keldrin::output {

FailureReason ReasonForError(int error, int folder) {
    switch (error) {
        case EACCES:
        case EPERM:
            return FailureReason::kPermission;
        case EROFS:
            return FailureReason::kReadOnly;
        case EDQUOT:
            return FailureReason::kNoSpace;
        case ENOSPC: {
            // Creating a file or folder also fails with ENOSPC when blocks are left but inodes
            // are not: the user has to free different things.
            struct statvfs vfs {};
            if (folder >= 0 && ::fstatvfs(folder, &vfs) == 0 && vfs.f_files != 0 && vfs.f_favail == 0)
                return FailureReason::kNoInodes;
            return FailureReason::kNoSpace;
        }
        case ENAMETOOLONG:
            return FailureReason::kNameTooLong;
        default:
            return FailureReason::kOther;
    }
}

std::string FailureText(const FileFailure& failure) {
    switch (failure.reason) {
        case FailureReason::kPermission:
            return "permission denied";
        case FailureReason::kReadOnly:
            return "read-only file system";
        case FailureReason::kNoSpace:
            return "no space left";
        case FailureReason::kNoInodes:
            return "no inodes left";
        case FailureReason::kNameTooLong:
            return "name too long";
        case FailureReason::kReadError:
            return "read error";
        case FailureReason::kOther:
            break;
    }
    if (failure.error == 0) return "failed";
    char text[256];
    // The GNU strerror_r answers a pointer that need not be text.
    return ::strerror_r(failure.error, text, sizeof text);
}

std::string PathBelow(const CFileNode* node, const CFileNode* top) {
    std::vector<const char*> names;
    for (const CFileNode* at = node; at && at != top; at = at->GetParent()) {
        const IFileProperties* properties = at->GetProperties();
        names.push_back(properties ? properties->GetName() : "?");
    }
    std::string path;
    std::reverse(names.begin(), names.end());
    for (const char* name : names) {
        if (!path.empty()) path += '/';
        path += name;
    }
    return path;
}

}  // namespace keldrin::output
