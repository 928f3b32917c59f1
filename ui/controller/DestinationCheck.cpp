/*
 * Validates the folder typed or picked for recovered files. Checks that only read the path string
 * and the existing folders come first. The checks that write follow: a read-only file system test,
 * then a probe file. Separately, the path is compared with the image files being read, component
 * by component after the file system resolves both. Each refusal code maps to a message and a
 * warning flag.
 */
#include "ui/controller/DestinationCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/DriveSpace.h"
#include "ui/controller/Messages.h"

namespace keldrin::ui {
namespace {

// Counts UTF-8 characters by skipping continuation bytes of the form 10xxxxxx, so "é", which is
// two bytes, counts once.
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// Creates the probe file and removes it again; a file of that name that was there already is left
// alone and the folder's write permission decides.
bool CanWriteIn(const std::string& folder) {
    // folder must not be empty, because back() on an empty string is undefined. The only caller
    // checks for empty first.
    std::string probe = folder;
    if (probe.back() != '/') probe += '/';
    probe += kWriteProbeName;
    // O_EXCL makes sure an existing file of that name is never opened or deleted. Read-only access
    // is enough, since creating the file already proves the folder is writable.
    const int fd = open(probe.c_str(), O_CREAT | O_EXCL | O_RDONLY | O_CLOEXEC, 0600);
    // Any error other than EEXIST means the folder cannot be written.
    if (fd < 0) return errno == EEXIST && access(folder.c_str(), W_OK) == 0;
    close(fd);
    // The folder counts as writable only if the probe can be removed again.
    return unlink(probe.c_str()) == 0;
}

}  // namespace

// The name checks run first, so nothing is ever written for a path that fails them.
int CheckDestination(const std::string& path) {
    const int code = CheckDestinationName(path);
    return code != kDestinationOk ? code : CheckDestinationWritable(path);
}

int CheckDestinationName(const std::string& typed) {
    // The length check runs before the empty check and counts characters. The next check counts
    // bytes.
    if (CharacterCount(typed) > kMaxDestinationLength) return kDestinationTooLong;
    if (typed.empty()) return kDestinationEmpty;
    // A single-byte path such as "/" is refused, while "/a" goes on.
    if (typed.size() < 2) return kDestinationInvalidName;
    std::string path = typed;
    // The slash is appended so that a last component starting with a dot is caught too: "/tmp/.x"
    // becomes "/tmp/.x/", which contains "/.". The same holds for "/tmp/." and "/..".
    if (path.back() != '/') path += '/';
    if (path.find("/.") != std::string::npos) return kDestinationInvalidName;
    // "tmp/out" reaches this point and is refused as relative.
    if (path.front() != '/') return kDestinationNotAbsolute;
    if (path.find_first_of("*?:\"<>|") != std::string::npos) return kDestinationInvalidSymbol;
    // No existing ancestor folder is treated as a path that runs through a file.
    if (platform::NearestExistingFolder(path).empty()) return kDestinationThroughFile;
    return kDestinationOk;
}

int CheckDestinationWritable(const std::string& path) {
    const std::string existing = platform::NearestExistingFolder(path);
    if (existing.empty()) return kDestinationInvalidName;
    // The read-only test comes before the probe, so a read-only mount reports
    // kDestinationNotWritable rather than kDestinationFolderNotWritable.
    if (platform::QueryDriveSpace(existing).readOnly) return kDestinationNotWritable;
    if (!CanWriteIn(existing)) return kDestinationFolderNotWritable;
    return kDestinationOk;
}

int CheckDestinationAgainstSources(const std::string& path, const std::vector<std::string>& sourceFiles) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();  // "disk.img/" is disk.img
    const fs::path wanted = fs::weakly_canonical(trimmed, error);
    // A path that cannot be resolved is not refused here.
    if (error || trimmed.empty()) return kDestinationOk;
    for (const std::string& source : sourceFiles) {
        if (source.empty()) continue;
        const fs::path image = fs::weakly_canonical(source, error);
        // Sources that are empty or cannot be resolved are skipped, not refused.
        if (error) continue;
        if (wanted == image) return kDestinationIsSourceImage;
        // Component by component: "/a/disk.img2" is not inside "/a/disk.img".
        auto [imageEnd, wantedAt] = std::mismatch(image.begin(), image.end(), wanted.begin(), wanted.end());
        if (imageEnd == image.end()) return kDestinationInsideSourceImage;
    }
    return kDestinationOk;
}

// kDestinationOk gives a null text. kDestinationInvalidName and kDestinationNotAbsolute share one
// message. Any unlisted code gives "Unknown error!" with the warning flag set.
DestinationMessage MessageForDestination(int code) {
    switch (code) {
        case kDestinationOk:
            return {};
        case kDestinationNoDisk:
            return {QT_TRANSLATE_NOOP("Keldrin", "No disk in the drive!"), false};
        case kDestinationNoDrive:
            return {QT_TRANSLATE_NOOP("Keldrin", "The specific drive does not exist!"), false};
        case kDestinationNotFormatted:
            return {QT_TRANSLATE_NOOP("Keldrin", "The drive is not formatted!"), false};
        case kDestinationInvalidName:
        case kDestinationNotAbsolute:
            return {QT_TRANSLATE_NOOP("Keldrin", "Invalid path name!"), true};
        case kDestinationRamDisk:
            return {QT_TRANSLATE_NOOP("Keldrin", "The drive is a RAM disk!"), false};
        case kDestinationNotReady:
            return {QT_TRANSLATE_NOOP("Keldrin", "The drive is not ready!"), false};
        case kDestinationNotWritable:
            return {QT_TRANSLATE_NOOP("Keldrin", "The drive is not writable!"), false};
        case kDestinationInvalidParameter:
            return {QT_TRANSLATE_NOOP("Keldrin", "Invalid parameter!"), true};
        case kDestinationInvalidSymbol:
            return {QT_TRANSLATE_NOOP("Keldrin", "Invalid symbol!"), true};
        case kDestinationTooLong:
            return {QT_TRANSLATE_NOOP("Keldrin", "Path too long!"), false};
        case kDestinationIsSourceImage:
            return {QT_TRANSLATE_NOOP("Keldrin",
                                      "This is the disk image being read. Choose a folder elsewhere for the "
                                      "recovered files."),
                    true};
        case kDestinationInsideSourceImage:
            return {QT_TRANSLATE_NOOP("Keldrin",
                                      "This path lies inside the disk image being read, which is a file and "
                                      "holds no folders. Choose a folder elsewhere for the recovered files."),
                    true};
        case kDestinationThroughFile:
            return {QT_TRANSLATE_NOOP("Keldrin",
                                      "A part of this path is a file, not a folder. Choose a folder for the "
                                      "recovered files."),
                    true};
        case kDestinationFolderNotWritable:
            return {QT_TRANSLATE_NOOP("Keldrin",
                                      "You cannot write in this folder. Choose a folder of your own, or ask "
                                      "its owner for write access."),
                    true};
        case kDestinationEmpty:
            return {QT_TRANSLATE_NOOP("Keldrin", "Please select a folder to save the recovered files!"),
                    false};
        default:
            return {QT_TRANSLATE_NOOP("Keldrin", "Unknown error!"), true};
    }
}

}  // namespace keldrin::ui
