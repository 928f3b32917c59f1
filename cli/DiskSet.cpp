#include "cli/DiskSet.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "engine/devices/CollectAllBasicPartitionandDynamicVolume.h"
#include "engine/identify/IdentifyVolume.h"

namespace keldrin::cli {

void AddDiskSetArguments(CLI::App* sub, DiskSetArguments& out, CLI::Option* source, bool volumeOption) {
    CLI::Option* disk = sub->add_option("--disk", out.disks,
                                        "Take this disk image or block device as a disk of the machine "
                                        "(repeatable): the dynamic volumes of the disks given are read");
    if (source) disk->excludes(source);
    if (volumeOption)
        sub->add_option(
               "--volume", out.volume,
               "With --disk: read dynamic volume N of the disks (keldrin-cli info --disk ... lists them)")
            ->check(CLI::PositiveNumber)
            ->needs(disk);
}

bool SourceGiven(const std::string& source, const DiskSetArguments& set, bool needVolume) {
    if (source.empty() && set.disks.empty()) {
        std::cerr << "keldrin-cli: SOURCE or --disk is required (see --help)\n";
        return false;
    }
    if (!set.disks.empty() && needVolume && set.volume <= 0) {
        std::cerr << "keldrin-cli: --disk needs --volume N (keldrin-cli info --disk ... lists the volumes)\n";
        return false;
    }
    return true;
}

bool OpenDiskSet(const std::vector<std::string>& paths, DiskSet& out, std::string& error, bool volumes) {
    for (const std::string& path : paths) {
        OpenedSource opened = OpenSource(path, error);
        if (!opened.device) return false;
        StorageDisk disk;
        disk.device = std::move(opened.device);
        disk.devicePath = path;
        disk.displayName = path;
        out.disks.push_back(std::move(disk));
    }
    if (volumes) CCollectDynamicVolume::CollectDynamicVolume(out.disks, out.volumes, IdentifyVolume);
    return true;
}

OpenedSource OpenSourceOrVolume(const std::string& source, const DiskSetArguments& set, std::string& error) {
    if (set.disks.empty()) return OpenSource(source, error);
    OpenedSource out;
    auto opened = std::make_shared<DiskSet>();
    if (!OpenDiskSet(set.disks, *opened, error)) return out;
    if (set.volume <= 0 || static_cast<size_t>(set.volume) > opened->volumes.size()) {
        error = "the disks hold " + std::to_string(opened->volumes.size()) +
                " dynamic volume(s), no volume " + std::to_string(set.volume) +
                " (keldrin-cli info --disk ... lists them)";
        return out;
    }
    VolumeEntry& entry = opened->volumes[static_cast<size_t>(set.volume) - 1];
    out.kind = "dynamic volume (" + DynamicKindText(entry) + ")";
    // The device reads the disks of the set, which the source keeps until the device is gone.
    out.device = std::move(entry.device);
    out.keepAlive = std::move(opened);
    return out;
}

std::string SourceName(const std::string& source, const DiskSetArguments& set) {
    if (set.disks.empty()) return source;
    return "volume " + std::to_string(set.volume) + " of the disk set";
}

Destination MakeDestination(const std::string& folder, const std::string& source, const DiskSetArguments& set,
                            bool force) {
    Destination out{folder, source, force, {}};
    if (!set.disks.empty()) {
        out.sourcePath = set.disks.front();
        out.moreSources.assign(set.disks.begin() + 1, set.disks.end());
    }
    return out;
}

std::string DynamicKindText(const VolumeEntry& entry) {
    std::string text = entry.dynamicKind;
    if (entry.memberMissing) text += " (a member missing)";
    if (entry.memberCutShort) text += " (a member cut short)";
    return text;
}

}  // namespace keldrin::cli
