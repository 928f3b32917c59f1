#include "engine/raw/custom/CustomFileAnalyser.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/raw/RawFileType.h"
#include "platform/DataFolder.h"

namespace keldrin {

namespace {

constexpr char kScriptFolderName[] = "CustomFileScript";

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string InstalledScriptFolder() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !program.has_parent_path()) return {};
    return (program.parent_path().parent_path() / "share" / "keldrin" / kScriptFolderName).string();
}

}  // namespace

std::vector<std::string> CustomScriptFolders() {
    std::vector<std::string> folders;
    if (std::string data = platform::DataFile(kScriptFolderName); !data.empty())
        folders.push_back(std::move(data));
    if (std::string installed = InstalledScriptFolder(); !installed.empty())
        folders.push_back(std::move(installed));
    return folders;
}

int CustomTypeIndex(std::string_view extension) {
    if (extension.empty()) return -1;
    const std::string_view kept = extension.substr(0, std::min(extension.size(), kRawExtensionCapacity));
    for (int index = kFirstCustomRawType; index <= kLastCustomRawType; ++index) {
        const char* known = RawFileType::Extension(index);
        // The table fills in order and is never thinned, so the first empty slot is the next free one.
        if (*known == '\0') return RawFileType::AddCustomType(kept, std::string(extension) + " file");
        if (SameNoCase(kept, known)) return index;
    }
    return -1;
}

CustomFileAnalyser::CustomFileAnalyser() : CustomFileAnalyser(CustomScriptFolders()) {}

CustomFileAnalyser::CustomFileAnalyser(const std::vector<std::string>& folders)
    : IRawFileAnalyser(kCustomAnalyserId) {
    scripts_.LoadFolders(folders);
}

int CustomFileAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    (void)candidate;
    (void)device;
    return 0;
}

int CustomFileAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    std::string extension;
    if (!sector || !scripts_.MatchSector(std::span<const uint8_t>(sector, 512), extension)) return 0;
    const int type = CustomTypeIndex(extension);
    if (type < 0) return 0;  // every index is taken: no type to give it
    candidate.type = type;
    return 1;
}

void AppendCustomAnalyser(std::vector<std::unique_ptr<IRawFileAnalyser>>& list) {
    for (const auto& analyser : list)
        if (analyser && analyser->GetAnalyserId() == kCustomAnalyserId) return;
    list.push_back(std::make_unique<CustomFileAnalyser>());
}

}  // namespace keldrin
