// From an MFT record (with its extension records) to the properties of a tree node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/ntfs/Attribute.h"
#include "engine/ntfs/FileRecordSet.h"
#include "engine/ntfs/NTFSBuildRecord.h"
#include "engine/ntfs/NTFSFileProperties.h"

namespace keldrin::ntfs {

// Parents below this are metadata files or zeroed references, never a real folder.
inline constexpr int64_t kFirstUserParent = 5;

// False unless the attribute is a resident $FILE_NAME whose value holds its header and name.
bool ViewFileName(const std::optional<Attribute>& attribute, FileNameView& out);

// What the conversion learns beside the properties.
struct NtfsRecordFacts {
    // The parent of the second name when 5 or more, else of the first when 5 or more, else of the
    // name shown.
    int64_t parent = kUnknownRecord;
    int64_t dataClusters = 0;  // of the collected runs, sparse ones included
    bool resident = false;     // the data is a value inside a record
};

// The attributes of a record the conversion reads. A record without extension records is
// walked once for all of them; with extension records they are searched across the set.
struct RecordAttributes {
    static constexpr size_t kMaxData = 4;
    std::optional<Attribute> names[2];  // the first two $FILE_NAMEs
    // Without either, for a deleted file: the value of a name its extension records kept past
    // their end (FileRecordSet::FindRemovedFileName).
    std::span<const uint8_t> removedName;
    std::optional<Attribute> standardInformation;  // of the base record
    // The unnamed $DATA pieces in order, all in the base record; when there are more, or the set
    // has extension records, the pieces are searched in the set instead.
    std::optional<Attribute> data[kMaxData];
    size_t dataCount = 0;
    bool searchData = false;
    bool namedData = false;  // the base record holds a named $DATA (a stream)
    int nameCount = 0;       // the $FILE_NAMEs of the base record, when it has no extensions
};
void GatherAttributes(const FileRecordSet& record, RecordAttributes& out);

// A metadata file: system and hidden in $STANDARD_INFORMATION and a first name of a metadata
// file ("$MFT", ".", "$Quota", ...).
bool IsMetadataFile(const RecordAttributes& attributes);

// Null when the record gives no node: no usable name, or a file the type filter drops. The
// shown name is the second $FILE_NAME when it is Win32, else the first. Times come from
// $STANDARD_INFORMATION when the base record has one, else from the name; the size from the
// unnamed $DATA (its value length, or the data size of its piece at VCN 0), else from the name.
std::unique_ptr<CNTFSFileProperties> CreateNtfsProperties(int64_t recordSector, const FileRecordSet& record,
                                                          NtfsRecordFacts* facts = nullptr);
// The same with the attributes already gathered from record.
std::unique_ptr<CNTFSFileProperties> CreateNtfsProperties(int64_t recordSector, const FileRecordSet& record,
                                                          const RecordAttributes& attributes,
                                                          NtfsRecordFacts* facts = nullptr);

// The named data streams of file (made from record), each as properties of its own: the file's
// name, ":" and the stream's name; the stream's size, runs and compression or encryption; the
// file's other attributes, times, state, record and extension records. A stream of a folder is a
// file, and the type filter judges it by its whole name; a file's streams go with it. A stream
// whose size field is damaged (negative) takes the size of its clusters (clusterBytes each).
// Appended to out in the order the streams are first found.
void CreateStreamProperties(const CNTFSFileProperties& file, const FileRecordSet& record,
                            const RecordAttributes& attributes, int64_t clusterBytes,
                            std::vector<std::unique_ptr<CNTFSFileProperties>>& out);

// A name of a file other than the one its properties show (a hard link), as properties of its
// own and the folder record it is in.
struct OtherName {
    int64_t parent = kUnknownRecord;
    std::unique_ptr<CNTFSFileProperties> properties;
};

// The other names record gives file, shown under shownParent: every Win32 or POSIX $FILE_NAME of
// the set, extension records included, whose folder or text differs from the shown name's. A DOS
// name is the short spelling of a Win32 one, no name of its own. Each is a copy of file's
// properties under that name (sharing nothing with it), judged by the type filter; folders have
// none. When there are any, file and each copy are marked as names of one record. Answers the
// folder the shown name is in: shownParent, or the folder of the $FILE_NAME that gave the shown
// text when shownParent is another name's.
int64_t CreateOtherNameProperties(CNTFSFileProperties& file, int64_t shownParent, const FileRecordSet& record,
                                  const RecordAttributes& attributes, std::vector<OtherName>& out);

// The build records one file record gives, appended to into: the file itself, an entry for each
// other name (hard link) in its folder and one for each named stream beside it. Metadata files and
// records without usable properties give none. recordBytes is the record's size (metadata files are
// known by name only in records of 1024 bytes or more); number is its place in $MFT, or
// kUnknownRecord. The quick build and the scan's complete build both make their entries here.
void AppendRecordEntries(const FileRecordSet& set, int64_t sector, int64_t number, size_t recordBytes,
                         int64_t clusterBytes, BuildRecordList& into);

}  // namespace keldrin::ntfs
