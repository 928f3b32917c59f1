/*
 * Serves FAT entries on demand. The constructor only sizes one slot per page of kPageSectors
 * sectors. Entry reads a page from the device the first time one of its clusters is asked for,
 * then keeps it for later calls. A page that fails to read is marked in failed_, so it is not read
 * again and all its clusters answer nothing.
 */
#include "engine/exfat/ExFatTable.h"

#include <algorithm>

#include "engine/bytes/LeReader.h"

namespace keldrin::exfat {

CExFatTable::CExFatTable(IStorageDevice& device, int64_t firstSector, uint32_t clusterCount)
    : device_(device), firstSector_(firstSector), entries_(uint64_t{clusterCount} + 2) {
    // Rounds up, so a last page that is only partly used still gets a slot; the table holds
    // clusterCount + 2 entries.
    const size_t pages = static_cast<size_t>((entries_ + kEntriesPerPage - 1) / kEntriesPerPage);
    pages_.resize(pages);
    failed_.assign(pages, false);
}

std::optional<uint32_t> CExFatTable::Entry(uint32_t cluster) {
    if (cluster >= entries_) return std::nullopt;
    const size_t page = cluster / kEntriesPerPage;
    if (failed_[page]) return std::nullopt;
    std::vector<uint32_t>& entries = pages_[page];
    if (entries.empty()) {
        const uint64_t first = uint64_t{page} * kEntriesPerPage;
        const uint64_t count = std::min<uint64_t>(kEntriesPerPage, entries_ - first);
        // Only the last page can be short. Its sector count covers count four-byte entries,
        // rounded up to a whole sector.
        const int64_t sectors = static_cast<int64_t>((count * 4 + kSectorSize - 1) / kSectorSize);
        std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * kSectorSize);
        if (!device_.ReadSectors(bytes.data(), firstSector_ + static_cast<int64_t>(page) * kPageSectors,
                                 sectors)) {
            failed_[page] = true;
            return std::nullopt;
        }
        const LeReader in(bytes);
        entries.resize(static_cast<size_t>(count));
        for (size_t i = 0; i < entries.size(); ++i) entries[i] = in.U32(i * 4);
    }
    return entries[cluster % kEntriesPerPage];
}

}  // namespace keldrin::exfat
