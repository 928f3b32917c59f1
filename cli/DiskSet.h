// --disk IMG (repeatable) and --volume N: disk images or block devices taken as the machine's disks,
// and one of the dynamic volumes their databases describe, numbered from 1, read as the source.
#pragma once

#include <string>
#include <vector>

#include "cli/RecoverChecked.h"
#include "cli/Source.h"
#include "engine/devices/StorageDisk.h"
#include "engine/devices/VolumeEntry.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace keldrin::cli {

struct DiskSetArguments {
    std::vector<std::string> disks;
    int volume = 0;  // from 1; 0 when not given
};

// Adds --disk and --volume beside source (the command's SOURCE, which the set replaces: one of the
// two must be given, checked by SourceGiven).
void AddDiskSetArguments(CLI::App* sub, DiskSetArguments& out, CLI::Option* source, bool volumeOption = true);

// Prints the usage error and answers false when neither SOURCE nor --disk is given, or --disk
// without --volume where a volume is needed.
bool SourceGiven(const std::string& source, const DiskSetArguments& set, bool needVolume = true);

// The disks opened read-only and the dynamic volumes of their databases, in the order found.
struct DiskSet {
    DiskDeviceList disks;
    VolumeList volumes;
};

// False, with the first disk that cannot be read in error, when a disk does not open. Without
// volumes, the disks alone.
bool OpenDiskSet(const std::vector<std::string>& paths, DiskSet& out, std::string& error,
                 bool volumes = true);

// SOURCE, or with --disk volume N of the set (the source then keeps the set open).
OpenedSource OpenSourceOrVolume(const std::string& source, const DiskSetArguments& set, std::string& error);

// The name a message gives the source: SOURCE, or "volume N of the disk set".
std::string SourceName(const std::string& source, const DiskSetArguments& set);

// The destination of recover or carve: every disk of the set is a source it must not lie on.
Destination MakeDestination(const std::string& folder, const std::string& source, const DiskSetArguments& set,
                            bool force);

// "Spanned", with " (a member missing)" when one is, and " (a member cut short)" when a member disk
// ends before the extent the database gives it.
std::string DynamicKindText(const VolumeEntry& entry);

}  // namespace keldrin::cli
