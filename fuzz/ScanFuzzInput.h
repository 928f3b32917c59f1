// What the scan-analyser fuzz targets share: the input laid out as pieces of a sparse device, and
// the device fed to one analyser in blocks as the scan's driver feeds it.
//
// Pieces follow one another from the given offset, each 2 bytes of first sector, 1 byte of sector
// count - 1, and that many sectors of bytes (the last may be short).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/search/FileSystemSearchController.h"
#include "engine/search/SearchCounters.h"
#include "tests/support/MemoryDevice.h"

namespace keldrin::fuzz {

inline void WritePieces(test::MemoryDevice& device, const uint8_t* data, size_t size, size_t at) {
    const int64_t sectors = device.GetTotalSectors();
    while (at + 3 <= size) {
        const int64_t sector = (data[at] | data[at + 1] << 8) % sectors;
        const size_t want = (size_t{data[at + 2]} + 1) * kSectorSize;
        at += 3;
        const size_t take = std::min(want, size - at);
        const size_t room = static_cast<size_t>(sectors - sector) * kSectorSize;
        std::memcpy(device.bytes.data() + sector * kSectorSize, data + at, std::min(take, room));
        at += take;
    }
}

// The whole device through the analyser in blocks of block sectors, then EndSearch.
inline void ScanInBlocks(IFileSystemSearchController& analyser, test::MemoryDevice& device, int64_t block) {
    const int64_t sectors = device.GetTotalSectors();
    analyser.SetDevice(&device);
    analyser.SetBlockSize(block);
    analyser.BeginSearch();
    SearchCounters counters;
    for (int64_t first = 0; first < sectors; first += block)
        analyser.AnalyzeSectors(first, std::min(block, sectors - first), counters);
    analyser.EndSearch();
}

}  // namespace keldrin::fuzz
