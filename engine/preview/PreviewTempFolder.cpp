/*
 * Makes the private folder on first use, hands out one new empty file per copy inside it, and
 * removes the folder with its files when the owning object goes. MakePath calls EnsureFolder under
 * the mutex, so two threads never make two folders or see folder_ half set.
 */
#include "engine/preview/PreviewTempFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace keldrin::preview {
namespace {

bool IsFolder(const char* path) {
    struct stat st {};
    // A null or empty value counts as no folder, so an unset or blank variable is passed over.
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Empties folder (files only: nothing else is ever made in it) and removes it.
void RemoveFolder(const std::string& folder) {
    if (DIR* dir = opendir(folder.c_str())) {
        // Names are gathered first and unlinked after closedir, so the folder is not changed while
        // it is being listed.
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : names) unlink((folder + "/" + name).c_str());
    }
    rmdir(folder.c_str());
}

}  // namespace

std::string BaseFolder() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (IsFolder(value)) {
            std::string base = value;
            while (base.size() > 1 && base.back() == '/') base.pop_back();
            return base;
        }
    }
    return "/tmp";
}

PreviewTempFolder::PreviewTempFolder(std::string base) : base_(std::move(base)) {}

PreviewTempFolder::~PreviewTempFolder() {
    if (!folder_.empty()) RemoveFolder(folder_);
}

PreviewTempFolder& PreviewTempFolder::Shared() {
    static PreviewTempFolder folder;
    return folder;
}

bool PreviewTempFolder::EnsureFolder() {
    // A folder removed from outside is noticed here, and a new one is made.
    if (!folder_.empty() && IsFolder(folder_.c_str())) return true;
    std::string pattern = (base_.empty() ? BaseFolder() : base_) + "/keldrin-preview-XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (!mkdtemp(pattern.data())) return false;
    folder_ = pattern;
    return true;
}

std::string PreviewTempFolder::MakePath() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!EnsureFolder()) return {};
    std::string pattern = folder_ + "/" + kTempPrefix + "XXXXXX.tmp";
    // The suffix length 4 keeps ".tmp" while the six X's are replaced; the file is made and closed
    // at once, so the name stays taken.
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) return {};
    close(fd);
    return pattern;
}

std::string PreviewTempFolder::Folder() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return folder_;
}

void RemoveTempFile(const std::string& path) {
    if (path.empty()) return;
    unlink(path.c_str());
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so for "/a.b/c" only the path itself
    // is removed.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
    const std::string stem = path.substr(0, dot);
    for (const char* extension : {".doc", ".xls"}) {
        const std::string sibling = stem + extension;
        if (sibling != path) unlink(sibling.c_str());
    }
}

}  // namespace keldrin::preview
