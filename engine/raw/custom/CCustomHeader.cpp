#include "engine/raw/custom/CCustomHeader.h"

#include <cstring>

#include "engine/raw/custom/CScriptProcess.h"

namespace keldrin {

bool CCustomHeader::LoadScript(const std::string& path) {
    CScriptProcess script;
    if (!script.OpenScript(path) || !script.ValidateScript()) return false;
    script.ReadFileInfo(extension_);
    signatures_.clear();
    CustomSignature signature;
    for (int index = 0; script.ReadNextSign(index, signature);) signatures_.push_back(signature);
    return true;
}

bool CCustomHeader::MatchSector(std::span<const uint8_t> sector) const {
    if (signatures_.empty() || sector.size() < 512) return false;
    for (const CustomSignature& s : signatures_)
        if (s.length != 0 && std::memcmp(sector.data() + s.offset, s.bytes.data(), s.length) != 0)
            return false;
    return true;
}

}  // namespace keldrin
