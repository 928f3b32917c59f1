#include "engine/ntfs/NTFSFileProperties.h"

#include <algorithm>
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

void CNTFSFileProperties::Save(std::vector<uint8_t>& bytes) const {
    StateAppender out(bytes);
    out.U16(nameLength_);
    out.Bytes(GetName(), nameLength_);
    out.U64(size_);
    out.U16(attributes_);
    out.U64(creationTime_);
    out.U64(modificationTime_);
    out.U64(accessTime_);
    out.U8(state_);
    out.I64(recordSector_);
    out.U32(runBytes_ ? 1 : 0);
    if (runBytes_) StoredRunList::FromBytes(GetStoredRunBytes(), runBytes_, residentOffset_).Save(out);
    const std::span<const NTFSExtensionRecord> extensions = GetExtensionRecords();
    out.U64(extensions.size());
    for (const NTFSExtensionRecord& e : extensions) {
        out.I64(e.sector);
        out.U64(e.recordNumber);
    }
    out.U8(checkState_);
    out.U8(streamCharacters_);
    out.U8(manyNames_);
}

std::unique_ptr<CNTFSFileProperties> CNTFSFileProperties::Load(StateSource& in) {
    NTFSPropertiesRecord record;
    const std::string name = in.String(in.U16());
    record.name = name;
    record.size = in.U64();
    record.attributes = in.U16();
    record.creationTime = in.U64();
    record.modificationTime = in.U64();
    record.accessTime = in.U64();
    record.state = in.U8();
    record.recordSector = in.I64();
    if (in.U32() != 0 && !StoredRunList::Load(in, record.storedRuns)) return nullptr;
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
    record.checkState = in.U8();
    record.streamCharacters = in.U8();
    record.manyNames = in.U8() != 0;
    if (!in.Ok()) return nullptr;
    return InitFromRecord(record);
}

}  // namespace keldrin
