#include "engine/fat/FATFileProperties.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/fat/FATDataRunList.h"
#include "engine/fat/FatLayout.h"
#include "engine/model/FileTime.h"
#include "engine/model/Utf8Cut.h"

namespace keldrin::fat {

// Trees hold one of these per file: a new field must not grow the block unnoticed.
static_assert(sizeof(CFATFileProperties) <= 88);

CFATFileProperties::CFATFileProperties(std::string_view name, uint64_t size, uint16_t attributes)
    : FileSystemProperties(size, attributes) {
    const size_t length = Utf8PrefixLength(name, std::numeric_limits<uint16_t>::max());
    name_ = std::make_unique_for_overwrite<char[]>(length + 1);
    std::copy_n(name.data(), length, name_.get());
    name_[length] = '\0';
    nameLength_ = static_cast<uint16_t>(length);
}

std::unique_ptr<IDataRunList> CFATFileProperties::GetDataRunList() const {
    if (runs_.IsEmpty()) return nullptr;
    std::vector<Extent> extents;
    // A damaged string gives no extents at all: a partial list would copy a wrong file.
    if (!DecodeMappingPairs(runs_.GetBytes(), runs_.GetSize(), extents)) extents.clear();
    return std::make_unique<CFATDataRunList>(extents);
}

uint32_t CFATFileProperties::SetMark(uint32_t value) {
    mark_ = static_cast<uint8_t>(value);
    return 1;
}

uint64_t DosTimeToFileTime(uint16_t date, uint16_t time) {
    uint64_t out = 0;
    if (!CivilToFileTime(dostime::Year(date), dostime::Month(date), dostime::Day(date), dostime::Hours(time),
                         dostime::Minutes(time), dostime::HalfSeconds(time) * 2, out))
        return 0;
    return out;
}

}  // namespace keldrin::fat
