// A compressed, sliced disk image read as a device. The image is opened read-only at
// construction; one that cannot be read has 0 sectors. Blocks are decoded one at a time and the
// last one kept, so reads that walk the image in pieces smaller than a block decode each once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/compress/Compressor.h"
#include "engine/devices/ImageFile.h"
#include "engine/devices/ImageHeader.h"
#include "engine/devices/StorageDevice.h"

namespace keldrin {

// What reading one block of an image finds.
enum class BlockState {
    kCompressed,  // a whole stream of the image's method
    kRaw,         // stored as its bytes: a whole block, or a short last one
    kDamaged,     // neither: a stream that does not decode, or stored bytes cut short
    kUnreadable,  // its slice is missing or its index entry is out of bounds
};

struct BlockCheck {
    uint64_t compressed = 0;
    uint64_t raw = 0;
    uint64_t damaged = 0;
    uint64_t unreadable = 0;
    void Add(BlockState state) {
        switch (state) {
            case BlockState::kCompressed:
                ++compressed;
                break;
            case BlockState::kRaw:
                ++raw;
                break;
            case BlockState::kDamaged:
                ++damaged;
                break;
            case BlockState::kUnreadable:
                ++unreadable;
                break;
        }
    }
};

class CImageFileDeviceWithDecompress final : public IStorageDevice {
  public:
    explicit CImageFileDeviceWithDecompress(const std::string& imagePath);
    ~CImageFileDeviceWithDecompress() override;
    CImageFileDeviceWithDecompress(const CImageFileDeviceWithDecompress&) = delete;
    CImageFileDeviceWithDecompress& operator=(const CImageFileDeviceWithDecompress&) = delete;

    // Sectors past the end read as zeros. Sectors whose slice is missing, or whose index entry is
    // damaged, read as zeros too and are counted in SectorsGivenAsZeros; a block that does not
    // decode is given as its stored bytes.
    bool ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) override;
    // The header's blocks times 256.
    int64_t GetTotalSectors() override { return totalSectors_; }
    bool Open() override { return true; }
    bool Close() override { return true; }
    int64_t SectorsGivenAsZeros() override;

    // The description file exists, the companion file opens and every slice of the header is named
    // there by an absolute path of a file that exists.
    bool IsImageComplete();
    // 255 when the header cannot be read.
    uint32_t GetSourceDiskNumber() const;
    std::string GetSourceName() const;
    uint32_t GetCompressionType() const;
    const std::string& GetPath() const { return path_; }
    // Reads and decodes one block to say what it holds (for the image check).
    BlockState ExamineBlock(uint64_t block);
    // Null when the header could not be read.
    const ImageHeader* GetHeader() const { return header_ ? &*header_ : nullptr; }

  private:
    // Decodes block into block_; false when its bytes cannot be found.
    bool LoadBlock(uint64_t block);
    // Reads block's stored bytes into stored_: how many were read, and how many the index gives;
    // false when they cannot be found.
    bool ReadStored(uint64_t block, int64_t& got, int64_t& size);
    bool OpenSlice(uint32_t slice);

    std::string path_;
    std::optional<ImageHeader> header_;
    int64_t totalSectors_ = 0;
    CImageFile files_;
    std::unique_ptr<IDecompressor> decompressor_;
    std::mutex lock_;
    std::vector<uint8_t> stored_;
    std::vector<uint8_t> block_;
    int64_t loadedBlock_ = -1;
    int64_t zeroSectors_ = 0;
};

}  // namespace keldrin
