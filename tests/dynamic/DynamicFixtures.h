// Small dynamic-disk sets for the tests: disks that hold only the sectors written to them, with
// failing ranges, and a builder of the database blocks the disks carry.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/devices/DynamicDevice.h"
#include "engine/devices/StorageDevice.h"

namespace keldrin::test {

// A disk of any size holding only what was written to it. An unwritten sector reads as its own
// number and the disk's tag (PatternAt), so a test sees which disk and sector a read reached.
// Reads touching a failing range, or running outside the disk, fail. Every read is logged.
class SparseDisk : public IStorageDevice {
  public:
    SparseDisk(int64_t sectors, uint32_t tag) : sectors_(sectors), tag_(tag) {}

    bool ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) override;
    int64_t GetTotalSectors() override { return sectors_; }
    bool Open() override { return true; }
    bool Close() override { return true; }

    void Write(int64_t sector, const void* bytes, size_t size);
    void Fail(int64_t first, int64_t count) { failing_.push_back({first, first + count}); }
    void Resize(int64_t sectors) { sectors_ = sectors; }

    std::vector<std::pair<int64_t, int64_t>> Reads() const;  // (first, count)

  private:
    int64_t sectors_;
    uint32_t tag_;
    std::map<int64_t, std::array<uint8_t, kSectorSize>> written_;
    std::vector<std::pair<int64_t, int64_t>> failing_;
    mutable std::mutex lock_;
    std::vector<std::pair<int64_t, int64_t>> reads_;
};

// The unwritten sector of a SparseDisk: tag in bytes 0-3, the sector number in bytes 8-15 (both
// little-endian), the rest zero.
std::array<uint8_t, kSectorSize> PatternAt(uint32_t tag, int64_t sector);
// Tag and sector of a pattern sector read back.
std::pair<uint32_t, int64_t> PatternOf(const uint8_t* sector);

// The database's variable-width fields.
std::vector<uint8_t> VarNumber(uint64_t value);
std::vector<uint8_t> VarText(const std::string& text);

// Records laid out as the database holds them, each as its data bytes (from offset 24 on).
struct VolumeFields {
    uint64_t id = 0;
    std::string name;
    uint8_t volumeType = 3;
    uint64_t components = 1;
    uint64_t size = 0;
    uint8_t partitionType = 0x07;
};
std::vector<uint8_t> VolumeData(const VolumeFields& v);
std::vector<uint8_t> ComponentData(uint64_t id, const std::string& name, uint8_t layout, uint64_t children,
                                   uint64_t parent);
// With index (the head block's flags then carry 0x08) when index >= 0.
std::vector<uint8_t> PartitionData(uint64_t id, const std::string& name, uint64_t start,
                                   uint64_t volumeOffset, uint64_t size, uint64_t parent, uint64_t disk,
                                   int64_t index = -1);
std::vector<uint8_t> DiskData(uint64_t id, const std::string& name, const std::string& diskId);
std::vector<uint8_t> DiskGuidData(uint64_t id, const std::string& name, const std::array<uint8_t, 16>& guid);

// The 128-byte blocks of a database. Each record gets a group of its own and as many blocks as its
// data needs; Blocks() lays them out in order, after the empty blocks a real database opens with.
class DatabaseBuilder {
  public:
    struct Block {
        std::array<uint8_t, 128> bytes{};
    };
    // Adds a record; answers its blocks' index range in the list, head first.
    std::pair<size_t, size_t> Add(uint8_t type, const std::vector<uint8_t>& data, uint8_t flags = 0);
    std::vector<Block>& List() { return blocks_; }
    std::vector<uint8_t> Bytes() const;

  private:
    std::vector<Block> blocks_;
    uint32_t nextGroup_ = 1;
};

// A disk of a set: an MBR entry of type 0x42 (when marked), the private header in the last
// sector, the database at configStart.
struct DiskSpec {
    int64_t sectors = 20000;
    std::string diskId;
    std::string group = "TestDg0";
    int64_t logicalStart = 63;
    int64_t configStart = 0;  // 0: 2048 sectors before the end
    bool marked = true;
};
void WriteDynamicDisk(SparseDisk& disk, const DiskSpec& spec, const std::vector<uint8_t>& database);

}  // namespace keldrin::test
