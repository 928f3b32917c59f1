// One signature of a user file-type script: bytes that a file's first sector holds at an offset.
#pragma once

#include <array>
#include <cstdint>

namespace keldrin {

inline constexpr uint32_t kMaxCustomSignatureOffset = 0x1F0;
inline constexpr uint32_t kMaxCustomSignatureLength = 16;

struct CustomSignature {
    uint32_t offset = 0;  // at most 0x1F0, so offset + length stays inside the 512-byte sector
    uint32_t length = 0;  // 0 to 16; 0 matches every sector
    std::array<uint8_t, kMaxCustomSignatureLength> bytes{};
};

}  // namespace keldrin
