// The records of a dynamic disk's database: its private header, the 128-byte blocks reassembled
// into records, and the volume, component, partition and disk records parsed and linked. Pure
// functions over bytes; the disks are read by CLDMDataBase.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace keldrin {

struct PrivHead {
    std::string diskId;         // the disk's GUID as text
    std::string diskGroupName;  // at most 31 characters
    uint64_t logicalDiskStart = 0;
    uint64_t logicalDiskSize = 0;
    uint64_t configStart = 0;
    uint64_t configSize = 0;
};

// The header of one sector, or nothing when the sector does not open with "PRIVHEAD".
std::optional<PrivHead> ParsePrivHead(std::span<const uint8_t> sector);

// One record put together from its head block and continuation blocks: the head block's first
// 24 bytes, then the record's data (exactly its data length).
struct LdmRawRecord {
    uint32_t group = 0;
    uint8_t flags = 0;
    uint8_t type = 0;
    std::vector<uint8_t> bytes;
};

// Walks the database in 128-byte blocks. A record longer than its head block takes the blocks of
// its group numbered 1, 2, ... in the order they stand in the database, each block once; a record
// whose blocks are missing, out of order or too short for its length is dropped. Memory follows
// the bytes of the database: a length no block count could carry drops the record unread.
std::vector<LdmRawRecord> GatherRecords(std::span<const uint8_t> database);

struct LdmVolumeRecord {
    uint64_t objectId = 0;
    std::string name;
    uint8_t volumeType = 0;
    uint64_t componentCount = 0;
    uint64_t size = 0;
    uint8_t partitionType = 0;
    std::array<uint8_t, 16> guid{};
    std::vector<size_t> components;  // indexes into LdmDatabase::components, first component first
};

struct LdmComponentRecord {
    uint64_t objectId = 0;
    std::string name;
    uint8_t layout = 0;
    uint64_t childCount = 0;
    uint64_t parentId = 0;
    uint64_t stripeSize = 0;  // kept, not used: stripes are always 128 sectors
    uint64_t columns = 0;
    std::vector<size_t> partitions;  // indexes into LdmDatabase::partitions
};

struct LdmPartitionRecord {
    uint64_t objectId = 0;
    std::string name;
    uint64_t start = 0;  // from the disk's logical disk start
    uint64_t volumeOffset = 0;
    uint64_t size = 0;
    uint64_t parentId = 0;
    uint64_t diskObjectId = 0;
    uint64_t index = 0;  // the column in a striped or RAID-5 set
    int disk = -1;       // index into LdmDatabase::disks; -1 when no disk record carries its id
};

struct LdmDiskRecord {
    uint64_t objectId = 0;
    std::string name;
    std::string diskId;  // the GUID as text (type 0x34); empty for type 0x44
    bool hasGuid = false;
    std::array<uint8_t, 16> guid{};  // type 0x44
};

struct LdmDatabase {
    std::vector<LdmVolumeRecord> volumes;
    std::vector<LdmComponentRecord> components;
    std::vector<LdmPartitionRecord> partitions;
    std::vector<LdmDiskRecord> disks;
};

// Parses the kept records by type and links them: a volume's components are those naming it as
// parent (the last in the database first), likewise a component's partitions, and a partition
// gets the first disk record of its disk id. A second record of an object id already seen among
// volumes or components is passed over, so no record is linked twice and links are never cycles.
LdmDatabase ParseDatabase(std::span<const uint8_t> database);

// Whether the volume can be built: type 3 or 4, a component, every component of layout 1 to 3 with
// a partition, every partition with its disk record.
bool IsAcceptedVolume(const LdmDatabase& database, const LdmVolumeRecord& volume);

// The 16 bytes of a disk GUID in the text form of the private header, in the order given (the
// bytes as they stand) and in the order of the mixed-endian GUID structure.
std::string GuidText(const std::array<uint8_t, 16>& guid);
std::string MixedEndianGuidText(const std::array<uint8_t, 16>& guid);

}  // namespace keldrin
