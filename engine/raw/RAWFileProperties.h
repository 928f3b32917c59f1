// The properties of RAW files and of the folders of the "Raw Files" branch: a name, a size and one
// extent; no times.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/bytes/StateBytes.h"
#include "engine/model/Extent.h"
#include "engine/model/FileProperties.h"
#include "engine/model/StoredRunList.h"

namespace keldrin {

// State bits that only RAW files carry: the check result of the carved file (none of them: its
// kind cannot be checked). They ride in the state byte, so saved trees keep them without a new
// field, and trees saved before them load as unchecked.
inline constexpr uint8_t kStateRawWhole = 0x40;
inline constexpr uint8_t kStateRawTruncated = 0x80;

// The RawCheck that a file's state bits hold.
inline uint8_t RawCheckOfState(uint8_t state) {
    return (state & kStateRawWhole) ? 1 : (state & kStateRawTruncated) ? 2 : 0;
}

class CRAWFileProperties final : public IFileProperties {
  public:
    // A file of size bytes starting at startSector, with its check result (a RawCheck).
    static std::unique_ptr<CRAWFileProperties> MakeFile(std::string_view name, int64_t startSector,
                                                        uint64_t size, uint8_t check = 0);
    // A file of size bytes in the given runs (a file carved from two pieces).
    static std::unique_ptr<CRAWFileProperties> MakeFile(std::string_view name, std::span<const Extent> runs,
                                                        uint64_t size, uint8_t check);
    // A folder of the RAW branch (folder attribute, the RAW folder state, no extent).
    static std::unique_ptr<CRAWFileProperties> MakeFolder(std::string_view name);

    // Cut to 254 bytes on a character boundary; "UnkownName" when no memory is left.
    void SetName(std::string_view name);

    uint32_t GetNameLength() const override { return nameLength_ ? nameLength_ - 1u : 0u; }
    const char* GetName() const override { return name_ ? name_.get() : ""; }
    uint64_t GetFileSize() const override { return size_; }
    uint16_t GetAttributes() const override { return attributes_; }
    uint64_t GetCreationTime() const override { return 0; }
    uint64_t GetModificationTime() const override { return 0; }
    uint64_t GetAccessTime() const override { return 0; }
    uint8_t GetState() const override { return state_; }
    uint8_t GetCheckState() const override { return checkState_; }
    void SetCheckState(uint8_t state) override { checkState_ = state; }
    // A CRAWDataRunList; null without a stored extent (the folders).
    std::unique_ptr<IDataRunList> GetDataRunList() const override;
    uint32_t GetTypeCode() const override { return kTypeCodeRaw; }
    uint32_t GetMark() const override { return mark_; }
    uint32_t SetMark(uint32_t value) override;
    int GetPropertiesKind() const override { return kPropertiesRaw; }

    // Saved: name length (1), name, size (8), attributes (2), state (1), the stored extents (as
    // every kind saves them), then the check state (1). Load answers null when the bytes end early.
    void Save(std::vector<uint8_t>& out) const override;
    static std::unique_ptr<CRAWFileProperties> Load(StateSource& in);

  private:
    // Widest first: carving lists millions of these, and the small fields share one word.
    std::unique_ptr<char[]> name_;
    uint64_t size_ = 0;
    StoredRunList runs_;
    uint32_t mark_ = 0;
    uint16_t attributes_ = 0;
    uint8_t nameLength_ = 0;  // with the terminating zero
    uint8_t checkState_ = 0;
    uint8_t state_ = 0;
};

}  // namespace keldrin
