// Disk images opened together as the disks of one machine: the basic partitions of each and the
// dynamic volumes their disk databases describe, read like the machine's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"

namespace keldrin::ui {

struct ImageSet {
    // The images, owned; the volumes read them, so the disks outlive the volumes.
    DiskDeviceList disks;
    // The basic partitions of each image in image order, then the dynamic volumes of the set; every
    // one marked as an image and never mounted.
    VolumeList volumes;
};

struct OpenedImageSet {
    std::unique_ptr<ImageSet> set;
    // Why there is none (a text marked for translation), and the image that failed, if one did.
    const char* refusal = nullptr;
    std::string failedPath;
};

// Opens every image read-only (a path given twice once). No set when an image cannot be read. An
// image in which no volume was recognised gives one volume over all of it, of unknown file system.
OpenedImageSet OpenImageSet(const std::vector<std::string>& paths);

// Whether a volume of an opened image is listed: recognised or not, an image is opened to be read.
bool IsListedFromImage(const VolumeEntry& entry);

// Whether the image is a disk of a dynamic-disk set: its volumes may need the set's other disks.
bool IsDynamicMember(const StorageDisk& disk);

// The file name of the image an entry of the set lies on (its first member's), "?" when none.
std::string ImageNameOf(const ImageSet& set, const VolumeEntry& entry);

// The basic partitions listed from the same image as entry.
size_t ListedOnSameImage(const ImageSet& set, const VolumeEntry& entry);

// The set that holds entry (by address), or null.
ImageSet* SetOf(std::vector<std::unique_ptr<ImageSet>>& sets, const VolumeEntry* entry);

}  // namespace keldrin::ui
