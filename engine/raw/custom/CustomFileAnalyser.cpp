#include "engine/raw/custom/CustomFileAnalyser.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "engine/raw/RawFileType.h"
#include "platform/DataFolder.h"
#include "shared/Log.h"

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
    const std::string_view kept =
        extension.substr(0, std::min(extension.size(), kRawCustomExtensionCapacity));
    for (int index = kFirstCustomRawType; index <= kLastCustomRawType; ++index) {
        const char* known = RawFileType::Extension(index);
        // The table fills in order and is never thinned, so the first empty slot is the next free one.
        if (*known == '\0') return RawFileType::AddCustomType(kept, std::string(extension) + " file");
        if (SameNoCase(kept, known)) return index;
    }
    // Once, not once per matching sector.
    static std::once_flag logged;
    std::call_once(logged, [&] {
        LogError("No type index is left for the user's file type %.*s: its script is skipped",
                 static_cast<int>(kept.size()), kept.data());
    });
    return -1;
}

int RegisterCustomTypes() {
    CCustomHeaderManage scripts;
    scripts.LoadFolders(CustomScriptFolders());
    for (const CCustomHeader& header : scripts.Headers()) CustomTypeIndex(header.GetExtension());
    return static_cast<int>(RawFileType::CustomTypes().size());
}

CustomFileAnalyser::CustomFileAnalyser() : CustomFileAnalyser(CustomScriptFolders()) {}

CustomFileAnalyser::CustomFileAnalyser(const std::vector<std::string>& folders)
    : IRawFileAnalyser(kCustomAnalyserId) {
    scripts_.LoadFolders(folders);
    FindLeadingBytes();
}

void CustomFileAnalyser::FindLeadingBytes() {
    std::vector<const CCustomHeader*> active;
    for (const CCustomHeader& header : scripts_.Headers())
        if (!header.GetExtension().empty() && !header.Signatures().empty()) active.push_back(&header);
    canMatch_ = !active.empty();
    if (!canMatch_) return;
    // The first offset where every active script names two bytes; a handful of scripts of a few
    // signatures each, so trying each offset is cheap.
    for (uint32_t at = 0; at + 2 <= 512; ++at) {
        std::vector<uint16_t> values;
        for (const CCustomHeader* header : active) {
            const std::vector<CustomSignature>& signatures = header->Signatures();
            const auto covering =
                std::find_if(signatures.begin(), signatures.end(), [at](const CustomSignature& s) {
                    return s.length >= 2 && s.offset <= at && at + 2 <= s.offset + s.length;
                });
            if (covering == signatures.end()) break;
            const uint32_t i = at - covering->offset;
            values.push_back(static_cast<uint16_t>(covering->bytes[i] | covering->bytes[i + 1] << 8));
        }
        if (values.size() == active.size()) {
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            leadingOffset_ = static_cast<int>(at);
            leadingValues_ = std::move(values);
            return;
        }
    }
}

bool CustomFileAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    if (leadingOffset_ < 0) return false;
    values = leadingValues_;
    return true;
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
    auto custom = std::make_unique<CustomFileAnalyser>();
    if (custom->CanMatch()) list.push_back(std::move(custom));
}

}  // namespace keldrin
