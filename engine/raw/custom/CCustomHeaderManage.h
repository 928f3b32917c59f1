// Every user file type of the script folders, in folder order, and which of them a sector begins.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/raw/custom/CCustomHeader.h"

namespace keldrin {

class CCustomHeaderManage {
  public:
    // Replaces the list with the valid "*.fhs" scripts of folder (any case of the extension), in
    // the byte order of their names. A missing folder gives an empty list.
    void LoadFolder(const std::string& folder);
    // The same for several folders, one after the other: the first folder's scripts come first.
    void LoadFolders(const std::vector<std::string>& folders);
    // The extension of the first script that matches; false when none does. Scripts without an
    // extension never match: they would give a type without a name.
    bool MatchSector(std::span<const uint8_t> sector, std::string& extension) const;
    void Clear() { headers_.clear(); }

    const std::vector<CCustomHeader>& Headers() const { return headers_; }

  private:
    void AppendFolder(const std::string& folder);

    std::vector<CCustomHeader> headers_;
};

}  // namespace keldrin
