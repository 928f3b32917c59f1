#include "engine/fat/FATDirEntry.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/fat/OemCodePage.h"
#include "engine/model/Utf8Cut.h"
#include "platform/Utf16.h"
#include "shared/ScanSettings.h"

namespace keldrin::fat {
namespace {

bool DateUsable(uint16_t date) {
    if (date == 0) return true;
    const int month = dostime::Month(date);
    return month >= 1 && month <= 12 && dostime::Day(date) >= 1;
}

bool TimeUsable(uint16_t time) {
    if (time == 0) return true;
    return dostime::Hours(time) < 24 && dostime::Minutes(time) < 60 && dostime::HalfSeconds(time) < 30;
}

bool ForbiddenNameByte(uint8_t c) {
    if (c <= 0x19 || c == 0xFF) return true;
    return std::strchr("\"*/:<>?\\|", c) != nullptr;
}

// The length of part without its trailing blanks.
size_t TrimmedLength(std::span<const uint8_t> part) {
    size_t size = part.size();
    while (size > 0 && part[size - 1] == ' ') --size;
    return size;
}

bool NameIs(std::span<const uint8_t> bytes, std::string_view name11) {
    return bytes.size() >= dirent::kNameSize && std::equal(name11.begin(), name11.end(), bytes.begin());
}

}  // namespace

bool CFATDirEntry::IsDot() const {
    return NameIs(r_.Bytes(), ".          ") && IsDirectory();
}

bool CFATDirEntry::IsDotDot() const {
    return NameIs(r_.Bytes(), "..         ") && IsDirectory();
}

bool CFATDirEntry::IsValid(bool checkClusters) const {
    if (IsLongNamePiece()) return true;
    if (checkClusters) {
        const bool noSize = GetSize() == 0;
        const bool noCluster = GetFirstCluster() == 0;
        if (IsDirectory()) {
            if (!noSize && r_.U16(dirent::kFirstClusterHigh) != 0) return false;
        } else if (noSize != noCluster) {
            return false;
        }
    }
    const ScanSettings& settings = GetScanSettings();
    if (settings.fatCheckDate &&
        !(DateUsable(CreationDate()) && DateUsable(WriteDate()) && DateUsable(AccessDate())))
        return false;
    if (settings.fatCheckTime && !(TimeUsable(CreationTime()) && TimeUsable(WriteTime()))) return false;
    if (Attributes() & kEntryAttrNeverValid) return false;
    if (IsVolumeLabel()) return true;
    if (FirstByte() == ' ') return false;
    // One bounds check for the whole name; a cut entry has none and is not valid.
    const std::span<const uint8_t> name = r_.Sub(dirent::kName, dirent::kNameSize);
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (ForbiddenNameByte(name[i]) && !(i == 0 && name[i] == kStandsForDeletedMark)) return false;
    return true;
}

std::string CFATDirEntry::FormatShortName(bool asLabel) const {
    // Names written in lower case keep that in two flag bits instead of a long name.
    const uint8_t caseFlags = asLabel ? 0 : r_.U8(dirent::kCaseFlags);
    auto lower = [](uint8_t c, bool on) -> uint8_t {
        return (on && c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    };
    // The stored bytes as the code page is to read them, at most 8 + 3.
    uint8_t bytes[dirent::kNameSize];
    size_t used = 0;
    const std::span<const uint8_t> base = r_.Sub(dirent::kName, dirent::kBaseSize);
    const size_t nameLength = TrimmedLength(base);
    for (size_t i = 0; i < nameLength; ++i) {
        uint8_t c = base[i];
        // A name starting with 0xE5 stores 0x05 there, 0xE5 being the deleted mark.
        if (i == 0 && c == kDeletedMark) c = '#';
        if (i == 0 && c == kStandsForDeletedMark) c = kDeletedMark;
        bytes[used++] = lower(c, caseFlags & kLowerCaseBase);
    }
    const std::span<const uint8_t> extension = r_.Sub(dirent::kExtension, dirent::kExtensionSize);
    const size_t extLength = TrimmedLength(extension);
    const std::string& codePage = GetScanSettings().fatCodePage;
    std::string out;
    out.reserve(16);
    AppendOemText(out, std::span<const uint8_t>(bytes, used), codePage);
    if (extLength == 0) return out;
    if (!asLabel) out.push_back('.');
    used = 0;
    for (size_t i = 0; i < extLength; ++i)
        bytes[used++] = lower(extension[i], caseFlags & kLowerCaseExtension);
    AppendOemText(out, std::span<const uint8_t>(bytes, used), codePage);
    return out;
}

bool AssembleEntryName(std::span<const uint8_t> entries, std::string& out) {
    out.clear();
    // The pieces stand last part first, so each one goes in front of what was collected.
    std::string longName;
    bool hasLong = false;
    const size_t count = entries.size() / kDirEntrySize;
    for (size_t i = 0; i < count; ++i) {
        const CFATDirEntry entry(entries.subspan(i * kDirEntrySize, kDirEntrySize));
        if (entry.IsLongNamePiece()) {
            // Whole entries only (count is of whole entries), so every unit offset lies inside.
            const std::span<const uint8_t, kDirEntrySize> piece = entry.Bytes().first<kDirEntrySize>();
            uint8_t units[lfn::kUnitsPerPiece * 2];
            size_t used = 0;
            for (const size_t offset : lfn::kUnitOffsets) {
                const uint8_t low = piece[offset];
                const uint8_t high = piece[offset + 1];
                if (low == 0 && high == 0) break;
                units[used * 2] = low;
                units[used * 2 + 1] = high;
                ++used;
            }
            longName.insert(0, platform::Utf16LeToUtf8(units, used));
            hasLong = true;
            continue;
        }
        if (hasLong && !longName.empty() && longName.find_first_of("?*|\\/:\"<>") == std::string::npos) {
            out = longName.substr(0, Utf8PrefixLength(longName, kMaxEntryNameBytes));
        } else {
            out = entry.FormatShortName(false);
        }
        return true;
    }
    return false;
}

}  // namespace keldrin::fat
