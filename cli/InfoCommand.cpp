#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "cli/Commands.h"
#include "cli/DiskSet.h"
#include "cli/Format.h"
#include "cli/SectorSizeOption.h"
#include "cli/Source.h"
#include "cli/TreeListing.h"
#include "cli/VolumeSelection.h"
#include "engine/devices/FileSystemTypeName.h"
#include "engine/devices/PartitionTableAnalyze.h"
#include "engine/identify/IdentifyVolume.h"

namespace keldrin::cli {
namespace {

struct InfoOptions {
    std::string source;
    DiskSetArguments diskSet;
    std::string format = "text";
};

const char* JsonBool(bool value) {
    return value ? "true" : "false";
}

// The dynamic volumes of the disks, numbered as --volume takes them, each with its members.
int PrintDiskSet(const DiskSetArguments& arguments, bool json) {
    DiskSet set;
    std::string error;
    if (!OpenDiskSet(arguments.disks, set, error)) {
        std::cerr << "keldrin-cli: " << error << "\n";
        return kExitUnreadable;
    }
    if (json) {
        std::cout << "{\"disks\": " << set.disks.size() << ", \"dynamic_volumes\": [";
        int number = 0;
        for (const VolumeEntry& v : set.volumes) {
            std::cout << (number ? "," : "") << "\n  {\"number\": " << number + 1
                      << ", \"kind\": " << JsonString(DynamicKindText(v))
                      << ", \"sectors\": " << (v.device ? v.device->GetTotalSectors() : 0)
                      << ", \"type\": " << JsonString(FileSystemTypeName(v.fileSystemType))
                      << ", \"label\": " << JsonString(v.label) << ", \"name\": " << JsonString(v.dynamicName)
                      << ", \"member_missing\": " << JsonBool(v.memberMissing)
                      << ", \"member_cut_short\": " << JsonBool(v.memberCutShort)
                      << ", \"disk_text\": " << JsonString(v.diskText) << "}";
            ++number;
        }
        std::cout << (number ? "\n" : "") << "]}\n";
        return kExitOk;
    }
    std::cout << "disks:   " << set.disks.size() << "\n";
    std::cout << "dynamic volumes: " << set.volumes.size() << "\n";
    if (set.volumes.empty()) return kExitOk;
    char line[512];
    std::snprintf(line, sizeof line, "%-4s %-28s %-12s %-12s %-8s %-20s %s\n", "#", "kind", "size", "sectors",
                  "fs", "label", "name");
    std::cout << "\n" << line;
    int number = 0;
    for (const VolumeEntry& v : set.volumes) {
        const int64_t sectors = v.device ? v.device->GetTotalSectors() : 0;
        std::snprintf(line, sizeof line, "%-4d %-28s %-12s %-12lld %-8s %-20s %s\n", ++number,
                      DynamicKindText(v).c_str(),
                      FormatSize(static_cast<uint64_t>(sectors) * kSectorSize).c_str(),
                      static_cast<long long>(sectors), FileSystemTypeName(v.fileSystemType), v.label.c_str(),
                      v.dynamicName.c_str());
        std::cout << line;
        // One line per member disk, a missing one named by its id.
        std::string text = v.diskText;
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            std::cout << "     member: " << text.substr(start, end - start) << "\n";
            start = end + 1;
        }
    }
    return kExitOk;
}

// The partitions as "--partition N" names them; number 0 is a file system on the whole source.
void PrintPartitionTable(PartitionTableKind kind, const std::vector<PartitionRecord>& records) {
    std::cout << "table:   " << PartitionTableKindText(kind) << "\n";
    if (kind == PartitionTableKind::kDynamic)
        std::cout << "         (a dynamic disk: its volumes are not basic partitions)\n";
    if (records.empty()) {
        std::cout << "partitions: none\n";
        return;
    }
    // The type with its well-known name, else its system; the column widens for long names.
    std::vector<std::string> types;
    int typeWidth = 48;
    for (const PartitionRecord& r : records) {
        std::string type = r.typeText.empty() ? "-" : r.typeText;
        const std::string& name = r.typeName.empty() ? r.systemName : r.typeName;
        if (!name.empty()) type += " (" + name + ")";
        typeWidth = std::max(typeWidth, static_cast<int>(type.size()));
        types.push_back(std::move(type));
    }
    char line[512];
    std::snprintf(line, sizeof line, "%-4s %-12s %-12s %-*s %-8s %s\n", "#", "start", "sectors", typeWidth,
                  "type", "fs", "label");
    std::cout << "\n" << line;
    for (size_t i = 0; i < records.size(); ++i) {
        const PartitionRecord& r = records[i];
        std::snprintf(line, sizeof line, "%-4d %-12lld %-12lld %-*s %-8s %s\n", r.number,
                      static_cast<long long>(r.startSector), static_cast<long long>(r.sectorCount), typeWidth,
                      types[i].c_str(), FileSystemTypeName(r.fileSystemType), r.label.c_str());
        std::cout << line;
    }
}

// How the unit of the tables was settled, for the "sector size" line.
std::string SectorSizeText(const TableSectorSize& size, PartitionTableKind kind) {
    std::string text = std::to_string(size.bytes) + " bytes";
    if (SectorSizeOption() != 0)
        text += " (--sector-size)";
    else if (size.detected && kind == PartitionTableKind::kNone)
        text += " (no partition table tells it)";
    else if (size.detected)
        text += " (told by the partition table)";
    else
        text += " (the device's)";
    return text;
}

void PrintJson(const std::string& name, const std::string& sourceKind, int64_t sectors,
               PartitionTableKind kind, const TableSectorSize& size,
               const std::vector<PartitionRecord>& records) {
    std::cout << "{\"source\": " << JsonString(name) << ", \"kind\": " << JsonString(sourceKind)
              << ", \"sectors\": " << sectors << ", \"sector_size\": " << size.bytes
              << ", \"sector_size_note\": " << JsonString(size.note)
              << ", \"table\": " << JsonString(PartitionTableKindText(kind)) << ", \"partitions\": [";
    for (size_t i = 0; i < records.size(); ++i) {
        const PartitionRecord& r = records[i];
        std::cout << (i ? "," : "") << "\n  {\"number\": " << r.number
                  << ", \"start_sector\": " << r.startSector << ", \"sectors\": " << r.sectorCount
                  << ", \"type_code\": " << JsonString(r.typeText)
                  << ", \"type_name\": " << JsonString(r.typeName.empty() ? r.systemName : r.typeName)
                  << ", \"type\": " << JsonString(FileSystemTypeName(r.fileSystemType))
                  << ", \"label\": " << JsonString(r.label) << "}";
    }
    std::cout << (records.empty() ? "" : "\n") << "]}\n";
}

int RunInfo(const InfoOptions& options) {
    if (!SourceGiven(options.source, options.diskSet, false)) return kExitUsage;
    if (!options.diskSet.disks.empty() && options.diskSet.volume == 0)
        return PrintDiskSet(options.diskSet, options.format == "json");
    std::string error;
    OpenedSource source = OpenSourceOrVolume(options.source, options.diskSet, error);
    if (!source.device) {
        std::cerr << "keldrin-cli: " << error << "\n";
        return kExitUnreadable;
    }
    const int64_t sectors = source.device->GetTotalSectors();
    const uint64_t bytes = static_cast<uint64_t>(sectors) * kSectorSize;
    std::vector<PartitionRecord> records;
    PartitionTableKind kind = PartitionTableKind::kNone;
    TableSectorSize size;
    CPartitionTableAnalyze::ReadBasicPartitions(source.device.get(), IdentifyVolume, records, &kind, &size,
                                                SectorSizeOption());
    if (options.format == "json") {
        PrintJson(SourceName(options.source, options.diskSet), source.kind, sectors, kind, size, records);
        return kExitOk;
    }
    std::cout << "source:  " << SourceName(options.source, options.diskSet) << "\n"
              << "kind:    " << source.kind << "\n"
              << "sectors: " << sectors << "\n"
              << "size:    " << bytes << " bytes (" << FormatSize(bytes) << ")\n"
              << "logical sector size: " << SectorSizeText(size, kind) << "\n";
    if (!size.note.empty()) std::cout << "note:    " << size.note << "\n";
    PrintPartitionTable(kind, records);
    return kExitOk;
}

}  // namespace

Command AddInfoCommand(CLI::App& app) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* sub =
        app.add_subcommand("info",
                           "Show what a disk image file or block device holds, with its partition "
                           "table; with --disk, the dynamic volumes of the disks given");
    CLI::Option* source = sub->add_option("SOURCE", options->source, "Disk image file or block device");
    AddDiskSetArguments(sub, options->diskSet, source);
    AddCodePageOption(sub);
    AddSectorSizeOption(sub);
    sub->add_option("--format", options->format, "text (default) or json (one object)")
        ->check(CLI::IsMember({"text", "json"}));
    return {sub, [options] { return RunInfo(*options); }};
}

}  // namespace keldrin::cli
