#include "engine/ntfs/AttributeList.h"

#include <set>

#include "engine/bytes/LeReader.h"
#include "engine/ntfs/NtfsLayout.h"

namespace keldrin::ntfs {

std::vector<int64_t> ListedRecords(std::span<const uint8_t> list, int64_t skip) {
    const LeReader r(list);
    std::vector<int64_t> records;
    std::set<int64_t> seen;
    size_t pos = 0;
    while (r.Has(pos, list_entry::kFixedSize)) {
        const uint32_t type = r.U32(pos + list_entry::kType);
        const size_t length = r.U16(pos + list_entry::kLength);
        if (type == 0 || length < list_entry::kFixedSize) break;
        const int64_t number = RecordNumberOf(r.U64(pos + list_entry::kRecordReference));
        pos += length;
        if (number != skip && seen.insert(number).second) records.push_back(number);
    }
    return records;
}

}  // namespace keldrin::ntfs
