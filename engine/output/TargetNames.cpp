#include "engine/output/TargetNames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "engine/output/OutputFile.h"
#include "engine/output/SafeName.h"

namespace keldrin::output {
namespace {

// Enough for any real folder; a bound so that a file system answering "exists" to everything
// cannot hold the walk forever.
constexpr int kMaxFolderSuffix = 1000000;
constexpr int kMaxFileSuffix = 1000;

std::string Suffix(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "_%03d", i);
    return text;
}

int MakeDirectoryAt(int parent, const std::string& name) {
    return ::mkdirat(parent, name.c_str(), 0777) == 0 ? 0 : errno;
}

}  // namespace

void SplitPath(std::string_view path, std::string& folder, std::string& name) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        folder = ".";
        name = path;
        return;
    }
    folder = path.substr(0, slash == 0 ? 1 : slash);
    name = path.substr(slash + 1);
}

int CreateUniqueDirectoryAt(int parent, std::string& name) {
    int error = MakeDirectoryAt(parent, name);
    if (error != EEXIST) return error;
    for (int i = 0; i < kMaxFolderSuffix; ++i) {
        std::string candidate = JoinWithin(name, Suffix(i), {});
        error = MakeDirectoryAt(parent, candidate);
        if (error == 0) name = std::move(candidate);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

bool CreateUniqueDirectory(std::string& path) {
    std::string folder, name;
    SplitPath(path, folder, name);
    const FolderHandle parent = FolderHandle::Open(AT_FDCWD, folder);
    if (!parent.IsOpen() || CreateUniqueDirectoryAt(parent.Get(), name) != 0) return false;
    path = folder == "/" ? "/" + name : folder + "/" + name;
    return true;
}

int CreateUniqueFileAt(int folder, const std::string& name, std::string& made) {
    int error = CreateNewFileAt(folder, name);
    if (error == 0) made = name;
    if (error != EEXIST) return error;
    std::string_view base, extension;
    SplitExtension(name, base, extension);
    for (int i = 0; i < kMaxFileSuffix; ++i) {
        std::string candidate = JoinWithin(base, Suffix(i), extension);
        error = CreateNewFileAt(folder, candidate);
        if (error == 0) made = std::move(candidate);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

int CreateUniqueFile(const std::string& folder, const std::string& name, std::string& outPath) {
    const FolderHandle handle = FolderHandle::Open(AT_FDCWD, folder);
    if (!handle.IsOpen()) return handle.Error();
    std::string made;
    const int error = CreateUniqueFileAt(handle.Get(), name, made);
    if (error == 0) outPath = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + made;
    return error;
}

}  // namespace keldrin::output
