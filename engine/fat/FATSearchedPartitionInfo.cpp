#include "engine/fat/FATSearchedPartitionInfo.h"

#include <cstdio>

#include "engine/bytes/LeReader.h"

namespace keldrin::fat {
namespace {

void Put(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct SourceLabel {
    uint32_t flag;
    const char* text;
};

constexpr SourceLabel kSourceLabels[] = {
    {kFromFAT32DBR, "From FAT32 DBR"},
    {kFromFAT32BackupDBR, "From FAT32 Backup DBR"},
    {kFromFAT16DBR, "From FAT16 DBR"},
    {kFromFAT12DBR, "From FAT12 DBR"},
    {kFromFoldersAnalysis, "From folders analysis"},
    {kFromFilesAnalysis, "From files analysis"},
};

}  // namespace

void CFATSearchedPartitionInfo::Save(std::vector<uint8_t>& out) const {
    SaveBase(out);
    Put(out, reservedSectors, 2);
    for (uint32_t v : {sectorsPerFAT, clusterCount, rootDirectory, flags}) Put(out, v, 4);
}

bool CFATSearchedPartitionInfo::Load(std::span<const uint8_t> bytes, size_t* used) {
    if (bytes.size() < kSavedSize) return false;
    LoadBase(bytes);
    const LeReader r(bytes);
    reservedSectors = r.U16(69);
    sectorsPerFAT = r.U32(71);
    clusterCount = r.U32(75);
    rootDirectory = r.U32(79);
    flags = r.U32(83);
    if (used) *used = kSavedSize;
    return true;
}

std::vector<std::string> CFATSearchedPartitionInfo::SourceLabels() const {
    std::vector<std::string> labels;
    for (const SourceLabel& label : kSourceLabels)
        if ((flags & label.flag) != 0) labels.emplace_back(label.text);
    return labels;
}

std::vector<CSearchedPartitionInfo::PropertyRow> CFATSearchedPartitionInfo::PropertyRows() const {
    const auto yes = [this](uint32_t flag, const char* otherwise) {
        return (flags & flag) != 0 ? "Yes" : otherwise;
    };
    char rankText[16];
    std::snprintf(rankText, sizeof rankText, "%.0f%%", rank * 100.0);
    const int type = fileSystemType;
    const bool known = type == kFsFat12 || type == kFsFat16 || type == kFsFat32;
    std::vector<PropertyRow> rows = {{"Rank", rankText},
                                     {"File System", known ? FileSystemTypeText(type) : "UNKNOWN"}};
    for (const SourceLabel& label : kSourceLabels) rows.emplace_back(label.text, yes(label.flag, "-"));
    rows.insert(rows.end(), {{"Partition Start Sector", std::to_string(partitionStartSector)},
                             {"Reversed Sector", std::to_string(reservedSectors)},
                             {"Found FAT1", yes(kFoundFAT1, "No")},
                             {"Found FAT2", yes(kFoundFAT2, "No")},
                             {"Sectors Per FAT", std::to_string(sectorsPerFAT)},
                             {"Data Area Start Sector", std::to_string(dataAreaStartSector)},
                             {"Sectors Per Cluster", std::to_string(sectorsPerCluster)},
                             {"Partition Sectors Count", std::to_string(partitionSectorsCount)}});
    return rows;
}

}  // namespace keldrin::fat
