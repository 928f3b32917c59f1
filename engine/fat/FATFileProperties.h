// The properties of a file or folder found in a FAT directory entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/bytes/StateBytes.h"
#include "engine/model/FileSystemProperties.h"
#include "engine/model/StoredRunList.h"

namespace keldrin::fat {

// The first and parent cluster of folders a build makes itself, and of the root's parent.
inline constexpr uint32_t kNoCluster = 0xFFFFFFFF;

class CFATFileProperties final : public FileSystemProperties<kPropertiesFat> {
  public:
    // name is UTF-8; longer than 65535 bytes it is cut on a character boundary.
    CFATFileProperties(std::string_view name, uint64_t size, uint16_t attributes);

    uint32_t GetNameLength() const override { return nameLength_; }
    const char* GetName() const override { return name_ ? name_.get() : ""; }
    // A CFATDataRunList in clusters (start = cluster - 2); null without stored extents.
    std::unique_ptr<IDataRunList> GetDataRunList() const override;
    // Keeps the low 8 bits; answers 1.
    uint32_t SetMark(uint32_t value) override;

    uint32_t GetFirstCluster() const { return firstCluster_; }
    void SetFirstCluster(uint32_t cluster) { firstCluster_ = cluster; }
    uint32_t GetParentCluster() const { return parentCluster_; }
    void SetParentCluster(uint32_t cluster) { parentCluster_ = cluster; }
    void SetStoredRuns(StoredRunList runs) { runs_ = std::move(runs); }
    const StoredRunList& GetStoredRuns() const { return runs_; }
    // (SetFileSize: the reader cuts a size that its clusters cannot hold.)

    // Saved: name length (2), name, size (8), attributes (2), the three times (8 each), state (1),
    // first and parent cluster (4 each), a 4-byte 1 and the stored extents or a 4-byte 0, then the
    // check state (1). Load answers null when the bytes end early.
    void Save(std::vector<uint8_t>& out) const override;
    static std::unique_ptr<CFATFileProperties> Load(StateSource& in);

  private:
    uint16_t nameLength_ = 0;  // fills the tail of the shared fields
    std::unique_ptr<char[]> name_;
    StoredRunList runs_;
    uint32_t firstCluster_ = 0;
    uint32_t parentCluster_ = kNoCluster;
};

// A DOS date and time (no time-zone shift) as FILETIME; 0 when they name no real moment.
uint64_t DosTimeToFileTime(uint16_t date, uint16_t time);

}  // namespace keldrin::fat
