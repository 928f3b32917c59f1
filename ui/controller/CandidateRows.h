// The rows of the scan page: which candidates are listed, how each is shown and suggested, and
// the sub-options written back into a candidate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/search/FileSystemSearchController.h"

namespace keldrin::ui {

// More candidates of one family (NTFS; FAT12/16/32; Ext2/3) than this are not listed.
inline constexpr size_t kRowsPerFamily = 100;
// A rank above this is a sure find.
inline constexpr double kHighRank = 0.99;

enum class Suggestion { kLow, kMedium, kHigh };

// The mean of the smallest and largest ranks not above kHighRank; 0.5 when there are none.
double SuggestionThreshold(const CandidateList& candidates);
Suggestion SuggestionFor(double rank, double threshold);
// The English text of a suggestion ("High", "Medium", "Low"), marked for translation.
const char* SuggestionText(Suggestion suggestion);

// What a candidate lets the user change before its build.
enum class SubOption { kFat1, kFat2, kMftOnly };
struct SubOptionState {
    SubOption option;
    bool ticked = false;
};
// The sub-options a candidate offers, in row order: "FAT1" when its first FAT copy was found,
// "FAT2" likewise, "$MFT Only" when it knows where its $MFT lies.
std::vector<SubOptionState> SubOptionsOf(const CSearchedPartitionInfo& candidate);
const char* SubOptionText(SubOption option);
// Writes a tick back into the candidate; false when the candidate does not offer the option.
bool SetSubOption(CSearchedPartitionInfo& candidate, SubOption option, bool ticked);

struct CandidateRow {
    size_t candidate = 0;  // its place in the candidate list
    std::string title;     // "Partition 2 NTFS"
    int number = 0;        // from 1, over the listed rows
    std::string typeName;  // "NTFS", "FAT32", "Unknown"
    std::string size;      // of its sectors, as the device lists show sizes
    Suggestion suggestion = Suggestion::kLow;
    std::vector<SubOptionState> options;
    int64_t filesMatch = 0;
    int64_t foldersMatch = 0;
    int64_t firstSector = 0;
    int64_t sectorCount = 0;
};

// One row per listed candidate in list order, numbered from 1.
std::vector<CandidateRow> MakeCandidateRows(const CandidateList& candidates);

// Leaves the candidate of the highest rank as the only selected one (the first of equal ranks);
// none when every rank is 0.
void SelectHighestRankOnly(CandidateList& candidates);

}  // namespace keldrin::ui
