#include "engine/raw/custom/CCustomHeaderManage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace keldrin {

namespace {

bool IsScriptName(const std::string& name) {
    if (name.size() <= 4) return false;
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix == ".fhs";
}

}  // namespace

void CCustomHeaderManage::LoadFolder(const std::string& folder) {
    LoadFolders({folder});
}

void CCustomHeaderManage::LoadFolders(const std::vector<std::string>& folders) {
    Clear();
    for (const std::string& folder : folders) AppendFolder(folder);
}

void CCustomHeaderManage::AppendFolder(const std::string& folder) {
    if (folder.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> scripts;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsScriptName(it->path().filename().string()))
            scripts.push_back(it->path());
    }
    // The directory's own order differs between file systems; names make it the same everywhere.
    std::sort(scripts.begin(), scripts.end());
    for (const fs::path& path : scripts) {
        CCustomHeader header;
        if (header.LoadScript(path.string())) headers_.push_back(std::move(header));
    }
}

bool CCustomHeaderManage::MatchSector(std::span<const uint8_t> sector, std::string& extension) const {
    for (const CCustomHeader& header : headers_) {
        if (header.GetExtension().empty() || !header.MatchSector(sector)) continue;
        extension = header.GetExtension();
        return true;
    }
    return false;
}

}  // namespace keldrin
