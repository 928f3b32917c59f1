/*
 * Turns the partition candidates of a file system search into rows for the scan page. Each rank
 * becomes a suggestion level measured against the other ranks in the same list. FAT and NTFS
 * candidates expose sub-options, which are read from and written back into the candidate's own
 * fields. The listing is capped per file system family, and a helper leaves only the
 * highest-ranked candidate selected.
 */
#include "ui/controller/CandidateRows.h"

#include <algorithm>

#include "engine/devices/FileSystemTypeName.h"
#include "engine/fat/FATSearchedPartitionInfo.h"
#include "engine/ntfs/SearchedNTFSPartitionInfo.h"
#include "ui/controller/Format.h"
#include "ui/controller/Messages.h"

namespace keldrin::ui {
namespace {

// Family index 0 to 3, which indexes perFamily. Index 3 gathers every type not listed here, and
// those rows are shown as "Unknown".
int FamilyOf(int fileSystemType) {
    switch (fileSystemType) {
        case kFsNtfs:
            return 0;
        case kFsFat12:
        case kFsFat16:
        case kFsFat32:
        case kFsExFat:
            return 1;
        case kFsExt2:
        case kFsExt3:
        case kFsExt4:
            return 2;
        default:
            return 3;
    }
}

// Only reached for kFat1 or kFat2; any option but kFat1 maps to the second FAT's flag.
uint32_t FatFlag(SubOption option) {
    return option == SubOption::kFat1 ? fat::kUseFAT1 : fat::kUseFAT2;
}

}  // namespace

// Ranks above kHighRank are left out. For ranks 0.2, 0.6 and 1.0 the threshold is (0.2+0.6)/2 =
// 0.4. If nothing is left, smallest stays 0.99 and largest stays 0, so the answer is 0.5. A single
// rank of 0.3 gives a threshold of 0.3, which makes that candidate Medium.
double SuggestionThreshold(const CandidateList& candidates) {
    double smallest = kHighRank;
    double largest = 0;
    for (const auto& c : candidates) {
        if (c->rank > kHighRank) continue;
        smallest = std::min(smallest, c->rank);
        largest = std::max(largest, c->rank);
    }
    return largest >= smallest ? (smallest + largest) / 2 : 0.5;
}

// With a threshold of 0.4: 0.995 is High, 0.6 and 0.4 are Medium, 0.2 is Low.
Suggestion SuggestionFor(double rank, double threshold) {
    if (rank > kHighRank) return Suggestion::kHigh;
    return rank >= threshold ? Suggestion::kMedium : Suggestion::kLow;
}

// Returns the untranslated English text; the macro only marks it, and the caller translates it.
const char* SuggestionText(Suggestion suggestion) {
    switch (suggestion) {
        case Suggestion::kHigh:
            return QT_TRANSLATE_NOOP("Keldrin", "High");
        case Suggestion::kMedium:
            return QT_TRANSLATE_NOOP("Keldrin", "Medium");
        case Suggestion::kLow:
            break;
    }
    return QT_TRANSLATE_NOOP("Keldrin", "Low");
}

// The static_cast relies on GetInfoKind naming the candidate's real type. A "found" flag decides
// whether an option is offered, and a "use" flag decides its tick.
std::vector<SubOptionState> SubOptionsOf(const CSearchedPartitionInfo& candidate) {
    std::vector<SubOptionState> options;
    if (candidate.GetInfoKind() == kInfoFat) {
        const auto& fat = static_cast<const fat::CFATSearchedPartitionInfo&>(candidate);
        if (fat.flags & fat::kFoundFAT1)
            options.push_back({SubOption::kFat1, (fat.flags & fat::kUseFAT1) != 0});
        if (fat.flags & fat::kFoundFAT2)
            options.push_back({SubOption::kFat2, (fat.flags & fat::kUseFAT2) != 0});
    } else if (candidate.GetInfoKind() == kInfoNtfs) {
        const auto& ntfs = static_cast<const ntfs::CSearchedNTFSPartitionInfo&>(candidate);
        if (ntfs.mftSector != ntfs::kUnknownNtfsValue)
            options.push_back({SubOption::kMftOnly, ntfs.filesOfMftOnly != 0});
    }
    return options;
}

// Only the "$MFT Only" text is marked for translation; "FAT1" and "FAT2" stay as they are.
const char* SubOptionText(SubOption option) {
    switch (option) {
        case SubOption::kFat1:
            return "FAT1";
        case SubOption::kFat2:
            return "FAT2";
        case SubOption::kMftOnly:
            break;
    }
    return QT_TRANSLATE_NOOP("Keldrin", "$MFT Only");
}

// The offered options are checked first, so each cast below only ever meets a candidate of the
// matching kind. For example, kMftOnly on a FAT candidate returns false without touching it.
bool SetSubOption(CSearchedPartitionInfo& candidate, SubOption option, bool ticked) {
    const std::vector<SubOptionState> offered = SubOptionsOf(candidate);
    if (std::none_of(offered.begin(), offered.end(),
                     [option](const SubOptionState& s) { return s.option == option; }))
        return false;
    if (option == SubOption::kMftOnly) {
        static_cast<ntfs::CSearchedNTFSPartitionInfo&>(candidate).filesOfMftOnly = ticked ? 1 : 0;
        return true;
    }
    auto& fat = static_cast<fat::CFATSearchedPartitionInfo&>(candidate);
    // Sets or clears only the chosen FAT bit and keeps every other flag.
    if (ticked)
        fat.flags |= FatFlag(option);
    else
        fat.flags &= ~FatFlag(option);
    return true;
}

// The threshold is taken over the whole list, including candidates the per-family cap leaves out.
std::vector<CandidateRow> MakeCandidateRows(const CandidateList& candidates) {
    const double threshold = SuggestionThreshold(candidates);
    std::vector<CandidateRow> rows;
    size_t perFamily[4] = {};
    for (size_t i = 0; i < candidates.size(); ++i) {
        const CSearchedPartitionInfo& c = *candidates[i];
        // The count rises before the comparison, so the first 100 candidates of a family are
        // listed and the 101st onward are skipped. Skipped candidates still use up list positions,
        // so row.candidate can jump while row.number stays consecutive.
        if (++perFamily[FamilyOf(c.fileSystemType)] > kRowsPerFamily) continue;
        CandidateRow row;
        row.candidate = i;
        const std::string name =
            FamilyOf(c.fileSystemType) == 3 ? "Unknown" : FileSystemTypeName(c.fileSystemType);
        // With three rows already listed, this row is number 4.
        row.number = static_cast<int>(rows.size()) + 1;
        row.typeName = name;
        row.title = "Partition " + std::to_string(row.number) + " " + name;
        row.size = FormatSectors(c.partitionSectorsCount);
        row.suggestion = SuggestionFor(c.rank, threshold);
        row.options = SubOptionsOf(c);
        row.filesMatch = c.filesMatch;
        row.foldersMatch = c.foldersMatch;
        row.firstSector = c.partitionStartSector;
        row.sectorCount = c.partitionSectorsCount;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Every candidate's selected flag is cleared. The strict comparison keeps the first of equal
// ranks, and because best starts at 0, a rank of 0 is never chosen.
void SelectHighestRankOnly(CandidateList& candidates) {
    double best = 0;
    CSearchedPartitionInfo* chosen = nullptr;
    for (const auto& c : candidates) {
        c->selected = 0;
        if (c->rank > best) {
            best = c->rank;
            chosen = c.get();
        }
    }
    if (chosen) chosen->selected = 1;
}

}  // namespace keldrin::ui
