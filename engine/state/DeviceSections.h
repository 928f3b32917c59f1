// The sections of the device pages and of the partition page: which volume, image or disk a flow
// read, told by what the machine answers about its disks rather than by run-time handles, so that
// a later run finds the same source again; and the lost partitions found on the disk with the one
// chosen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"
#include "engine/partitions/FoundPartition.h"
#include "engine/state/RSData.h"

namespace keldrin {

inline constexpr size_t kDeviceDescriptorSize = 1304;  // bus type, then five texts of 260 bytes
inline constexpr size_t kDiskIdentitySize = kDeviceDescriptorSize + 512;
inline constexpr size_t kVolumeRecordSize = 1277;
inline constexpr size_t kDiskRecordSize = 548;
inline constexpr size_t kLostPartitionSize = 76;
inline constexpr size_t kStatePathSize = 260;  // image paths and names, zero-terminated
inline constexpr uint32_t kNoChosenPartition = 0xFFFFFFFF;

// What identifies a disk from one run to the next: its descriptor (bus type, vendor, product,
// revision, serial number and bus name; zeros where the system tells nothing) and its sector 0 with
// the four partition-table entries zeroed, so that a rewritten table still finds the disk.
using DiskIdentity = std::array<uint8_t, kDiskIdentitySize>;

// The identity of disk now; kernelName ("sda") names it to sysfs, empty for an image (the
// descriptor stays zero). A sector 0 that cannot be read counts as zeros.
DiskIdentity ComputeDiskIdentity(IStorageDevice* disk, const std::string& kernelName);

// The chosen entry of the Complete Recovery device page as saved.
struct SavedVolumeEntry {
    bool isImage = false;
    // A volume (image flag 0).
    int kind = kVolumeKindBasic;
    int fileSystemType = kFsUnknown;
    // No drive letters here: always 0. A mount point may change between runs, so it is not kept.
    uint8_t letter = 0;
    std::string label;
    bool isFloppy = false;
    bool isUsb = false;
    struct Extent {
        int64_t startSector = 0;
        int64_t sectorCount = 0;
        friend bool operator==(const Extent&, const Extent&) = default;
    };
    std::vector<Extent> members;           // the used member slots, in slot order
    std::vector<DiskIdentity> identities;  // one per used member slot
    std::string diskText;
    // An image entry (image flag 1).
    int imageNumber = 0;  // its place among the page's images
    std::string displayName;
    int64_t totalSectors = 0;
    std::string imagePath;
};

// A volume of the machine: one identity per used member slot (the slots before the first free one).
SavedVolumeEntry DescribeVolume(const VolumeEntry& entry);
// An image entry of the page, the imageNumber-th of its images.
SavedVolumeEntry DescribeImage(const VolumeEntry& entry, int imageNumber);

// One 1277-byte record, then the identities of a volume.
bool WriteVolumeEntrySection(IRSData& out, const SavedVolumeEntry& saved);
// False (the stream's code set where it was the stream) when the section is missing or cut short.
bool ReadVolumeEntrySection(IRSData& in, SavedVolumeEntry& saved);

// The first volume with the same floppy flag, letter, file system, kind and member extents whose
// disks have the saved identities now; null when none has. Only for a saved volume (image flag 0).
VolumeEntry* MatchVolume(const SavedVolumeEntry& saved, VolumeList& volumes);

// The chosen record of the Partition Recovery disk page as saved.
struct SavedDiskRecord {
    bool isImage = false;
    // A disk (kind 0).
    int diskNumber = -1;
    bool isUsb = false;
    std::string text;  // the identification text shown for it
    DiskIdentity identity{};
    // An image (kind 1).
    int sourceDiskNumber = -1;
    int imageNumber = 0;
    std::string displayName;
    int64_t totalSectors = 0;
    std::string imagePath;
};

SavedDiskRecord DescribeDisk(const StorageDisk& disk, const std::string& text);
SavedDiskRecord DescribeImageDisk(const StorageDisk& image, int imageNumber);

// One 548-byte record, then the identity of a disk.
bool WriteDiskRecordSection(IRSData& out, const SavedDiskRecord& saved);
bool ReadDiskRecordSection(IRSData& in, SavedDiskRecord& saved);

// The first disk whose identity now is the saved one; null when none is. Only for a saved disk.
StorageDisk* MatchDisk(const SavedDiskRecord& saved, DiskDeviceList& disks);

// A 32-bit count, 76 bytes per partition (start, count, 40 bytes of label, file system, and the
// first sector and sector count of its device), then the index of the chosen one
// (kNoChosenPartition for none).
bool WriteLostPartitionsSection(IRSData& out, const std::vector<FoundPartition>& partitions, uint32_t chosen);
// The partitions back, each with a new window over disk; chosen is kNoChosenPartition unless the
// saved index lies inside the list. False (out emptied) when the section is missing or damaged.
bool ReadLostPartitionsSection(IRSData& in, IStorageDevice* disk, std::vector<FoundPartition>& out,
                               uint32_t& chosen);

}  // namespace keldrin
