/*
 * Reads a sliced, compressed image as a device of 512-byte sectors. The constructor reads the
 * header and sets the sector count. ReadSectors walks a request block by block through LoadBlock,
 * which calls ReadStored. ReadStored finds the block's slice with LocateBlock, opens it through
 * OpenSlice (one slice open at a time), and reads the byte range that the block index gives. lock_
 * guards the shared buffers, the cached block number, the open slice and the zero count, so reads,
 * block checks and the zero count never interleave.
 */
#include "engine/devices/ImageFileDeviceWithDecompress.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "engine/bytes/LeReader.h"
#include "engine/compress/BlockCodec.h"
#include "engine/devices/ImageCompanion.h"
#include "engine/devices/SliceFileName.h"
#include "shared/Log.h"

namespace keldrin {

CImageFileDeviceWithDecompress::CImageFileDeviceWithDecompress(const std::string& imagePath)
    : stored_(kStoredBlockCapacity), block_(kStoredBlockCapacity) {
    // Each early return leaves header_ empty and totalSectors_ at 0, so a broken image reads as a
    // device with no sectors.
    if (imagePath.empty() || imagePath.size() >= PATH_MAX) return;
    path_ = imagePath;
    if (!files_.description.Open(path_, ImageOpenMode::kRead)) return;
    uint8_t bytes[image::kHeaderSize];
    if (files_.description.ReadAt(bytes, sizeof bytes, 0) != static_cast<int64_t>(sizeof bytes)) return;
    header_ = ImageHeader::FromBytes(bytes);
    if (!header_) return;
    // For example, a header of 1000 blocks gives 256000 sectors.
    totalSectors_ = static_cast<int64_t>(header_->blockCount) * kSectorsPerBlock;
    decompressor_ = MakeDecompressor(header_->compressionType);
    // An inconsistent header is only logged. Blocks past the last slice fail LocateBlock and read
    // as counted zeros.
    if (!header_->Consistent())
        ReleaseTrace("Image: %s: header lists %u blocks in %u slices, which hold fewer\n", path_.c_str(),
                     header_->blockCount, header_->sliceCount);
}

CImageFileDeviceWithDecompress::~CImageFileDeviceWithDecompress() = default;

int64_t CImageFileDeviceWithDecompress::SectorsGivenAsZeros() {
    const std::lock_guard<std::mutex> guard(lock_);
    return zeroSectors_;
}

bool CImageFileDeviceWithDecompress::OpenSlice(uint32_t slice) {
    // A switch costs a reopen and a reread of the companion, so reads that stay in one slice reuse
    // the open file.
    if (files_.openSlice == static_cast<int>(slice)) return true;
    files_.CloseSlice();
    // Read anew at each switch: the open wizard may have rewritten the list meanwhile.
    const auto lines = ReadCompanionLines(CompanionFileName(path_));
    // slice is a zero-based index into the companion's lines. A missing line, or a relative path,
    // fails, and the block reads as zeros.
    if (!lines || slice >= lines->size() || !IsAbsoluteSlicePath((*lines)[slice])) return false;
    if (!files_.slice.Open((*lines)[slice], ImageOpenMode::kRead)) return false;
    files_.openSlice = static_cast<int>(slice);
    return true;
}

bool CImageFileDeviceWithDecompress::ReadStored(uint64_t block, int64_t& got, int64_t& size) {
    if (!header_) return false;
    const std::optional<BlockPlace> place = LocateBlock(*header_, block);
    if (!place || !OpenSlice(place->slice)) return false;
    // The entry before the block's own gives its start, unless it opens its slice.
    const bool first = block == place->firstBlock;
    uint8_t entries[8] = {};
    // Example: for block 10 of a slice whose first block is 8, entries 9 and 10 are read, 8 bytes
    // at 512 + 36; start is entry 9 and end is entry 10. For block 8 only entry 8 is read, and
    // start is 0.
    const uint64_t at = image::BlockIndexOffset(first ? block : block - 1);
    const int64_t want = first ? 4 : 8;
    if (files_.description.ReadAt(entries, want, static_cast<int64_t>(at)) != want) return false;
    const LeReader r(std::span<const uint8_t>(entries, static_cast<size_t>(want)));
    const uint64_t start = first ? 0 : r.U32(0);
    const uint64_t end = first ? r.U32(0) : r.U32(4);
    // stored_ holds kStoredBlockCapacity bytes, so a reversed or larger range is refused before
    // any read into it.
    if (end < start || end - start > kStoredBlockCapacity) {
        ReleaseTrace("Image: block %llu rejected: index gives bytes %llu to %llu of slice %u\n",
                     static_cast<unsigned long long>(block), static_cast<unsigned long long>(start),
                     static_cast<unsigned long long>(end), place->slice);
        return false;
    }
    size = static_cast<int64_t>(end - start);
    // Index offsets count from the slice's data area, which begins after the reserved sector.
    got = files_.slice.ReadAt(stored_.data(), size, static_cast<int64_t>(image::kSliceDataStart + start));
    // got may be less than size when the slice file is cut short; each caller decides what that
    // means.
    return got >= 0;
}

bool CImageFileDeviceWithDecompress::LoadBlock(uint64_t block) {
    if (loadedBlock_ == static_cast<int64_t>(block)) return true;
    // The cache is dropped before block_ is rewritten, so a failure never leaves a half-filled
    // buffer named as loaded.
    loadedBlock_ = -1;
    int64_t got = 0;
    int64_t size = 0;
    // A slice cut short has lost the block's bytes: they are given as counted zeros, never as
    // what a part of a stream decodes to.
    if (!ReadStored(block, got, size) || got < size) return false;
    // Zeroing first means any bytes that decoding does not write read as zeros, not as the
    // previous block.
    std::fill(block_.begin(), block_.end(), uint8_t{0});
    DecompressBlock(decompressor_.get(), std::span<const uint8_t>(stored_.data(), static_cast<size_t>(got)),
                    block_);
    loadedBlock_ = static_cast<int64_t>(block);
    return true;
}

BlockState CImageFileDeviceWithDecompress::ExamineBlock(uint64_t block) {
    const std::lock_guard<std::mutex> guard(lock_);
    int64_t got = 0;
    int64_t size = 0;
    if (!ReadStored(block, got, size)) return BlockState::kUnreadable;
    if (got < size) return BlockState::kDamaged;
    // ExamineBlock decodes into block_ too, so the cached block number must be dropped.
    loadedBlock_ = -1;
    std::fill(block_.begin(), block_.end(), uint8_t{0});
    bool decoded = false;
    DecompressBlock(decompressor_.get(), std::span<const uint8_t>(stored_.data(), static_cast<size_t>(got)),
                    block_, &decoded);
    if (decoded) return BlockState::kCompressed;
    // Raw bytes are a whole block, or whole sectors of the last one.
    const bool last = block + 1 == header_->blockCount;
    // Example: a last block stored as 1536 bytes (3 sectors) is raw; one stored as 1500 bytes is
    // damaged.
    const bool whole =
        size == static_cast<int64_t>(kBlockBytes) || (last && size > 0 && size % kSectorSize == 0);
    return whole ? BlockState::kRaw : BlockState::kDamaged;
}

bool CImageFileDeviceWithDecompress::ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) {
    // Capping sectorCount keeps sectorCount * kSectorSize within int64_t.
    constexpr int64_t kMaxSectors = std::numeric_limits<int64_t>::max() / kSectorSize;
    if (firstSector < 0 || sectorCount < 0 || firstSector > totalSectors_ || sectorCount > kMaxSectors)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    // Example: with 1000 sectors, a read of 20 from sector 990 has 10 inside; the last 10 are
    // zeroed here and are not counted in zeroSectors_.
    const int64_t inside = std::min(sectorCount, totalSectors_ - firstSector);
    if (inside < sectorCount)
        std::memset(out + inside * kSectorSize, 0, static_cast<size_t>(sectorCount - inside) * kSectorSize);
    const std::lock_guard<std::mutex> guard(lock_);
    int64_t sector = firstSector;
    while (sector < firstSector + inside) {
        const uint64_t block = static_cast<uint64_t>(sector / kSectorsPerBlock);
        const int64_t within = sector % kSectorsPerBlock;
        // Each step stays within one block. Example: 600 sectors from sector 300 read 212 from
        // block 1 (starting at sector 44), then 256 from block 2, then 132 from block 3.
        const int64_t count = std::min<int64_t>(kSectorsPerBlock - within, firstSector + inside - sector);
        uint8_t* to = out + (sector - firstSector) * kSectorSize;
        if (LoadBlock(block)) {
            std::memcpy(to, block_.data() + within * kSectorSize, static_cast<size_t>(count) * kSectorSize);
        } else {
            std::memset(to, 0, static_cast<size_t>(count) * kSectorSize);
            // Only sectors inside the image whose block could not be loaded are counted.
            zeroSectors_ += count;
        }
        sector += count;
    }
    return true;
}

bool CImageFileDeviceWithDecompress::IsImageComplete() {
    // The files on disk are inspected anew; the header cached here is not used.
    return InspectImage(path_).check == ImageCheck::kComplete;
}

uint32_t CImageFileDeviceWithDecompress::GetSourceDiskNumber() const {
    return header_ ? header_->sourceDiskNumber : image::kPartitionDiskNumber;
}

std::string CImageFileDeviceWithDecompress::GetSourceName() const {
    return header_ ? header_->sourceName : std::string();
}

uint32_t CImageFileDeviceWithDecompress::GetCompressionType() const {
    return header_ ? header_->compressionType : 0;
}

}  // namespace keldrin
