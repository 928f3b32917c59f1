// The 32-byte FAT directory entry: a view into a buffer, its validity tests, and the names made
// from it (the 8.3 form and the long name assembled from the pieces before it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/bytes/LeReader.h"
#include "engine/fat/FatLayout.h"

namespace keldrin::fat {

// Long names longer than this many UTF-8 bytes are cut on a character boundary.
inline constexpr size_t kMaxEntryNameBytes = 519;

// Does not copy: the bytes must outlive the view. It looks at the first 32 bytes; a shorter span
// reads as zeros past its end, which is an end marker.
class CFATDirEntry {
  public:
    explicit CFATDirEntry(std::span<const uint8_t> bytes)
        : r_(bytes.first(std::min(bytes.size(), kDirEntrySize))) {}

    std::span<const uint8_t> Bytes() const { return r_.Bytes(); }
    uint8_t FirstByte() const { return r_.U8(dirent::kName); }
    uint8_t Attributes() const { return r_.U8(dirent::kAttributes); }
    bool IsDeleted() const { return FirstByte() == kDeletedMark; }
    bool IsEndMarker() const { return FirstByte() == kEndMark; }
    bool IsLongNamePiece() const { return Attributes() == kEntryAttrLongName; }
    bool IsDirectory() const { return (Attributes() & kEntryAttrDirectory) != 0; }
    bool IsVolumeLabel() const { return Attributes() == kEntryAttrLabel; }
    bool IsDot() const;
    bool IsDotDot() const;

    uint32_t GetFirstCluster() const {
        return (uint32_t{r_.U16(dirent::kFirstClusterHigh)} << 16) | r_.U16(dirent::kFirstClusterLow);
    }
    uint32_t GetSize() const { return r_.U32(dirent::kFileSize); }
    uint16_t CreationTime() const { return r_.U16(dirent::kCreationTime); }
    uint16_t CreationDate() const { return r_.U16(dirent::kCreationDate); }
    uint16_t AccessDate() const { return r_.U16(dirent::kAccessDate); }
    uint16_t WriteTime() const { return r_.U16(dirent::kWriteTime); }
    uint16_t WriteDate() const { return r_.U16(dirent::kWriteDate); }

    // With checkClusters, size and first cluster must agree (both zero or both set; a folder's
    // size is not looked at unless its high cluster word is set). Date and time fields are tested
    // when the scan settings ask for it, read at each call.
    bool IsValid(bool checkClusters) const;
    // The 8.3 name: trailing blanks dropped, a deleted mark shown as '#', "NAME.EXT", each part in
    // lower case when the entry's case flags say so, a first byte 0x05 read as 0xE5; a label is its
    // name and extension parts without the dot, as stored. Bytes from 0x80 up are decoded through
    // the OEM code page of the scan settings.
    std::string FormatShortName(bool asLabel) const;

  private:
    LeReader r_;
};

// The name of the entry that ends a run of long-name pieces (the whole 32-byte entries of
// entries, the short entry last, or the short entry alone): the long name when there is one that
// is not empty and holds none of ? * | \ / : " < >, else the short name. False when the run holds
// no short entry.
bool AssembleEntryName(std::span<const uint8_t> entries, std::string& out);

}  // namespace keldrin::fat
