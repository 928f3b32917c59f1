#include "engine/devices/CompressController.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/compress/BlockCodec.h"
#include "engine/devices/ImageCompanion.h"
#include "engine/devices/ImageHeader.h"
#include "engine/devices/SliceFileName.h"
#include "shared/Log.h"

namespace keldrin {
namespace {

bool MeansFull(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

std::string SizeText(int64_t sectors) {
    const double mib = static_cast<double>(sectors) * kSectorSize / (1024.0 * 1024.0);
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MiB", mib);
    return text;
}

}  // namespace

struct CCompressController::Job {
    std::vector<uint8_t> input = std::vector<uint8_t>(kBlockBytes);
    size_t inputSize = 0;
    std::vector<uint8_t> output = std::vector<uint8_t>(kStoredBlockCapacity);
    StoredBlock stored;
    bool ready = false;  // guarded by the pool's lock
};

// Threads that each own a compressor and compress the jobs handed to them, in any order; the
// run waits for each job in block order.
struct CCompressController::Pool {
    Pool(uint32_t type, int level, int threads) : level_(level) {
        for (int i = 0; i < threads; ++i) {
            std::shared_ptr<ICompressor> compressor = MakeCompressor(type);
            threads_.emplace_back([this, compressor] { Work(*compressor); });
        }
    }
    ~Pool() {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void Submit(Job& job) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            job.ready = false;
            queue_.push_back(&job);
        }
        work_.notify_one();
    }
    void Wait(Job& job) {
        std::unique_lock<std::mutex> guard(lock_);
        done_.wait(guard, [&] { return job.ready; });
    }

  private:
    void Work(ICompressor& compressor) {
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> guard(lock_);
                work_.wait(guard, [&] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                job = queue_.front();
                queue_.pop_front();
            }
            job->stored =
                CompressBlock(&compressor, level_,
                              std::span<const uint8_t>(job->input.data(), job->inputSize), job->output);
            {
                const std::lock_guard<std::mutex> guard(lock_);
                job->ready = true;
            }
            done_.notify_all();
        }
    }

    int level_;
    std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Job*> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

CCompressController::CCompressController() = default;
CCompressController::~CCompressController() = default;

void CCompressController::SetSource(IStorageDevice* source, const std::string& sourceName,
                                    int64_t firstSector, int64_t sectorCount, uint32_t sourceDiskNumber) {
    source_ = source;
    sourceName_ = sourceName;
    firstSector_ = firstSector;
    sectorCount_ = sectorCount;
    sourceDiskNumber_ = sourceDiskNumber;
}

void CCompressController::SetCompression(uint32_t type, int level, int64_t sliceSectors) {
    type_ = type;
    level_ = level;
    sliceSectors_ = sliceSectors;
}

void CCompressController::SetImagePath(const std::string& path) {
    // Slice paths are written absolute into the companion file.
    std::error_code error;
    const std::filesystem::path absolute =
        path.empty() ? std::filesystem::path() : std::filesystem::absolute(path, error);
    imagePath_ = error ? path : absolute.lexically_normal().string();
}

int64_t CCompressController::GetBlockCount() const {
    const int64_t count =
        sectorCount_ >= 0 ? sectorCount_
                          : (source_ ? source_->GetTotalSectors() - std::max<int64_t>(firstSector_, 0) : 0);
    return count <= 0 ? 0 : (count + kSectorsPerBlock - 1) / kSectorsPerBlock;
}

bool CCompressController::NeedsNewSlice(uint64_t bytesInSlice, uint64_t blockBytes, int64_t sliceSectors) {
    // The reserved sector counts: the slice file stays below the slice size.
    return bytesInSlice + blockBytes + image::kSliceDataStart >=
           static_cast<uint64_t>(sliceSectors) * kSectorSize;
}

uint64_t CCompressController::SlicesNeededAtMost(int64_t sectorCount, int64_t sliceSectors) {
    if (sectorCount <= 0) return 0;
    const uint64_t sliceBytes = static_cast<uint64_t>(sliceSectors) * kSectorSize;
    if (sliceBytes <= kBlockBytes + image::kSliceDataStart) return UINT64_MAX;
    const uint64_t perSlice = (sliceBytes - image::kSliceDataStart - 1) / kBlockBytes;
    const uint64_t blocks = (static_cast<uint64_t>(sectorCount) + kSectorsPerBlock - 1) / kSectorsPerBlock;
    const uint64_t lastBytes =
        static_cast<uint64_t>(sectorCount - static_cast<int64_t>(blocks - 1) * kSectorsPerBlock) *
        kSectorSize;
    const uint64_t full = blocks - 1;
    if (full == 0) return 1;
    const uint64_t slices = (full + perSlice - 1) / perSlice;
    const uint64_t inLast = full - (slices - 1) * perSlice;
    return NeedsNewSlice(inLast * kBlockBytes, lastBytes, sliceSectors) ? slices + 1 : slices;
}

bool CCompressController::CheckSettings() {
    failure_ = ImagingResult::kFailed;
    if (source_ == nullptr) {
        message_ = "no source device to image";
        return false;
    }
    const int64_t total = source_->GetTotalSectors();
    const int64_t first = std::max<int64_t>(firstSector_, 0);
    const int64_t count = sectorCount_ >= 0 ? sectorCount_ : total - first;
    if (first > total || count <= 0 || count > total - first) {
        message_ = "the range of sectors " + std::to_string(first) + " to " +
                   std::to_string(first + count - 1) + " is not inside the source (" + std::to_string(total) +
                   " sectors)";
        return false;
    }
    if ((count + kSectorsPerBlock - 1) / kSectorsPerBlock > UINT32_MAX) {
        message_ = "the range is too large for one image";
        return false;
    }
    if (sliceSectors_ < image::kMinSliceSectors || sliceSectors_ > image::kMaxSliceSectors) {
        message_ = "the slice size must lie between " + SizeText(image::kMinSliceSectors) + " and 4G";
        return false;
    }
    if (type_ > static_cast<uint32_t>(CompressionType::kLzma)) {
        message_ = "unknown compression type " + std::to_string(type_);
        return false;
    }
    if (imagePath_.empty() ||
        SliceFileName(imagePath_, static_cast<int>(image::kMaxSlices)).size() >= PATH_MAX) {
        message_ = imagePath_.empty() ? "no image path" : "the image path is longer than the system allows";
        return false;
    }
    const uint64_t slices = SlicesNeededAtMost(count, sliceSectors_);
    if (slices > image::kMaxSlices) {
        failure_ = ImagingResult::kTooManySlices;
        message_ = "this range may need up to " + std::to_string(slices) + " slices of " +
                   SizeText(sliceSectors_) + ", and an image holds at most " +
                   std::to_string(image::kMaxSlices) +
                   ": choose larger slices (at most 4G) or a smaller range";
        return false;
    }
    firstSector_ = first;
    sectorCount_ = count;
    return true;
}

bool CCompressController::CreateImage() {
    files_ = std::make_unique<CImageFile>();
    sliceCount_ = 0;
    blocksInSlice_ = 0;
    totalBytes_ = 0;
    bytesInSlice_ = 0;
    nextBlock_ = 0;
    unreadableSectors_ = 0;
    unreadable_.clear();
    badSectorsPath_.clear();
    accountsOpen_ = false;
    companionBytes_ = 0;
    ImageHeader header;
    header.sourceName = sourceName_;
    header.compressionType = type_;
    header.sourceDiskNumber = sourceDiskNumber_;
    const auto bytes = header.ToBytes();
    if (!files_->description.Open(imagePath_, ImageOpenMode::kCreateAlways) ||
        !files_->description.WriteAt(bytes.data(), static_cast<int64_t>(bytes.size()), 0)) {
        failure_ = MeansFull(errno) ? ImagingResult::kDestinationFull : ImagingResult::kFailed;
        message_ = imagePath_ + ": " + std::strerror(errno);
        return false;
    }
    // The index is written block by block; reserved now, it cannot meet a full disk later.
    if (!files_->description.Reserve(
            static_cast<int64_t>(image::BlockIndexOffset(static_cast<uint64_t>(GetBlockCount()))))) {
        failure_ = MeansFull(errno) ? ImagingResult::kDestinationFull : ImagingResult::kFailed;
        message_ = imagePath_ + ": no room for the block index: " + std::strerror(errno);
        return false;
    }
    const std::string companion = CompanionFileName(imagePath_);
    if (!files_->companion.Open(companion, ImageOpenMode::kCreateAlways)) {
        failure_ = ImagingResult::kFailed;
        message_ = companion + ": " + std::strerror(errno);
        return false;
    }
    // A list from an earlier image of the same name would describe sectors of another run.
    ::unlink(BadSectorsFileName(imagePath_).c_str());
    return StartSlice(nullptr);
}

bool CCompressController::CloseSliceAccounts() {
    if (!accountsOpen_) return true;
    accountsOpen_ = false;
    uint8_t bytes[image::kHeaderSize];
    if (files_->description.ReadAt(bytes, sizeof bytes, 0) != static_cast<int64_t>(sizeof bytes))
        return false;
    std::optional<ImageHeader> header = ImageHeader::FromBytes(bytes);
    if (!header) return false;
    const uint32_t closed = header->sliceCount;
    header->sliceCount = sliceCount_;
    header->blockCount += blocksInSlice_;
    if (closed < image::kMaxSlices) header->sliceBlocks[closed] = blocksInSlice_;
    const auto out = header->ToBytes();
    return files_->description.WriteAt(out.data(), static_cast<int64_t>(out.size()), 0);
}

bool CCompressController::StartSlice(ICompressCallBack* callback) {
    if (sliceCount_ > 0) {
        if (!CloseSliceAccounts()) {
            failure_ = ImagingResult::kFailed;
            message_ = files_->description.Path() + ": the header cannot be written: " + std::strerror(errno);
            return false;
        }
        files_->CloseSlice();
    }
    if (sliceCount_ >= image::kMaxSlices) {
        failure_ = ImagingResult::kTooManySlices;
        message_ = "an image holds at most " + std::to_string(image::kMaxSlices) + " slices";
        return false;
    }
    const std::string path = SliceFileName(imagePath_, static_cast<int>(sliceCount_));
    static const uint8_t kReserved[image::kSliceDataStart] = {};
    if (!files_->slice.Open(path, ImageOpenMode::kCreateAlways) ||
        !files_->slice.WriteAt(kReserved, sizeof kReserved, 0)) {
        failure_ = MeansFull(errno) ? ImagingResult::kDestinationFull : ImagingResult::kFailed;
        message_ = path + ": " + std::strerror(errno);
        files_->CloseSlice();
        return false;
    }
    const std::string line = CompanionLine(path);
    if (!files_->companion.WriteAt(line.data(), static_cast<int64_t>(line.size()), companionBytes_)) {
        failure_ = MeansFull(errno) ? ImagingResult::kDestinationFull : ImagingResult::kFailed;
        message_ = files_->companion.Path() + ": " + std::strerror(errno);
        files_->CloseSlice();
        ::unlink(path.c_str());
        return false;
    }
    companionBytes_ += static_cast<int64_t>(line.size());
    files_->openSlice = static_cast<int>(sliceCount_);
    ++sliceCount_;
    blocksInSlice_ = 0;
    bytesInSlice_ = 0;
    sliceRequest_ = false;
    accountsOpen_ = true;
    if (callback) callback->SliceOpened(static_cast<int>(sliceCount_ - 1), path);
    return true;
}

bool CCompressController::WriteBlock(const uint8_t* data, uint32_t size, ICompressCallBack* callback) {
    if (sliceRequest_ || NeedsNewSlice(bytesInSlice_, size, sliceSectors_)) {
        if (!StartSlice(callback)) return false;
    }
    while (!files_->slice.WriteAt(data, size, static_cast<int64_t>(image::kSliceDataStart + bytesInSlice_))) {
        const int error = errno;
        if (!MeansFull(error)) {
            failure_ = ImagingResult::kFailed;
            message_ = files_->slice.Path() + ": " + std::strerror(error);
            return false;
        }
        // Drop the part of the block that did fit, so the slice ends with its last whole block.
        files_->slice.Truncate(static_cast<int64_t>(image::kSliceDataStart + bytesInSlice_));
        const std::string full = files_->slice.Path();
        const std::string place = callback ? callback->AskNewPlace(full) : std::string();
        if (place.empty()) {
            failure_ = ImagingResult::kDestinationFull;
            message_ = full + ": " + std::strerror(error);
            return false;
        }
        SetImagePath(place);
        if (!StartSlice(callback)) return false;
    }
    const uint64_t end = bytesInSlice_ + size;
    const uint8_t entry[4] = {static_cast<uint8_t>(end), static_cast<uint8_t>(end >> 8),
                              static_cast<uint8_t>(end >> 16), static_cast<uint8_t>(end >> 24)};
    if (!files_->description.WriteAt(entry, sizeof entry,
                                     static_cast<int64_t>(image::BlockIndexOffset(nextBlock_)))) {
        failure_ = MeansFull(errno) ? ImagingResult::kDestinationFull : ImagingResult::kFailed;
        message_ = files_->description.Path() + ": " + std::strerror(errno);
        return false;
    }
    ++blocksInSlice_;
    totalBytes_ += size;
    bytesInSlice_ = end;
    ++nextBlock_;
    return true;
}

void CCompressController::NoteUnreadable(int64_t sector) {
    ++unreadableSectors_;
    if (!unreadable_.empty() && unreadable_.back().last + 1 == sector)
        unreadable_.back().last = sector;
    else
        unreadable_.push_back({sector, sector});
}

void CCompressController::ReadPiece(int64_t first, int64_t count, uint8_t* into) {
    const int64_t zerosBefore = source_->SectorsGivenAsZeros();
    if (source_->ReadSectors(into, first, count) && source_->SectorsGivenAsZeros() == zerosBefore) return;
    // A failed read may leave anything in the buffer; halve it to find the sectors at fault.
    std::memset(into, 0, static_cast<size_t>(count) * kSectorSize);
    if (count == 1) {
        NoteUnreadable(first);
        return;
    }
    const int64_t half = count / 2;
    ReadPiece(first, half, into);
    ReadPiece(first + half, count - half, into + half * kSectorSize);
}

void CCompressController::ReadBlock(int64_t block, Job& job) {
    const int64_t done = block * kSectorsPerBlock;
    const int64_t count = std::min<int64_t>(kSectorsPerBlock, sectorCount_ - done);
    job.inputSize = static_cast<size_t>(count) * kSectorSize;
    ReadPiece(firstSector_ + done, count, job.input.data());
}

bool CCompressController::WriteBadSectors() {
    if (unreadable_.empty() || !files_) return true;
    badSectorsPath_ = BadSectorsFileName(files_->description.Path());
    std::string text;
    for (const SectorRange& r : unreadable_)
        text += std::to_string(r.first) + " " + std::to_string(r.last) + "\n";
    ImageFileHandle file;
    if (!file.Open(badSectorsPath_, ImageOpenMode::kCreateAlways) ||
        !file.WriteAt(text.data(), static_cast<int64_t>(text.size()), 0)) {
        ReleaseTrace("Image: %s cannot be written: %s\n", badSectorsPath_.c_str(), std::strerror(errno));
        badSectorsPath_.clear();
        return false;
    }
    return true;
}

ImagingResult CCompressController::Finish(ImagingResult result) {
    if (files_ && !CloseSliceAccounts() && result == ImagingResult::kDone) {
        message_ = files_->description.Path() + ": the header cannot be written: " + std::strerror(errno);
        result = ImagingResult::kFailed;
    }
    // The index was reserved for the whole range; the file ends with the last block written.
    if (files_ && files_->description.IsOpen())
        files_->description.Truncate(static_cast<int64_t>(image::BlockIndexOffset(nextBlock_)));
    WriteBadSectors();
    if (files_) files_->CloseSlice();
    const std::string done =
        std::to_string(nextBlock_) + " of " + std::to_string(GetBlockCount()) + " blocks";
    switch (result) {
        case ImagingResult::kDone:
            message_ = "imaged " + done + " into " + std::to_string(sliceCount_) + " slices";
            break;
        case ImagingResult::kCancelled:
            message_ = "cancelled after " + done + "; what was written can be opened";
            break;
        case ImagingResult::kDestinationFull:
            message_ += "; the run ended after " + done + ", and what was written can be opened";
            break;
        case ImagingResult::kTooManySlices:
            message_ += "; the run ended after " + done + ", and what was written can be opened";
            break;
        case ImagingResult::kFailed:
            break;
    }
    return result;
}

ImagingResult CCompressController::RunImaging(ICompressCallBack* callback) {
    ICompressCallBack none;
    ICompressCallBack* cb = callback ? callback : &none;
    if (!CheckSettings()) return failure_;
    if (!CreateImage()) return Finish(failure_);
    const int64_t blocks = GetBlockCount();
    cb->SetRange(0, 0, blocks);

    const bool compress = MakeCompressor(type_) != nullptr;
    int threads = threads_ > 0 ? threads_ : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, 16);
    // Enough blocks in flight that no compressor waits while the run writes.
    const int64_t window = compress ? 2 * threads + 2 : 1;
    std::vector<Job> jobs(static_cast<size_t>(window));
    std::unique_ptr<Pool> pool = compress ? std::make_unique<Pool>(type_, level_, threads) : nullptr;

    ImagingResult result = ImagingResult::kDone;
    int64_t read = 0;
    for (int64_t written = 0; written < blocks; ++written) {
        if (cb->IsCancelled()) {
            result = ImagingResult::kCancelled;
            break;
        }
        for (; read < blocks && read - written < window; ++read) {
            Job& job = jobs[static_cast<size_t>(read % window)];
            ReadBlock(read, job);
            if (pool) pool->Submit(job);
        }
        Job& job = jobs[static_cast<size_t>(written % window)];
        const uint8_t* data = job.input.data();
        size_t size = job.inputSize;
        if (pool) {
            pool->Wait(job);
            data = job.output.data();
            size = job.stored.size;
        }
        if (cb->IsSliceRequested()) sliceRequest_ = true;
        if (!WriteBlock(data, static_cast<uint32_t>(size), cb)) {
            result = failure_;
            break;
        }
        cb->ClearSliceRequest(0);
        cb->SetPosition(written + 1);
        cb->PumpMessages();
    }
    pool.reset();  // the jobs in flight end before their buffers go
    return Finish(result);
}

}  // namespace keldrin
