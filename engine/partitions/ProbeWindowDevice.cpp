/*
 * Holds one contiguous run of sectors read from the disk and serves any read lying wholly inside
 * it from memory; other reads go to the disk. MayHoldData lets the searcher skip holes of a sparse
 * image file. It asks the disk once where its sectors lie in a file, then caches the last hole
 * range and data range that lseek reported.
 */
#include "engine/partitions/ProbeWindowDevice.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace keldrin {

bool ProbeWindowDevice::Load(int64_t first, int64_t count) {
    // Cleared before any check, so a rejected or failed load leaves an empty window for which
    // Sector answers null.
    count_ = 0;
    if (first < 0 || count <= 0) return false;
    bytes_.resize(static_cast<size_t>(count) * kSectorSize);
    if (!disk_->ReadSectors(bytes_.data(), first, count)) return false;
    first_ = first;
    count_ = count;
    return true;
}

const uint8_t* ProbeWindowDevice::Sector(int64_t sector) const {
    if (sector < first_ || sector >= first_ + count_) return nullptr;
    return bytes_.data() + (sector - first_) * kSectorSize;
}

bool ProbeWindowDevice::IsAllZero() const {
    const auto end = bytes_.begin() + count_ * kSectorSize;
    return std::all_of(bytes_.begin(), end, [](uint8_t b) { return b == 0; });
}

bool ProbeWindowDevice::MayHoldData(int64_t first, int64_t count) {
    if (count <= 0 || file_ == FileState::kNotAFile) return true;
    if (file_ == FileState::kUnknown) {
        int64_t offset = 0;
        // Decided on the first call: if the disk cannot place its sectors in a file, every range
        // is treated as possibly holding data.
        if (!disk_->LocateInFile(first, count, descriptor_, offset)) {
            file_ = FileState::kNotAFile;
            return true;
        }
        file_ = FileState::kFile;
        // Byte offset of sector 0 in the file: if sector 2048 lies at byte 1,049,600, the base is
        // 1,049,600 − 1,048,576 = 1024.
        fileBase_ = offset - first * kSectorSize;
    }
    const int64_t from = fileBase_ + first * kSectorSize;
    const int64_t to = from + count * kSectorSize;
    if (from >= holeFrom_ && to <= holeTo_) return false;
    if (from >= dataFrom_ && to <= dataTo_) return true;
    const off_t data = ::lseek(descriptor_, from, SEEK_DATA);
    if (data < 0) {
        // ENXIO: nothing but holes up to the end of the file. Anything else: the file system cannot
        // tell, so the sectors are read.
        if (errno != ENXIO) return true;
        holeFrom_ = from;
        holeTo_ = INT64_MAX;
        return false;
    }
    // The next data starts at or past the range's end, so the whole range is a hole; [from, data)
    // is kept for later calls.
    if (data >= to) {
        holeFrom_ = from;
        holeTo_ = data;
        return false;
    }
    const off_t hole = ::lseek(descriptor_, data, SEEK_HOLE);
    dataFrom_ = data;
    // A failed SEEK_HOLE leaves the cached data range open to the end.
    dataTo_ = hole > data ? hole : INT64_MAX;
    return true;
}

bool ProbeWindowDevice::ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) {
    // The bounds are written as differences, so adding firstSector and sectorCount cannot
    // overflow.
    if (sectorCount > 0 && firstSector >= first_ && sectorCount <= count_ &&
        firstSector - first_ <= count_ - sectorCount) {
        std::memcpy(buffer, Sector(firstSector), static_cast<size_t>(sectorCount) * kSectorSize);
        return true;
    }
    return disk_->ReadSectors(buffer, firstSector, sectorCount);
}

}  // namespace keldrin
