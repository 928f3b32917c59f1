/*
 * Builds, saves and reloads the properties record kept for each file or folder of a FAT tree, and
 * converts DOS timestamps. The constructor copies the name into an owned buffer that always ends
 * in a NUL. Save writes the fields in one fixed order, and Load reads them back in that same order
 * before rebuilding the object through the constructor and setters. GetDataRunList decodes the
 * stored extent string only when it is asked for.
 */
#include "engine/fat/FATFileProperties.h"

#include <algorithm>
#include <limits>
#include <string>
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
    // The cap of 65535 bytes is what lets the cast to uint16_t below keep every bit of the length.
    const size_t length = Utf8PrefixLength(name, std::numeric_limits<uint16_t>::max());
    // The buffer starts out uninitialised; the copy and the terminator together fill all length +
    // 1 bytes.
    name_ = std::make_unique_for_overwrite<char[]>(length + 1);
    std::copy_n(name.data(), length, name_.get());
    name_[length] = '\0';
    nameLength_ = static_cast<uint16_t>(length);
}

std::unique_ptr<IDataRunList> CFATFileProperties::GetDataRunList() const {
    // Without stored runs, the caller gets null, not an empty list.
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

void CFATFileProperties::Save(std::vector<uint8_t>& bytes) const {
    StateAppender out(bytes);
    out.U16(nameLength_);
    out.Bytes(GetName(), nameLength_);
    out.U64(size_);
    out.U16(attributes_);
    out.U64(creationTime_);
    out.U64(modificationTime_);
    out.U64(accessTime_);
    out.U8(state_);
    out.U32(firstCluster_);
    out.U32(parentCluster_);
    // The 1 or 0 tells Load whether an extent block follows; Load must read the fields in exactly
    // this order.
    out.U32(runs_.IsEmpty() ? 0 : 1);
    if (!runs_.IsEmpty()) runs_.Save(out);
    out.U8(checkState_);
}

std::unique_ptr<CFATFileProperties> CFATFileProperties::Load(StateSource& in) {
    const std::string name = in.String(in.U16());
    const uint64_t size = in.U64();
    const uint16_t attributes = in.U16();
    const uint64_t creation = in.U64();
    const uint64_t modification = in.U64();
    const uint64_t access = in.U64();
    const uint8_t state = in.U8();
    const uint32_t firstCluster = in.U32();
    const uint32_t parentCluster = in.U32();
    StoredRunList runs;
    // A flag of 0 leaves runs empty; a nonzero flag whose extents fail to load ends the load with
    // null.
    if (in.U32() != 0 && !StoredRunList::Load(in, runs)) return nullptr;
    const uint8_t checkState = in.U8();
    // A single check after all the reads decides, so a short stream builds no object from partly
    // read values.
    if (!in.Ok()) return nullptr;
    // The name goes back through the constructor, so a loaded name gets the same cut and copy as a
    // new one.
    auto p = std::make_unique<CFATFileProperties>(name, size, attributes);
    p->SetTimes(creation, modification, access);
    p->SetState(state);
    p->SetFirstCluster(firstCluster);
    p->SetParentCluster(parentCluster);
    p->SetStoredRuns(std::move(runs));
    p->SetCheckState(checkState);
    return p;
}

uint64_t DosTimeToFileTime(uint16_t date, uint16_t time) {
    uint64_t out = 0;
    // DOS keeps seconds in two-second steps, so a stored 29 becomes 58 seconds. A date and time
    // that name no real moment, such as month 0, make CivilToFileTime fail, and the answer is then
    // 0.
    if (!CivilToFileTime(dostime::Year(date), dostime::Month(date), dostime::Day(date), dostime::Hours(time),
                         dostime::Minutes(time), dostime::HalfSeconds(time) * 2, out))
        return 0;
    return out;
}

}  // namespace keldrin::fat
