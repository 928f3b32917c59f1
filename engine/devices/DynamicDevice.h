// The sector device of a volume of dynamic disks: what every kind of volume shares. A volume is made
// of extents on the member disks (not owned); a member that is missing or cannot be read gives zeros
// that are counted in SectorsGivenAsZeros and kept in the volume's bad-sector map, as a disk read
// with "ignore bad sectors" does, so that no reader takes them for data.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/devices/BadSectorMap.h"
#include "engine/devices/StorageDevice.h"
#include "engine/devices/Volume.h"

namespace keldrin {

// One extent of a volume on a member disk.
struct DynamicExtent {
    int32_t column = 0;  // the partition's index in a striped or RAID-5 set
    std::string diskId;  // the member disk's id text, as its private header holds it
    int64_t start = 0;   // sector on the member disk; 0 when the disk was not found
    int64_t volumeOffset = 0;
    int64_t sectorCount = 0;
    IStorageDevice* disk = nullptr;  // null when no disk of the set carries the id
};

struct DynamicVolumeInfo {
    std::string diskGroupName;
    std::string volumeName;
    int fileSystemType = kFsUnknown;
    int64_t size = 0;  // sectors
};

enum DynamicVolumeKind : int {
    kDynamicSimple = 2,
    kDynamicMirror = 3,
    kDynamicSpanned = 4,
    kDynamicStriped = 5,
    kDynamicRaid5 = 6,
};

// "Simple", "Mirror", "Spanned", "Striped", "RAID-5"; "Unknown" for any other code.
const char* DynamicVolumeKindName(int kind);

class IDynamicDevice : public IStorageDevice {
  public:
    // True when both are of one kind and every extent of this volume is one of the other's.
    virtual bool IsSameVolume(IDynamicDevice& other) = 0;
    virtual int GetVolumeKind() = 0;
    virtual int GetFileSystemType() = 0;
    // Appends the volume's extents (a mirror's: those of its first plex, then its second).
    virtual void GetExtents(std::vector<DynamicExtent>& out) = 0;
    // There are no drive letters here: a volume is reached through its device.
    virtual char GetDriveLetter() { return 0; }
    // Like ReadSectors, but false as soon as any sector of the range cannot be given from the
    // members; nothing is counted. A mirror asks its plexes this way.
    virtual bool ReadComplete(void* buffer, int64_t firstSector, int64_t sectorCount) = 0;
    virtual const DynamicVolumeInfo& GetVolumeInfo() const = 0;
    virtual const CBadSectorMap& GetBadSectorMap() const = 0;
};

// The shared part of the five volume devices: the range checks, the counting of sectors given as
// zeros and the comparison of extents. Reading keeps no state but the counter and the map.
class DynamicVolumeDevice : public IDynamicDevice {
  public:
    bool ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) final;
    bool ReadComplete(void* buffer, int64_t firstSector, int64_t sectorCount) final;
    int64_t GetTotalSectors() override { return info_.size; }
    bool Open() override { return true; }
    bool Close() override { return true; }
    int64_t SectorsGivenAsZeros() override;
    bool ReadsConcurrently() override;

    bool IsSameVolume(IDynamicDevice& other) override;
    int GetVolumeKind() override { return kind_; }
    int GetFileSystemType() override { return info_.fileSystemType; }
    void GetExtents(std::vector<DynamicExtent>& out) override;
    const DynamicVolumeInfo& GetVolumeInfo() const override { return info_; }
    const CBadSectorMap& GetBadSectorMap() const override { return badSectors_; }

  protected:
    // Told of each run of volume sectors left as zeros because no member could give them.
    using GapSink = std::function<void(int64_t firstSector, int64_t sectorCount)>;

    DynamicVolumeDevice(int kind, DynamicVolumeInfo info, std::vector<DynamicExtent> extents);

    // Reads [first, first + count), all inside the volume, into out (already zeroed). False only when
    // the read must fail as a whole (RAID-5 with two members failing on one piece).
    virtual bool ReadRange(uint8_t* out, int64_t first, int64_t count, const GapSink& gaps) = 0;

    // Reads count sectors at diskSector of the extent's disk; a failed read is tried sector by
    // sector, and what still fails is left zero and told as a gap at volumeSector.
    static void ReadMember(const DynamicExtent& extent, uint8_t* out, int64_t diskSector, int64_t count,
                           int64_t volumeSector, const GapSink& gaps);

    const std::vector<DynamicExtent>& Extents() const { return extents_; }
    // The disks the device reads, once each.
    virtual void MemberDisks(std::vector<IStorageDevice*>& out);

    int kind_;
    DynamicVolumeInfo info_;
    std::vector<DynamicExtent> extents_;

  private:
    void TellGap(int64_t first, int64_t count);

    std::atomic<int64_t> givenAsZeros_{0};
    CBadSectorMap badSectors_;
};

// An extent a device can be made of: a positive count, and offsets and ends that fit in 63 bits.
bool IsUsableExtent(const DynamicExtent& extent);

// Orders extents by volume offset, and by column among equal offsets (stable).
void SortExtents(std::vector<DynamicExtent>& extents);

}  // namespace keldrin
