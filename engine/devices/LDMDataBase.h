// Reads the database of every dynamic disk of a disk list and makes one device per volume it
// describes: simple, spanned, striped, mirrored or RAID-5, with members missing where a disk of the
// set is not in the list.
//
// Choices where the on-disk format leaves room:
// - A disk record holding the disk's GUID as 16 bytes (type 0x44) finds its disk by the GUID's text
//   (lower-case, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"), the bytes taken in the order they stand
//   and, failing that, in the mixed-endian order of the GUID structure; private header ids are
//   compared without regard to case.
// - Rows and columns of striped and RAID-5 volumes are counted in 64 bits: positions past 2^31
//   sectors are read where they lie.
// - A volume's size follows from its extents (the database's own size is not trusted): the sum for a
//   simple or spanned volume, the shortest column times the columns of a striped one, times the
//   data columns of a RAID-5 one, the first plex for a mirror.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/devices/DynamicDevice.h"
#include "engine/devices/LdmRecords.h"
#include "engine/devices/StorageDevice.h"
#include "engine/devices/VolumeIdentifier.h"

namespace keldrin {

struct DynamicVolumeRecord {
    int64_t size = 0;      // the device's GetTotalSectors
    std::string kindName;  // DynamicVolumeKindName of the device's kind
    int fileSystemType = kFsUnknown;
    std::string label;  // the file system's label
    char driveLetter = 0;
    std::unique_ptr<IDynamicDevice> device;
    std::string volumeName;  // as the database names it ("Volume1")
    std::string diskGroupName;
    bool memberMissing = false;               // an extent's disk is not in the list
    std::vector<std::string> missingDiskIds;  // the ids of those disks, a mirror's unmade plex's too
    // A member disk no longer carries the dynamic-disk mark (neither an MBR entry of type 0x42 nor
    // the GPT metadata partition): the volume is still read, but the system would not mount it.
    bool memberNotDynamic = false;
};

class CLDMDataBase {
  public:
    // The identifier names each volume's file system and label; without one the type comes from the
    // volume record's partition-type byte and the label stays empty.
    explicit CLDMDataBase(VolumeIdentifier identify = {});

    // Reads the database of every disk of the list that has a private header (null disks are passed
    // over; the disks stay the caller's) and appends one record per volume, a volume met in the
    // databases of several disks once. Answers the number of records in out.
    int ReadDynamicVolumes(const std::vector<IStorageDevice*>& disks, std::vector<DynamicVolumeRecord>& out);

    // The private header at the disk's last sector, sector 6 or sector 2081, the first that holds one.
    bool FindPrivHead(IStorageDevice* disk, PrivHead& out);
    // An MBR entry of type 0x42, or a GPT whose first entry is named "LDM metadata partition".
    static bool IsDynamicDisk(IStorageDevice* disk);
    // The disk of the list whose private header carries that id (compared without regard to case),
    // with its header; null when none does.
    IStorageDevice* FindDiskById(const std::string& diskId, PrivHead& out);

  private:
    void ReadDisk(IStorageDevice* disk, const PrivHead& head, std::vector<DynamicVolumeRecord>& out);
    std::vector<DynamicExtent> BuildExtents(const LdmDatabase& db, const LdmComponentRecord& component);
    std::unique_ptr<IDynamicDevice> MakePlex(const LdmDatabase& db, const LdmComponentRecord& component,
                                             int kind, const DynamicVolumeInfo& info);
    void List(std::unique_ptr<IDynamicDevice> device, std::vector<std::string> missingDiskIds,
              std::vector<DynamicVolumeRecord>& out);

    VolumeIdentifier identify_;
    std::vector<IStorageDevice*> disks_;
    // The headers read once per call: the extents of every volume ask for them.
    std::unordered_map<IStorageDevice*, std::optional<PrivHead>> heads_;
};

}  // namespace keldrin
