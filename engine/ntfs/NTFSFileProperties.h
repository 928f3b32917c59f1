// The properties of a file or folder found in an MFT record.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "engine/bytes/StateBytes.h"
#include "engine/model/FileSystemProperties.h"
#include "engine/model/StoredRunList.h"

namespace keldrin {

// One extension record of a file: where it is and its number in the MFT.
struct NTFSExtensionRecord {
    int64_t sector = 0;
    uint64_t recordNumber = 0;
    friend bool operator==(const NTFSExtensionRecord&, const NTFSExtensionRecord&) = default;
};

// What a reader gathers about one file before making its properties.
struct NTFSPropertiesRecord {
    std::string_view name;  // UTF-8; copied, need not outlive InitFromRecord
    uint64_t size = 0;
    uint16_t attributes = 0;
    uint64_t creationTime = 0;
    uint64_t modificationTime = 0;
    uint64_t accessTime = 0;
    uint8_t state = 0;
    uint8_t checkState = 0;
    uint8_t mark = 0;
    int64_t recordSector = 0;  // the sector of the MFT record the file came from
    StoredRunList storedRuns;  // empty for folders and files without data
    std::vector<NTFSExtensionRecord> extensionRecords;
    // For a named data stream: the characters (code points) of the stream's name, which ends the
    // name after the file's own name and a ":"; 0 for a file or folder. A stream name is at most
    // 255 UTF-16 units, so it never has more characters than that.
    uint8_t streamCharacters = 0;
    // The record gives the file other names, each a node with properties of its own.
    bool manyNames = false;
};

// Trees hold millions of these, so each is one block of the tree pool: the fixed fields, then the
// extension records, the name with its zero and the stored extents, each exactly as long as it
// needs. That is why they are made only by InitFromRecord and cannot be copied.
class CNTFSFileProperties final : public FileSystemProperties<kPropertiesNtfs> {
  public:
    // Null when memory runs out or a field does not fit: a name over 65535 bytes or over 32767
    // extension records (an attribute list names far fewer).
    static std::unique_ptr<CNTFSFileProperties> InitFromRecord(const NTFSPropertiesRecord& record);

    CNTFSFileProperties(const CNTFSFileProperties&) = delete;
    CNTFSFileProperties& operator=(const CNTFSFileProperties&) = delete;
    ~CNTFSFileProperties() override = default;

    // Saved: name length (2), name, size (8), attributes (2), the three times (8 each), state (1),
    // record sector (8), a 4-byte 1 and the stored extents or a 4-byte 0, the extension records as
    // a 64-bit count and 16 bytes each; then the check state, the stream mark and the many-names
    // flag (1 each). Load answers null when the bytes end early or a count is beyond any record's.
    void Save(std::vector<uint8_t>& out) const override;
    static std::unique_ptr<CNTFSFileProperties> Load(StateSource& in);

    // Gives the block back to the pool; its size is known only from the object itself.
    void operator delete(CNTFSFileProperties* properties, std::destroying_delete_t);

    uint32_t GetNameLength() const override { return nameLength_; }
    const char* GetName() const override;
    std::unique_ptr<IDataRunList> GetDataRunList() const override;
    // Keeps the low 8 bits; returns the previous mark.
    uint32_t SetMark(uint32_t value) override;

    // (SetFileSize: the reader corrects sizes that the name records got wrong.)
    int64_t GetRecordSector() const { return recordSector_; }
    std::span<const NTFSExtensionRecord> GetExtensionRecords() const;

    // The record when it gives the file more than one name (hard links); 0 otherwise.
    uint64_t GetLinkKey() const override { return manyNames_ ? static_cast<uint64_t>(recordSector_) : 0; }
    void SetManyNames() { manyNames_ = 1; }

    // A named data stream of a file, listed beside it as "FILE:STREAM".
    bool IsStream() const { return streamCharacters_ != 0; }
    // Where the stream's name starts in GetName() (after the ":"); 0 when not a stream.
    size_t StreamNameOffset() const;

    // The stored extents as kept (no bytes: no stored form).
    const uint8_t* GetStoredRunBytes() const;
    uint32_t GetStoredRunSize() const { return runBytes_; }
    uint16_t GetResidentOffset() const { return residentOffset_; }

  private:
    explicit CNTFSFileProperties(const NTFSPropertiesRecord& record);
    static size_t BlockSize(size_t extensions, size_t nameLength, size_t runBytes);
    const uint8_t* Tail() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(*this); }
    uint8_t* Tail() { return reinterpret_cast<uint8_t*>(this) + sizeof(*this); }

    // The stream mark and the name's length fill the tail of the shared fields; then widest first,
    // so the fixed part has no padding before the tail.
    uint8_t streamCharacters_;
    uint16_t nameLength_;
    int64_t recordSector_;
    uint32_t runBytes_;
    uint16_t residentOffset_;
    uint16_t extensionCount_ : 15;
    uint16_t manyNames_ : 1;
};

}  // namespace keldrin
