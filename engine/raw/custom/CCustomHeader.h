// One user file type, read from its script: the extension and the signatures a first sector must hold.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/raw/custom/CustomSignature.h"

namespace keldrin {

class CCustomHeader {
  public:
    // False when the script cannot be read or any of its lines is not valid. A script without a
    // valid FILEINFO line is loaded with an empty extension, one without FILESIGN lines with none.
    bool LoadScript(const std::string& path);
    // True when there is at least one signature and every one is found in the sector. A sector
    // shorter than 512 bytes matches nothing.
    bool MatchSector(std::span<const uint8_t> sector) const;

    const std::string& GetExtension() const { return extension_; }
    const std::vector<CustomSignature>& Signatures() const { return signatures_; }

  private:
    std::string extension_;
    std::vector<CustomSignature> signatures_;
};

}  // namespace keldrin
