#include "engine/ntfs/SearchedNTFSPartitionInfo.h"

#include <bit>
#include <cstring>

#include "engine/ntfs/ScanStateBytes.h"

namespace keldrin::ntfs {

const char* NtfsSourceLabel(uint32_t flag) {
    switch (flag) {
        case kFromFirstBootRecord:
            return "From first boot record";
        case kFromLastBootRecord:
            return "From last boot record";
        case kFromMftFilesPair:
            return "From mft files pair";
        case kFromSingleMft:
            return "From single $mft";
        case kFromMftMirr:
            return "From $mftMirr";
        case kFromIndexFolderPair:
            return "From index/folder comparision";
        case kFromFirstRestartPage:
            return "From First RSTR";
        case kFromSecondRestartPage:
            return "From Second RSTR";
        case kFromFilesAnalysis:
            return "From files analysis";
        default:
            return "";
    }
}

std::vector<std::string> CSearchedNTFSPartitionInfo::SourceLabels() const {
    std::vector<std::string> labels;
    for (uint32_t flag = 1; flag <= kFromFilesAnalysis; flag <<= 1)
        if ((sourceFlags & flag) != 0) labels.emplace_back(NtfsSourceLabel(flag));
    return labels;
}

std::vector<CSearchedPartitionInfo::PropertyRow> CSearchedNTFSPartitionInfo::PropertyRows() const {
    // -1 stands for a value the scan did not learn.
    const auto value = [](int64_t v) {
        return v == kUnknownNtfsValue ? std::string("-") : std::to_string(v);
    };
    std::vector<PropertyRow> rows;
    for (uint32_t flag = 1; flag <= kFromFilesAnalysis; flag <<= 1)
        rows.emplace_back(std::string("  ") + NtfsSourceLabel(flag), (sourceFlags & flag) != 0 ? "Yes" : "-");
    rows.insert(rows.end(), {{"partition sectors count", std::to_string(partitionSectorsCount)},
                             {"data area start sector", std::to_string(dataAreaStartSector)},
                             {"sectors per cluster", std::to_string(sectorsPerCluster)},
                             {"Total Clusters", value(totalClusters)},
                             {"Use$MFT", useMft != 0 ? "Yes" : "No"},
                             {"ProcessFilesfrom$MFTonly", filesOfMftOnly != 0 ? "Yes" : "No"},
                             {"Folders match", std::to_string(foldersMatch)},
                             {"Files match", std::to_string(filesMatch)},
                             {"Sectors per $mft file record", std::to_string(sectorsPerMftRecord)},
                             {"$LogFileMatch", value(logFileMatch)},
                             {"$AttrDefMatch", value(attrDefMatch)},
                             {"$UpcaseMatch", value(upCaseMatch)},
                             {"$MFTSector", value(mftSector)},
                             {"$LogFileSector", value(logFileSector)},
                             {"$AttrDefSector", value(attrDefSector)},
                             {"$UpcaseSector", value(upCaseSector)},
                             {"SectorsCountfromSystemFiles", value(sectorsFromSystemFiles)}});
    return rows;
}

void CSearchedNTFSPartitionInfo::Save(std::vector<uint8_t>& out) const {
    SaveBase(out);
    ScanStateWriter w(out);
    w.Put(volumeSerial, 8);
    w.U32(sectorsPerMftRecord);
    w.U32(sourceFlags);
    w.U32(useMft);
    w.U32(filesOfMftOnly);
    for (int64_t v : {totalClusters, logFileMatch, attrDefMatch, upCaseMatch, mftSector, logFileSector,
                      attrDefSector, upCaseSector, sectorsFromSystemFiles})
        w.I64(v);
}

bool CSearchedNTFSPartitionInfo::Load(std::span<const uint8_t> bytes, size_t* used) {
    CSearchedNTFSPartitionInfo c;
    if (!c.LoadBase(bytes)) return false;
    ScanStateReader r(bytes.subspan(kBaseSavedSize));
    c.volumeSerial = r.Get(8);
    c.sectorsPerMftRecord = r.U32();
    c.sourceFlags = r.U32();
    c.useMft = r.U32();
    c.filesOfMftOnly = r.U32();
    for (int64_t* v : {&c.totalClusters, &c.logFileMatch, &c.attrDefMatch, &c.upCaseMatch, &c.mftSector,
                       &c.logFileSector, &c.attrDefSector, &c.upCaseSector, &c.sectorsFromSystemFiles})
        *v = r.I64();
    if (!r.Ok()) return false;
    *this = c;
    if (used) *used = kBaseSavedSize + r.Position();
    return true;
}

}  // namespace keldrin::ntfs
