// One imaging run: a range of a source device read block by block (256 sectors), each block
// compressed on its own by a pool of compressors (one per processor), and the blocks written in
// order into slice files, with the block index and the header's accounts in the description file.
//
// The run happens on the calling thread, which reads the source, writes the blocks and calls the
// callback between blocks; only the compression runs on the pool's threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/compress/Compressor.h"
#include "engine/devices/ImageFile.h"
#include "engine/devices/ImageLayout.h"
#include "engine/devices/StorageDevice.h"

namespace keldrin {

// What a front end answers during a run; every call comes on the thread that runs the imaging.
class ICompressCallBack {
  public:
    virtual ~ICompressCallBack() = default;
    // Between two blocks: the front end's chance to keep its window alive.
    virtual void PumpMessages() {}
    virtual bool IsCancelled() { return false; }
    // block: the number of blocks written so far.
    virtual void SetPosition(int64_t block) { (void)block; }
    virtual void SetRange(int64_t low, int64_t high, int64_t blocks) { (void)low, (void)high, (void)blocks; }
    virtual void ClearSliceRequest(int value) { (void)value; }
    // When it answers true, the next block starts a new slice (named after the image path, which
    // the front end may have changed with SetImagePath).
    virtual bool IsSliceRequested() { return false; }

    // The destination of the current slice is full (or refuses more bytes). The answer is the
    // image path to go on at (new slices are named after it; the description and companion files
    // stay), or empty to end the run there: what was written stays readable.
    virtual std::string AskNewPlace(const std::string& fullSlicePath) {
        (void)fullSlicePath;
        return {};
    }
    // A new slice file was opened.
    virtual void SliceOpened(int slice, const std::string& path) { (void)slice, (void)path; }
};

// How a run ended.
enum class ImagingResult {
    kDone,             // every block written
    kCancelled,        // the callback cancelled; the blocks written so far are readable
    kDestinationFull,  // the destination filled and no new place was given; readable so far
    kTooManySlices,    // the image would need more slices than its header can hold
    kFailed,           // a file could not be created or written, or the settings are wrong
};

// One run of unreadable source sectors, both inclusive.
struct SectorRange {
    int64_t first = 0;
    int64_t last = 0;
};

class CCompressController {
  public:
    CCompressController();
    ~CCompressController();
    CCompressController(const CCompressController&) = delete;
    CCompressController& operator=(const CCompressController&) = delete;

    // firstSector and sectorCount of -1 stand for the whole device. sourceName goes into the header.
    void SetSource(IStorageDevice* source, const std::string& sourceName, int64_t firstSector = -1,
                   int64_t sectorCount = -1, uint32_t sourceDiskNumber = image::kPartitionDiskNumber);
    // type: CompressionType; level: the method's level; sliceSectors: the largest slice, from
    // kMinSliceSectors to kMaxSliceSectors.
    void SetCompression(uint32_t type, int level, int64_t sliceSectors = image::kMaxSliceSectors);
    // The description path; during a run, the base name of the slices made from then on.
    void SetImagePath(const std::string& path);
    // Compressor threads; 0 (the default) for one per processor.
    void SetThreads(int threads) { threads_ = threads; }

    // Checks the settings (see CheckSettings), creates the files and images the range.
    ImagingResult RunImaging(ICompressCallBack* callback);
    // Whether the run can start: a source, a range inside it, a slice size in bounds, a path the
    // system takes, and at most kMaxSlices slices even if no block shrinks. false with Message().
    bool CheckSettings();
    // Creates the description, companion and first slice files.
    bool CreateImage();

    // What went wrong, or how the run ended, in one sentence.
    const std::string& Message() const { return message_; }

    // The accounts, for the front end's progress between blocks.
    uint32_t GetSliceCount() const { return sliceCount_; }
    uint32_t GetBlocksInSlice() const { return blocksInSlice_; }
    uint64_t GetTotalBytes() const { return totalBytes_; }
    uint64_t GetBytesInSlice() const { return bytesInSlice_; }
    uint32_t GetNextBlock() const { return nextBlock_; }
    int64_t GetBlockCount() const;
    // The base name of new slices; it changes when the run goes on at another place.
    const std::string& GetImagePath() const { return imagePath_; }
    // The description file of the run (the image a reader opens), once it has been created.
    const std::string& GetDescriptionPath() const { return files_ ? files_->description.Path() : imagePath_; }
    const std::string& GetCurrentSlicePath() const { return files_ ? files_->slice.Path() : empty_; }

    // Source sectors that could not be read (imaged as zeros), merged into runs.
    int64_t GetUnreadableSectors() const { return unreadableSectors_; }
    const std::vector<SectorRange>& GetUnreadableRanges() const { return unreadable_; }
    // Where the runs were listed ("first last" a line); empty when every sector was read.
    const std::string& GetBadSectorsPath() const { return badSectorsPath_; }

    // Whether a block of blockBytes must open a new slice when the current one holds bytesInSlice.
    static bool NeedsNewSlice(uint64_t bytesInSlice, uint64_t blockBytes, int64_t sliceSectors);
    // The slices sectorCount sectors need when no block shrinks.
    static uint64_t SlicesNeededAtMost(int64_t sectorCount, int64_t sliceSectors);

  private:
    struct Pool;
    struct Job;

    // Reads block `block` of the range into job, finding the unreadable sectors of a failed read.
    void ReadBlock(int64_t block, Job& job);
    void ReadPiece(int64_t first, int64_t count, uint8_t* into);
    void NoteUnreadable(int64_t sector);
    // Writes one stored block; false with message_ and the result kept in failure_.
    bool WriteBlock(const uint8_t* data, uint32_t size, ICompressCallBack* callback);
    bool StartSlice(ICompressCallBack* callback);
    bool CloseSliceAccounts();
    bool WriteBadSectors();
    ImagingResult Finish(ImagingResult result);

    std::unique_ptr<CImageFile> files_;
    std::string imagePath_;
    std::string empty_;
    uint32_t sliceCount_ = 0;
    uint32_t blocksInSlice_ = 0;
    uint64_t totalBytes_ = 0;
    uint64_t bytesInSlice_ = 0;
    uint32_t nextBlock_ = 0;
    bool sliceRequest_ = false;
    bool accountsOpen_ = false;  // the open slice's blocks are not yet in the header
    int64_t companionBytes_ = 0;

    IStorageDevice* source_ = nullptr;
    std::string sourceName_;
    uint32_t sourceDiskNumber_ = image::kPartitionDiskNumber;
    int64_t firstSector_ = -1;
    int64_t sectorCount_ = -1;

    uint32_t type_ = 0;
    int level_ = 1;
    int64_t sliceSectors_ = image::kMaxSliceSectors;
    int threads_ = 0;

    int64_t unreadableSectors_ = 0;
    std::vector<SectorRange> unreadable_;
    std::string badSectorsPath_;
    std::string message_;
    ImagingResult failure_ = ImagingResult::kFailed;
};

}  // namespace keldrin
