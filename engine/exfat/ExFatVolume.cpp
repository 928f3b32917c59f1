/*
 * Opens the file system once, in the constructor, only to copy its label and size, then lets it
 * go. GetVolumeLabel later copies the kept label into the caller's buffer.
 */
#include "engine/exfat/ExFatVolume.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/exfat/ExFatFileSystem.h"
#include "engine/model/Utf8Cut.h"

namespace keldrin::exfat {

CExFatVolume::CExFatVolume(IStorageDevice* device, int64_t firstSector) {
    try {
        const std::unique_ptr<CExFatFileSystem> fs = CExFatFileSystem::Open(device, firstSector);
        // A null Open leaves the defaults: kFsUnknown, an empty label and size 0.
        if (!fs) return;
        label_ = fs->Label();
        totalSectors_ = fs->Geometry().volumeSectors;
        type_ = kFsExFat;
    } catch (const std::exception&) {
        // Out of memory: no volume.
        type_ = kFsUnknown;
        label_.clear();
        totalSectors_ = 0;
    }
}

void CExFatVolume::GetVolumeLabel(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    // At most size - 1 bytes, as chosen by Utf8PrefixLength, leaving room for the terminator. Size
    // 1 gives an empty string.
    const size_t n = Utf8PrefixLength(label_, size - 1);
    std::memcpy(buffer, label_.data(), n);
    buffer[n] = '\0';
}

}  // namespace keldrin::exfat
