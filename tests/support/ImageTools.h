// The test images made by the image tools beside the corpus, their manifests and layouts, and
// the oracles run over them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace keldrin::testing {

// Runs the image tools into dir for the images named in only ("fat16,disk-mbr"), with options
// ("--keep-staging"); false when they cannot run here (they need root and the tools folder),
// which the caller turns into a skip. Runs of all test processes take turns: the tools probe loop
// mounts in one fixed folder, so two at once spoil each other.
bool MakeToolImages(const std::filesystem::path& dir, const std::string& only,
                    const std::string& options = {});

// path in single quotes for a shell command.
std::string Quoted(const std::filesystem::path& path);

// Runs a shell command line; true when it exited with 0. For the tools that make test volumes.
bool Shell(const std::string& command);
// The same, answering what it printed on standard output (without the last newline); empty when
// it failed.
std::string Capture(const std::string& command);
// Whether a program is on the PATH.
bool HaveTool(const std::string& name);

// One file of a manifest whose contents are known (folders, and files without a sha256, are left out).
struct ManifestFile {
    std::string path;  // "Folder/name", "p1:Folder/name" on disks
    std::string sha256;
    bool deleted = false;
    std::string note;  // "lost by quick re-format", "fragments=3", ...
    std::string Name() const { return Path().substr(Path().rfind('/') + 1); }
    bool InFolder() const { return Path().find('/') != std::string::npos; }
    // The path inside its volume, without a disk's "pN:".
    std::string Path() const {
        const size_t colon = path.find(':');
        const bool onDisk =
            path.size() > 2 && path[0] == 'p' && colon != std::string::npos && path.find('/') > colon;
        return onDisk ? path.substr(colon + 1) : path;
    }
};
std::vector<ManifestFile> ReadManifest(const std::filesystem::path& manifest);

// Start sector of the first partition of a disk's layout file holding file system fs ("NTFS").
std::optional<int64_t> LayoutStart(const std::filesystem::path& layout, const std::string& fs);

// (sha256, file name) of every regular file under dir.
std::set<std::pair<std::string, std::string>> WrittenFiles(const std::filesystem::path& dir);

// The file names fls lists anywhere in image (orphans too).
std::set<std::string> FlsNames(const std::filesystem::path& image);

}  // namespace keldrin::testing
