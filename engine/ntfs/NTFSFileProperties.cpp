#include "engine/ntfs/NTFSFileProperties.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "engine/model/SmallBlockPool.h"

namespace keldrin {

// The vtable pointer, five 64-bit values and 16 bytes of small fields, the last byte of which
// marks a named stream.
static_assert(sizeof(CNTFSFileProperties) == 64, "the fixed part of every NTFS file must stay 64 bytes");
static_assert(alignof(CNTFSFileProperties) <= SmallBlockPool::kGranule);
static_assert(sizeof(CNTFSFileProperties) % alignof(NTFSExtensionRecord) == 0);

std::unique_ptr<CNTFSFileProperties> CNTFSFileProperties::InitFromRecord(const NTFSPropertiesRecord& record) {
    constexpr size_t kMax16 = std::numeric_limits<uint16_t>::max();
    if (record.name.size() > kMax16 || record.extensionRecords.size() > kMax16 / 2) return nullptr;
    const StoredRunList& runs = record.storedRuns;
    const size_t bytes = BlockSize(record.extensionRecords.size(), record.name.size(), runs.GetSize());
    void* block = TreePool().Allocate(bytes);
    if (!block) return nullptr;

    std::unique_ptr<CNTFSFileProperties> properties(::new (block) CNTFSFileProperties(record));
    uint8_t* tail = properties->Tail();
    std::uninitialized_copy(record.extensionRecords.begin(), record.extensionRecords.end(),
                            reinterpret_cast<NTFSExtensionRecord*>(tail));
    char* name = reinterpret_cast<char*>(tail + record.extensionRecords.size() * sizeof(NTFSExtensionRecord));
    std::copy(record.name.begin(), record.name.end(), name);
    name[record.name.size()] = '\0';
    std::copy_n(runs.GetBytes(), runs.GetSize(), reinterpret_cast<uint8_t*>(name) + record.name.size() + 1);
    return properties;
}

CNTFSFileProperties::CNTFSFileProperties(const NTFSPropertiesRecord& record)
    : FileSystemProperties(record.size, record.attributes),
      streamCharacters_(record.streamCharacters),
      nameLength_(static_cast<uint16_t>(record.name.size())),
      recordSector_(record.recordSector),
      runBytes_(record.storedRuns.GetSize()),
      residentOffset_(record.storedRuns.IsEmpty() ? 0 : record.storedRuns.GetResidentOffset()),
      extensionCount_(static_cast<uint16_t>(record.extensionRecords.size())),
      manyNames_(record.manyNames ? 1 : 0) {
    SetTimes(record.creationTime, record.modificationTime, record.accessTime);
    state_ = record.state;
    checkState_ = record.checkState;
    mark_ = record.mark;
}

void CNTFSFileProperties::operator delete(CNTFSFileProperties* properties, std::destroying_delete_t) {
    const size_t bytes =
        BlockSize(properties->extensionCount_, properties->nameLength_, properties->runBytes_);
    properties->~CNTFSFileProperties();
    TreePool().Free(properties, bytes);
}

size_t CNTFSFileProperties::BlockSize(size_t extensions, size_t nameLength, size_t runBytes) {
    return sizeof(CNTFSFileProperties) + extensions * sizeof(NTFSExtensionRecord) + nameLength + 1 + runBytes;
}

const char* CNTFSFileProperties::GetName() const {
    return reinterpret_cast<const char*>(Tail() + extensionCount_ * sizeof(NTFSExtensionRecord));
}

size_t CNTFSFileProperties::StreamNameOffset() const {
    if (streamCharacters_ == 0) return 0;
    const char* name = GetName();
    size_t at = nameLength_;
    // Back over the stream's characters: each starts with a byte that is not a continuation.
    for (unsigned left = streamCharacters_; left > 0 && at > 0;) {
        --at;
        if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80) --left;
    }
    return at;
}

const uint8_t* CNTFSFileProperties::GetStoredRunBytes() const {
    if (runBytes_ == 0) return nullptr;
    return reinterpret_cast<const uint8_t*>(GetName()) + nameLength_ + 1;
}

std::span<const NTFSExtensionRecord> CNTFSFileProperties::GetExtensionRecords() const {
    return {reinterpret_cast<const NTFSExtensionRecord*>(Tail()), extensionCount_};
}

std::unique_ptr<IDataRunList> CNTFSFileProperties::GetDataRunList() const {
    return DecodeStoredRuns(GetStoredRunBytes(), runBytes_, residentOffset_);
}

uint32_t CNTFSFileProperties::SetMark(uint32_t value) {
    const uint32_t previous = mark_;
    mark_ = static_cast<uint8_t>(value);
    return previous;
}

namespace {

// The fields between the name and the stored extents: size, attributes, the three times, state,
// record sector and the 4-byte flag of the stored extents.
constexpr size_t kFixedSaved = 8 + 2 + 3 * 8 + 1 + 8 + 4;

// Little-endian fields; on a little-endian processor a plain copy, which compilers make one move.
template <typename T>
void Store(uint8_t*& at, T value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &value, sizeof(T));
    } else {
        const auto bits = static_cast<uint64_t>(value);
        for (size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    at += sizeof(T);
}

template <typename T>
T Take(const uint8_t*& at) {
    T value;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, at, sizeof(T));
    } else {
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t{at[i]} << (8 * i);
        value = static_cast<T>(bits);
    }
    at += sizeof(T);
    return value;
}

}  // namespace

void CNTFSFileProperties::Save(std::vector<uint8_t>& bytes) const {
    // Trees save millions of these: the record is sized once and stored field by field.
    const std::span<const NTFSExtensionRecord> extensions = GetExtensionRecords();
    const size_t runs = runBytes_ ? 4 + runBytes_ + 2 : 0;
    const size_t start = bytes.size();
    bytes.resize(start + 2 + nameLength_ + kFixedSaved + runs + 8 + 16 * extensions.size() + 3);
    uint8_t* at = bytes.data() + start;
    Store<uint16_t>(at, nameLength_);
    std::memcpy(at, GetName(), nameLength_);
    at += nameLength_;
    Store<uint64_t>(at, size_);
    Store<uint16_t>(at, attributes_);
    Store<uint64_t>(at, creationTime_);
    Store<uint64_t>(at, modificationTime_);
    Store<uint64_t>(at, accessTime_);
    Store<uint8_t>(at, state_);
    Store<int64_t>(at, recordSector_);
    Store<uint32_t>(at, runBytes_ ? 1 : 0);
    if (runBytes_) {
        // The saved form of a StoredRunList.
        Store<uint32_t>(at, runBytes_);
        std::memcpy(at, GetStoredRunBytes(), runBytes_);
        at += runBytes_;
        Store<uint16_t>(at, residentOffset_);
    }
    Store<uint64_t>(at, extensions.size());
    for (const NTFSExtensionRecord& e : extensions) {
        Store<int64_t>(at, e.sector);
        Store<uint64_t>(at, e.recordNumber);
    }
    Store<uint8_t>(at, checkState_);
    Store<uint8_t>(at, streamCharacters_);
    Store<uint8_t>(at, manyNames_);
}

std::unique_ptr<CNTFSFileProperties> CNTFSFileProperties::Load(StateSource& in) {
    NTFSPropertiesRecord record;
    const std::string name = in.String(in.U16());
    record.name = name;
    // The fixed fields in one fetch: a restore loads millions of these.
    uint8_t fixed[kFixedSaved];
    in.Bytes(fixed, sizeof fixed);
    const uint8_t* at = fixed;
    record.size = Take<uint64_t>(at);
    record.attributes = Take<uint16_t>(at);
    record.creationTime = Take<uint64_t>(at);
    record.modificationTime = Take<uint64_t>(at);
    record.accessTime = Take<uint64_t>(at);
    record.state = Take<uint8_t>(at);
    record.recordSector = Take<int64_t>(at);
    if (Take<uint32_t>(at) != 0) {
        // The saved form of a StoredRunList, its bytes and resident offset in one fetch.
        const uint32_t size = in.U32();
        if (size > StoredRunList::kMaxSavedBytes) {
            in.Fail();
            return nullptr;
        }
        uint8_t small[16];
        std::vector<uint8_t> large;
        uint8_t* runs = small;
        if (size + 2 > sizeof small) {
            large.resize(size + 2);
            runs = large.data();
        }
        if (!in.Bytes(runs, size + 2)) return nullptr;
        const uint8_t* offset = runs + size;
        record.storedRuns = StoredRunList::FromBytes(runs, size, Take<uint16_t>(offset));
    }
    const uint64_t extensions = in.U64();
    if (!in.Ok() || extensions > std::numeric_limits<uint16_t>::max() / 2) {
        in.Fail();
        return nullptr;
    }
    record.extensionRecords.resize(extensions);
    for (NTFSExtensionRecord& e : record.extensionRecords) {
        e.sector = in.I64();
        e.recordNumber = in.U64();
    }
    uint8_t last[3];
    in.Bytes(last, sizeof last);
    record.checkState = last[0];
    record.streamCharacters = last[1];
    record.manyNames = last[2] != 0;
    if (!in.Ok()) return nullptr;
    return InitFromRecord(record);
}

}  // namespace keldrin
