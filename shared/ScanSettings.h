// The process-wide scan options, read by the engine at the moment of use. They start from their
// defaults in every run; nothing is saved between runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keldrin {

// Built-in RAW file types are numbered 1 to 68.
inline constexpr int kFirstBuiltInRawType = 1;
inline constexpr int kLastBuiltInRawType = 68;

struct RawRecoverySettings {
    bool recoverRawFiles = true;
    // Read by the Option dialog for the type list only; the sector scan is to leave the NTFS and FAT
    // structure analysers out when it is set, and those are not built yet.
    bool recoverRawFilesOnly = false;
    int64_t maxFileSize = 50000000;  // bytes
    std::vector<int> chosenTypes;    // type indices; all built-in types in order by default
};

// Unlocked: changed only on the interface thread while no engine operation runs. A field that
// nothing in the engine reads yet says which feature will read it.
struct ScanSettings {
    // Read by the NTFS and FAT structure analysers of the sector scan, not built yet.
    bool useBootRecords = true;
    // Kept for the Option dialog's hidden boxes; nothing reads them, the lost-partition search included.
    bool usePartitionTables = false;
    bool extensiveVolumesSearch = false;
    bool ignoreBadSectors = false;
    int language = 0;  // 0 English, 1 German; read from the user's language choice on creation

    // FAT
    bool fatCheckDate = true;
    bool fatCheckTime = true;
    bool fatThirdOption = true;  // no visible control, and nothing reads it
    bool fatUseFirstCopy = true;
    bool fatUseSecondCopy = true;
    // The OEM code page of short names and labels, as iconv names it (CP850, CP437, CP866, ...).
    std::string fatCodePage = "CP850";

    // NTFS: read by the NTFS structure analyser of the sector scan and its complete build, not built yet
    bool ntfsVolumeSizeFromFiles = true;
    bool ntfsUseMftFile = true;
    bool ntfsShowMftOnlyFiles = false;

    RawRecoverySettings raw;
};

// The one settings object, created with the defaults on the first call.
ScanSettings& GetScanSettings();

// A settings object with the defaults (the language from the user's choice).
ScanSettings DefaultScanSettings();

}  // namespace keldrin
