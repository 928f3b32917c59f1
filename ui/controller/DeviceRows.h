// The rows of the device list: which volumes are listed and how each is shown.
#pragma once

#include <functional>
#include <string>

#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"
#include "engine/partitions/FoundPartition.h"

namespace keldrin::ui {

// Row icons of the device list.
enum DeviceIcon : int {
    kIconFloppy = 0,
    kIconWholeDisk = 1,
    kIconDisk = 2,
    kIconPartition = 3,
    kIconImage = 4,
    kIconPrevious = 5,  // "Previous Recovery..."
    kIconUsb = 6
};

struct DeviceRow {
    std::string device;  // "/mnt/data : DATA  (NTFS)", "* : root  (EXT3)", "Image File, ..."
    std::string capacity;
    std::string information;
    int icon = kIconDisk;
    bool isImage = false;
    bool isPrevious = false;  // the "Previous Recovery..." row
};

// Every volume whose file system is recognised, mounted or not: reading needs no mount here.
bool IsListed(const VolumeEntry& entry);
// "<mount point> : <label>  (<file system>)", "*" standing for a volume that is not mounted.
DeviceRow VolumeRow(const VolumeEntry& entry);
// "Image File, <image name>[ #<partition>]  (<file system>)"; numbered when the image holds more
// than one listed volume.
DeviceRow ImageRow(const VolumeEntry& entry, const std::string& imageName, bool numbered);

// Where a device page takes the machine's disks from (the real list, or a test's).
using DiskSource = std::function<void(DiskDeviceList&)>;
// The disks source gives, and the partitions and volumes on them with their file systems.
void CollectDevices(const DiskSource& source, DiskDeviceList& disks, VolumeList& volumes);

}  // namespace keldrin::ui

namespace keldrin::ui {

// "<name>  <bus>", or the name alone when the system does not tell the bus.
std::string DiskName(const StorageDisk& disk);
// A whole disk of the Partition Recovery list: its name, size and one line per listed volume on it
// ("<mount point> : <label>  (<file system>)").
DeviceRow DiskRow(const StorageDisk& disk, const VolumeList& volumes);
// A disk image opened as a whole disk: "Image File, <file name>".
DeviceRow ImageDiskRow(const StorageDisk& image);
// A lost partition: "<label>-<file system>", its size and where it starts.
DeviceRow FoundPartitionRow(const FoundPartition& partition);
// "Previous Recovery..." with the description of the last state file ("Results for \r\n...", the
// line break kept as one line feed).
DeviceRow PreviousRecoveryRow(const std::string& description);

}  // namespace keldrin::ui
