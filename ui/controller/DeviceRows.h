// The rows of the device list: which volumes are listed and how each is shown.
#pragma once

#include <functional>
#include <string>

#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"
#include "engine/partitions/FoundPartition.h"
#include "ui/controller/Messages.h"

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
    bool isFound = false;     // a lost partition found by the search: information says how
    // The texts name a dynamic volume's kind and marks (TypeText), which the list translates.
    bool dynamic = false;
};

// The marks of a dynamic volume whose member disk is not there, or ends before its extent.
inline constexpr const char* kMemberMissing = QT_TRANSLATE_NOOP("Keldrin", "member missing");
inline constexpr const char* kMemberCutShort = QT_TRANSLATE_NOOP("Keldrin", "member cut short");
// How the engine names a member disk that is not there, before its id ("missing disk <id>").
inline constexpr const char* kMissingDisk = QT_TRANSLATE_NOOP("Keldrin", "missing disk");
// The kinds of dynamic volume as the engine names them.
inline constexpr const char* kDynamicKinds[] = {
    QT_TRANSLATE_NOOP("Keldrin", "Simple"), QT_TRANSLATE_NOOP("Keldrin", "Spanned"),
    QT_TRANSLATE_NOOP("Keldrin", "Striped"), QT_TRANSLATE_NOOP("Keldrin", "Mirror"),
    QT_TRANSLATE_NOOP("Keldrin", "RAID-5")};

// "  (NTFS)", for a dynamic volume "  (NTFS, RAID-5)", then " (member missing)" and
// " (member cut short)" when they apply.
std::string TypeText(const VolumeEntry& entry);

// Every volume whose file system is recognised, mounted or not: reading needs no mount here.
bool IsListed(const VolumeEntry& entry);
// "<mount point> : <label>  (<file system>)", "*" standing for a volume that is not mounted.
DeviceRow VolumeRow(const VolumeEntry& entry);
// "Image File, <image name>[ #<partition>]  (<file system>)"; numbered when the image holds more
// than one listed volume.
DeviceRow ImageRow(const VolumeEntry& entry, const std::string& imageName, bool numbered);
// A dynamic volume of disk images opened together: "Disk Set, <volume name>  (NTFS, Spanned)".
DeviceRow DiskSetRow(const VolumeEntry& entry);

// Where a device page takes the machine's disks from (the real list, or a test's).
using DiskSource = std::function<void(DiskDeviceList&)>;
// The disks source gives, and the partitions and volumes on them with their file systems. Answers
// how many of the machine's disks the source could not open for reading (see NoteUnreadableDisks),
// so that a page can say why its list is short.
size_t CollectDevices(const DiskSource& source, DiskDeviceList& disks, VolumeList& volumes);
// The machine's disks, as the pages list them by default; the ones the system lists but that
// cannot be opened (no rights to read disks) are counted through NoteUnreadableDisks.
void CollectSystemDisks(DiskDeviceList& disks);
// Called by a disk source during CollectDevices: count disks could not be opened.
void NoteUnreadableDisks(size_t count);

}  // namespace keldrin::ui

namespace keldrin::ui {

// "<name>  <bus>", or the name alone when the system does not tell the bus.
std::string DiskName(const StorageDisk& disk);
// A whole disk of the Partition Recovery list: its name, size and one line per listed volume on it
// ("<mount point> : <label>  (<file system>)"), found by the disk's device or number.
DeviceRow DiskRow(const StorageDisk& disk, const VolumeList& volumes);
// A disk image opened as a whole disk: "Image File, <file name>"; with the volumes of its set (when
// it was opened with others) one a line in place of its path.
DeviceRow ImageDiskRow(const StorageDisk& image, const VolumeList& setVolumes = {});
// A lost partition: "<label>-<file system>", its size and where it starts.
DeviceRow FoundPartitionRow(const FoundPartition& partition);
// "Previous Recovery..." with the description of the last state file ("Results for \r\n...", the
// line break kept as one line feed).
DeviceRow PreviousRecoveryRow(const std::string& description);

}  // namespace keldrin::ui
