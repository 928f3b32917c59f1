#include "engine/devices/SliceFileName.h"

#include <sys/stat.h>

#include <charconv>

namespace keldrin {
namespace {

// The path up to and including the last "." of its last component, or the whole path and a "."
// when the last component has none.
std::string Stem(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".";
    return path.substr(0, dot + 1);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string SliceFileName(const std::string& imagePath, int slice) {
    return Stem(imagePath) + "part" + std::to_string(slice) + ".kdf";
}

std::string CompanionFileName(const std::string& imagePath) {
    return Stem(imagePath) + "kdp";
}

std::string BadSectorsFileName(const std::string& imagePath) {
    return Stem(imagePath) + "badsectors";
}

std::string ImagePathFor(const std::string& typed) {
    if (typed.empty()) return {};
    struct stat st {};
    if (typed.back() == '/' || (::stat(typed.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        return typed + (typed.back() == '/' ? "" : "/") + kDefaultImageFileName;
    }
    const size_t slash = typed.rfind('/');
    const std::string name = slash == std::string::npos ? typed : typed.substr(slash + 1);
    if (name == "*.kdi") return {};
    return EndsWith(typed, ".kdi") ? typed : typed + ".kdi";
}

std::optional<int> SliceNumberOfName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!EndsWith(name, ".kdf")) return std::nullopt;
    const size_t end = name.size() - 4;
    size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (start == end || start < 4 || name.compare(start - 4, 4, "part") != 0) return std::nullopt;
    int number = 0;
    const auto [ptr, ec] = std::from_chars(name.data() + start, name.data() + end, number);
    if (ec != std::errc{} || ptr != name.data() + end) return std::nullopt;
    return number;
}

}  // namespace keldrin
