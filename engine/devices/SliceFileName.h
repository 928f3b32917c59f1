// The names of the files of one disk image, all made from the description file's path.
#pragma once

#include <optional>
#include <string>

namespace keldrin {

// The name a new image gets when the user names only a folder.
inline constexpr const char* kDefaultImageFileName = "Keldrin_DiskImageFile.kdi";

// "/img/disk.kdi", 0 → "/img/disk.part0.kdf"; a name without "." gets ".part<N>.kdf" appended.
// Only the last component counts: a "." in a folder name is not an extension.
std::string SliceFileName(const std::string& imagePath, int slice);
// The companion file: the extension made ".kdp" ("/img/disk" → "/img/disk.kdp").
std::string CompanionFileName(const std::string& imagePath);
// The list of unreadable source sectors beside the image: "/img/disk.kdi" → "/img/disk.badsectors".
std::string BadSectorsFileName(const std::string& imagePath);

// The path a typed name stands for: ".kdi" appended when it does not end in it, the default name
// inside a folder given with a trailing "/" or naming an existing folder; empty for an empty name
// or one that is just "*.kdi".
std::string ImagePathFor(const std::string& typed);

// The slice number a slice file's name carries ("disk.part12.kdf" → 12), else null.
std::optional<int> SliceNumberOfName(const std::string& path);

}  // namespace keldrin
