#include "engine/output/FileRecoverWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "engine/ext2/Ext2FileProperties.h"
#include "engine/model/FileProperties.h"
#include "engine/model/TreeWalk.h"
#include "engine/ntfs/NTFSFileProperties.h"
#include "engine/output/CompressionUnits.h"
#include "engine/output/EfsRaw.h"
#include "engine/output/FileStamp.h"
#include "engine/output/Lznt1.h"
#include "engine/output/RecordReload.h"
#include "engine/output/SafeName.h"
#include "engine/output/TargetNames.h"
#include "shared/Log.h"

namespace keldrin::output {
namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    return path.append(folder).append("/").append(name);
}

// Reads of 1 MiB: a 64 KiB piece costs a system call per 64 KiB on both sides and halves the
// throughput of a disk read sequentially.
constexpr int64_t kPieceSectors = 2048;
constexpr size_t kPieceBytes = kPieceSectors * kSectorSize;
// Kernel copies in steps of 8 MiB, so progress and cancel stay responsive.
constexpr uint64_t kKernelCopyBytes = 8 << 20;

// By type, not by the kind code: only real NTFS properties know their record.
const CNTFSFileProperties* AsNtfs(const IFileProperties* properties) {
    return dynamic_cast<const CNTFSFileProperties*>(properties);
}

// What a file is written as: its name, but a named NTFS stream as FILE_STREAM beside its file,
// since a ":" reads as a drive or stream on other systems.
std::string TargetName(const IFileProperties& properties) {
    std::string name = properties.GetName();
    const CNTFSFileProperties* ntfs = AsNtfs(&properties);
    if (ntfs && ntfs->IsStream()) {
        const size_t at = ntfs->StreamNameOffset();
        if (at > 0 && at <= name.size()) name[at - 1] = '_';
    }
    return name;
}

// The stream of a named NTFS stream; empty for a file's own data.
std::string_view StreamOf(const CNTFSFileProperties* ntfs) {
    if (!ntfs || !ntfs->IsStream()) return {};
    return std::string_view(ntfs->GetName()).substr(ntfs->StreamNameOffset());
}

// An Ext2/3 symbolic link; null for any other file.
const ext2::CExt2FileProperties* AsExt2Link(const IFileProperties* properties) {
    const auto* ext2 = dynamic_cast<const ext2::CExt2FileProperties*>(properties);
    return ext2 && ext2->IsSymlink() ? ext2 : nullptr;
}

// The longest target a link may have, with its terminating zero.
constexpr uint64_t kMaxLinkTarget = 4096;

}  // namespace

CFileRecoverWriter::CFileRecoverWriter(IFileRecoverCallback* callback, IStorageDevice* device)
    : callback_(callback), device_(device), buffer_(kPieceBytes) {}

int CFileRecoverWriter::Report(uint64_t bytes) {
    if (callback_ && callback_->AddBytes(bytes) == kCancelled) return kOutcomeCancelled;
    return kOutcomeSuccess;
}

bool CFileRecoverWriter::Write(COutputFile& out, const void* data, size_t size) {
    if (out.Write(data, size)) return true;
    NoteWriteFailure(out);
    return false;
}

int CFileRecoverWriter::Fail(FailureReason reason, int error) {
    failureReason_ = reason;
    failureError_ = error;
    return kOutcomeFailure;
}

void CFileRecoverWriter::NoteWriteFailure(const COutputFile& out) {
    Fail(ReasonForError(out.LastError()), out.LastError());
    if ((out.LastError() == ENOSPC || out.LastError() == EDQUOT) && outOfSpaceFile_.empty()) {
        outOfSpaceFile_ = currentPath_;
        LogError("The destination is full: stopped while writing %s", currentPath_.c_str());
    }
}

int64_t CFileRecoverWriter::ClusterSector(uint64_t cluster) const {
    const uint64_t spc = volume_.sectorsPerCluster;
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (spc == 0 ||
        cluster > (limit - static_cast<uint64_t>(std::max<int64_t>(volume_.firstSector, 0))) / spc)
        return -1;
    return volume_.firstSector + static_cast<int64_t>(cluster * spc);
}

bool CFileRecoverWriter::ReadWhole(uint8_t* data, int64_t sector, int64_t count) {
    // With bad sectors ignored, a disk answers them with zeros and success, and counts them.
    const int64_t givenAsZeros = device_->SectorsGivenAsZeros();
    return device_->ReadSectors(data, sector, count) && device_->SectorsGivenAsZeros() == givenAsZeros;
}

void CFileRecoverWriter::ReadPiece(int64_t sector, int64_t count, uint8_t* data, int64_t needed) {
    const size_t bytes = static_cast<size_t>(count) * kSectorSize;
    if (sector < 0) {
        std::memset(data, 0, bytes);
        currentUnreadable_ = true;
        return;
    }
    // Only what the device holds is asked for: a piece reaching past the end of a cut image
    // keeps the sectors before it (a read of the whole piece fails and would lose them).
    const int64_t inside = std::clamp<int64_t>(device_->GetTotalSectors() - sector, 0, count);
    if (inside < count) {
        std::memset(data + inside * kSectorSize, 0, static_cast<size_t>(count - inside) * kSectorSize);
        if (inside < needed) currentUnreadable_ = true;
    }
    if (inside == 0 || ReadWhole(data, sector, inside)) return;
    // A read falls short when any of its sectors does (a disk with bad sectors ignored zeroes the
    // whole read). A piece whose first sector fails lies in a bad region (or past the end of a cut
    // disk image): it is given up after that one more read, so a dying disk is not hammered.
    // Otherwise the readable start is found by halving (a dozen reads) and the rest after the
    // failing sector is tried once: a lone bad sector costs one sector, not the megabyte around it.
    int64_t good = 0;
    if (ReadWhole(data, sector, 1)) {
        good = 1;
        int64_t bad = inside;
        while (bad - good > 1) {
            const int64_t middle = good + (bad - good) / 2;
            if (ReadWhole(data, sector, middle))
                good = middle;
            else
                bad = middle;
        }
        // Failed reads may have left anything in the buffer: the readable start is read again.
        if (!ReadWhole(data, sector, good)) good = 0;
    }
    // Sector good fails, or, with good 0, the piece is given up: zeros in [good, zerosEnd).
    int64_t zerosEnd = inside;
    if (good > 0 && good + 1 < inside &&
        ReadWhole(data + (good + 1) * kSectorSize, sector + good + 1, inside - good - 1))
        zerosEnd = good + 1;
    std::memset(data + good * kSectorSize, 0, static_cast<size_t>(zerosEnd - good) * kSectorSize);
    if (good < needed) currentUnreadable_ = true;
}

int CFileRecoverWriter::CopyPlain(uint64_t start, uint64_t clusters, bool zeros, uint64_t& remaining,
                                  COutputFile& out) {
    const int64_t first = zeros ? 0 : ClusterSector(start);
    const uint64_t spc = volume_.sectorsPerCluster;
    // Sectors of the piece, bounded by what is left to write: a damaged length costs nothing.
    const uint64_t wantedSectors = (remaining + kSectorSize - 1) / kSectorSize;
    const uint64_t sectors = std::min(clusters, wantedSectors / spc + 1) * spc;
    const uint64_t total = std::min<uint64_t>(sectors * kSectorSize, remaining);
    uint64_t done = 0;
    auto advance = [&](uint64_t bytes) {
        done += bytes;
        remaining -= bytes;
        return Report(bytes);
    };
    int descriptor = -1;
    int64_t offset = 0;
    if (!zeros && first >= 0 &&
        device_->LocateInFile(first, static_cast<int64_t>(sectors), descriptor, offset)) {
        // An image file: the kernel copies the bytes itself, as cp does.
        while (done < total) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(kKernelCopyBytes, total - done));
            const size_t copied = out.CopyFrom(descriptor, offset + static_cast<int64_t>(done), piece);
            if (copied > 0 && advance(copied) == kOutcomeCancelled) return kOutcomeCancelled;
            if (copied == piece) continue;
            if (out.LastError() == ENOSPC || out.LastError() == EDQUOT) {
                NoteWriteFailure(out);
                return kOutcomeFailure;
            }
            break;  // the rest goes through reads, which give zeros where the source fails
        }
    }
    while (done < total) {
        const uint64_t sector = done / kSectorSize;
        const size_t skip = static_cast<size_t>(done % kSectorSize);
        const int64_t count = static_cast<int64_t>(std::min<uint64_t>(kPieceSectors, sectors - sector));
        const size_t bytes =
            static_cast<size_t>(std::min<uint64_t>(count * kSectorSize - skip, total - done));
        // A cluster no device can hold (a damaged run) reads as zeros and marks the file.
        const bool outside =
            !zeros &&
            (first < 0 || sector > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - first));
        if (zeros || outside) {
            std::memset(buffer_.data(), 0, skip + bytes);
            if (outside) currentUnreadable_ = true;
        } else {
            const auto needed = static_cast<int64_t>((skip + bytes + kSectorSize - 1) / kSectorSize);
            ReadPiece(first + static_cast<int64_t>(sector), count, buffer_.data(), needed);
        }
        if (!Write(out, buffer_.data() + skip, bytes)) return kOutcomeFailure;
        if (advance(bytes) == kOutcomeCancelled) return kOutcomeCancelled;
    }
    return kOutcomeSuccess;
}

int CFileRecoverWriter::CopyRuns(IDataRunList& list, uint64_t toWrite, bool holes, COutputFile& out) {
    uint64_t remaining = toWrite;
    for (const Extent* e = list.First(); e && remaining > 0; e = list.Next()) {
        const bool zeros = e->IsSparse() || (holes && e->start == 0);
        const int outcome = CopyPlain(e->start, e->length, zeros, remaining, out);
        if (outcome != kOutcomeSuccess) return outcome;
    }
    return kOutcomeSuccess;
}

int CFileRecoverWriter::CopyCompressed(IDataRunList& list, uint64_t size, COutputFile& out) {
    const uint64_t spc = volume_.sectorsPerCluster;
    const size_t unitBytes = static_cast<size_t>(kCompressionUnitClusters * spc * kSectorSize);
    unit_.resize(unitBytes);
    decoded_.resize(unitBytes);
    uint64_t remaining = size;
    for (const CompressionUnit& unit : SplitIntoUnits(list.GetExtents())) {
        if (remaining == 0) break;
        if (unit.kind == UnitKind::kCompressed) {
            // A unit is decoded only when all of it was read: zeros amid compressed data would
            // decode to bytes that are neither the file's nor zeros.
            const bool markedBefore = currentUnreadable_;
            currentUnreadable_ = false;
            size_t gathered = 0;
            for (const Extent& piece : unit.pieces) {
                if (piece.IsSparse()) continue;
                const int64_t sector = ClusterSector(piece.start);
                const int64_t count = static_cast<int64_t>(piece.length * spc);
                ReadPiece(sector, count, unit_.data() + gathered, count);
                gathered += static_cast<size_t>(count) * kSectorSize;
            }
            const bool damaged = currentUnreadable_;
            currentUnreadable_ = markedBefore || damaged;
            const std::span<const uint8_t> data(unit_.data(), gathered);
            const uint8_t* source = decoded_.data();
            if (damaged) {
                std::fill(unit_.begin(), unit_.end(), uint8_t{0});
                source = unit_.data();
            } else if (gathered >= 2 && data[0] == 0 && data[1] == 0) {
                // Not compressed after all: the unit's clusters hold the data as it is.
                std::fill(unit_.begin() + static_cast<ptrdiff_t>(gathered), unit_.end(), uint8_t{0});
                source = unit_.data();
            } else {
                DecompressLznt1Unit(data, decoded_);
            }
            // The whole unit, zeros where the chunks end early: later units keep their offsets.
            const size_t bytes = static_cast<size_t>(std::min<uint64_t>(unitBytes, remaining));
            if (!Write(out, source, bytes)) return kOutcomeFailure;
            remaining -= bytes;
            if (Report(bytes) == kOutcomeCancelled) return kOutcomeCancelled;
            continue;
        }
        for (const Extent& piece : unit.pieces) {
            const bool zeros = unit.kind == UnitKind::kZeros || piece.IsSparse();
            const int outcome = CopyPlain(piece.start, piece.length, zeros, remaining, out);
            if (outcome != kOutcomeSuccess) return outcome;
        }
    }
    return kOutcomeSuccess;
}

int CFileRecoverWriter::RecoverFile(CFileNode* node, const std::string& path) {
    std::string folder, name;
    SplitPath(path, folder, name);
    const FolderHandle parent = FolderHandle::Open(AT_FDCWD, folder);
    if (!parent.IsOpen()) return Fail(ReasonForError(parent.Error()), parent.Error());
    return RecoverFileAt(node, parent.Get(), name, path);
}

int CFileRecoverWriter::RecoverFileAt(CFileNode* node, int folder, const std::string& name,
                                      const std::string& path) {
    // Whatever fails without a write error is the source's.
    failureReason_ = FailureReason::kReadError;
    failureError_ = 0;
    if (!node) return kOutcomeFailure;
    volume_ = node->GetVolumeLocation();
    if (volume_.sectorsPerCluster == 0) {
        LogError("Failed to get file system info.");
        return kOutcomeFailure;
    }
    IFileProperties* properties = node->GetProperties();
    if (!properties) return kOutcomeFailure;
    if (IsFolder(properties)) {
        LogError("It is a directory.Not valid!");
        return kOutcomeFailure;
    }
    if (callback_ && callback_->SetCurrentFile(properties->GetName()) == kCancelled) {
        cancelledFile_ = path;  // made empty already by the caller
        return kOutcomeCancelled;
    }
    const uint16_t attributes = properties->GetAttributes();
    // NTFS compresses only volumes with clusters of at most 4 KiB.
    if ((attributes & kAttrCompressed) && volume_.sectorsPerCluster > 8) return kOutcomeFailure;
    const bool encrypted = (attributes & kAttrEncrypted) != 0;
    currentPath_ = path;
    lastWritten_ = path;
    currentUnreadable_ = false;
    if (const ext2::CExt2FileProperties* link = AsExt2Link(properties))
        return RecoverLinkAt(*link, folder, name);
    // A deleted ext4 file whose extents are gone: an empty file would pass for its contents.
    if ((properties->GetState() & kStateNoData) && properties->GetPropertiesKind() == kPropertiesExt2 &&
        !properties->GetDataRunList()) {
        // Nor is the empty file that settled its name left behind.
        ::unlinkat(folder, name.c_str(), 0);
        return Fail(FailureReason::kReadError, ENODATA);
    }

    COutputFile out;
    if (!out.OpenAt(folder, name, OpenMode::kCreate)) {
        ::unlinkat(folder, name.c_str(), 0);
        if (!out.OpenAt(folder, name, OpenMode::kCreate))
            return Fail(ReasonForError(out.LastError(), folder), out.LastError());
    }
    const uint64_t size = properties->GetFileSize();
    uint64_t toWrite = size;
    int outcome = kOutcomeSuccess;
    bool efsWritten = false;
    std::unique_ptr<IDataRunList> list = properties->GetDataRunList();
    const CNTFSFileProperties* ntfs = AsNtfs(properties);
    const auto* ext2 = dynamic_cast<const ext2::CExt2FileProperties*>(properties);
    if (ext2 && ext2->HasInlineData()) {
        // An ext4 file kept in its inode: the reader holds its bytes.
        const std::span<const uint8_t> data = ext2->InlineData();
        outcome =
            data.size() == size && Write(out, data.data(), data.size()) ? Report(size) : kOutcomeFailure;
    } else if (properties->GetPropertiesKind() == kPropertiesExt2 && (attributes & kAttrSparse)) {
        outcome =
            list ? CopyRuns(*list, toWrite, true, out) : (size == 0 ? kOutcomeSuccess : kOutcomeFailure);
    } else {
        ReloadedRecords records;
        const bool reloaded =
            ntfs && (encrypted || (list && list->IsResident())) && ReloadRecordSet(*device_, *ntfs, records);
        if (encrypted && reloaded) {
            std::vector<uint8_t> efs;
            if (ReadEfsStream(records, *device_, volume_, efs) > 0) {
                const auto header = EfsStreamHeader(static_cast<uint32_t>(efs.size()));
                if (!Write(out, header.data(), header.size()) || !Write(out, efs.data(), efs.size()))
                    outcome = kOutcomeFailure;
                toWrite = (size + kSectorSize - 1) / kSectorSize * kSectorSize;
                efsWritten = true;
            }
        }
        if (outcome != kOutcomeSuccess) {
        } else if (!list) {
            outcome = size == 0 ? kOutcomeSuccess : kOutcomeFailure;
        } else if (list->IsResident()) {
            std::vector<uint8_t> value(kMaxResidentBytes);
            const int64_t length =
                reloaded ? ReadResidentData(records, value.data(), value.size(), StreamOf(ntfs)) : -1;
            if (length < 0 || !Write(out, value.data(), static_cast<size_t>(length))) {
                outcome = kOutcomeFailure;
            } else {
                outcome = Report(static_cast<uint64_t>(length));
            }
        } else if (attributes & kAttrCompressed) {
            outcome = CopyCompressed(*list, size, out);
        } else {
            outcome = CopyRuns(*list, toWrite, false, out);
        }
    }
    out.Close();
    if (outcome == kOutcomeCancelled) cancelledFile_ = path;
    if (outcome != kOutcomeSuccess) return outcome;

    std::string written = path;
    std::string writtenName = name;
    if (efsWritten) {
        std::string streamName;
        const EfsResult converted = ConvertToEfsRaw(folder, name, size, callback_, streamName);
        if (converted == EfsResult::kCancelled) {
            cancelledFile_ = path;
            return kOutcomeCancelled;
        }
        if (converted == EfsResult::kFailed) return Fail(FailureReason::kOther, EIO);
        written = path.substr(0, path.size() - name.size()) + streamName;
        writtenName = streamName;
    }
    lastWritten_ = written;
    if (currentUnreadable_) {
        if (unreadableFiles_++ == 0) firstUnreadableFile_ = written;
        LogError("Parts of %s could not be read from the source: written as zeros", written.c_str());
    }
    // Before the times are set: an observer reading the file back must not move its access time.
    if (observer_) observer_->FileWritten(node, folder, writtenName, written);
    ApplyAttributesAndTimes(folder, writtenName, *properties);
    if (callback_) {
        if (toWrite > size && callback_->SubtractBytes(static_cast<uint32_t>(toWrite - size)) == kCancelled)
            return kOutcomeCancelled;
        if (callback_->AddFiles(1) == kCancelled) return kOutcomeCancelled;
    }
    return kOutcomeSuccess;
}

void CFileRecoverWriter::AddFailure(const CFileNode* node, std::string target, FailureReason reason,
                                    int error) {
    failures_.push_back({node, std::move(target), reason, error});
}

void CFileRecoverWriter::AddFailuresBelow(CFileNode* top, FailureReason reason, int error) {
    WalkSubtree(
        top,
        [&](CFileNode* node) {
            const IFileProperties* properties = node->GetProperties();
            if (!properties || properties->GetCheckState() == kUnchecked) return false;
            if (IsFolder(properties)) return true;
            AddFailure(node, {}, reason, error);
            return false;
        },
        [](CFileNode*) {});
}

bool CFileRecoverWriter::ReadSmallData(IDataRunList& list, uint64_t size, std::string& data) {
    data.clear();
    const uint64_t spc = volume_.sectorsPerCluster;
    for (const Extent* e = list.First(); e && data.size() < size; e = list.Next()) {
        // A hole holds no part of a small value: the runs are damaged.
        if (e->IsSparse() || e->start == 0) return false;
        const int64_t sector = ClusterSector(e->start);
        const uint64_t wanted = (size - data.size() + kSectorSize - 1) / kSectorSize;
        const uint64_t sectors = std::min(e->length * spc, wanted);
        if (sector < 0 || sectors > static_cast<uint64_t>(kPieceSectors) ||
            !ReadWhole(buffer_.data(), sector, static_cast<int64_t>(sectors)))
            return false;
        data.append(reinterpret_cast<const char*>(buffer_.data()),
                    static_cast<size_t>(std::min<uint64_t>(sectors * kSectorSize, size - data.size())));
    }
    return data.size() == size;
}

int CFileRecoverWriter::RecoverLinkAt(const ext2::CExt2FileProperties& link, int folder,
                                      const std::string& name) {
    // A short target is kept in the inode; a longer one is the link's data, read as a file's.
    std::string target(link.InlineLinkTarget());
    const uint64_t size = link.GetFileSize();
    if (target.empty()) {
        std::unique_ptr<IDataRunList> list = link.GetDataRunList();
        if (!list || size >= kMaxLinkTarget || !ReadSmallData(*list, size, target)) return kOutcomeFailure;
    }
    if (target.empty() || target.find('\0') != std::string::npos) return kOutcomeFailure;
    // The link replaces the empty file that settled its name; it is made as it is, never
    // followed, wherever it points.
    ::unlinkat(folder, name.c_str(), 0);
    if (::symlinkat(target.c_str(), folder, name.c_str()) != 0) {
        const int error = errno;
        return Fail(ReasonForError(error, folder), error);
    }
    ApplyAttributesAndTimes(folder, name, link);
    if (Report(size) == kOutcomeCancelled) return kOutcomeCancelled;
    if (callback_ && callback_->AddFiles(1) == kCancelled) return kOutcomeCancelled;
    return kOutcomeSuccess;
}

bool CFileRecoverWriter::LinkToWritten(CFileNode* node, int folder, const std::string& name, int& outcome) {
    const IFileProperties* properties = node->GetProperties();
    if (properties->GetLinkKey() == 0) return false;
    const auto first = writtenLinks_.find(
        {node->GetVolumeLocation().firstSector, properties->GetPropertiesKind(), properties->GetLinkKey()});
    if (first == writtenLinks_.end()) return false;
    // The empty file that settled the name makes way for the link; a failed link leaves the name
    // free for the copy, which creates it again.
    ::unlinkat(folder, name.c_str(), 0);
    if (::linkat(AT_FDCWD, first->second.c_str(), folder, name.c_str(), 0) != 0) return false;
    outcome = kOutcomeSuccess;
    if (callback_ &&
        (callback_->SetCurrentFile(properties->GetName()) == kCancelled ||
         Report(properties->GetFileSize()) == kOutcomeCancelled || callback_->AddFiles(1) == kCancelled))
        outcome = kOutcomeCancelled;
    return true;
}

int CFileRecoverWriter::RecoverFolder(CFileNode* folderNode, const std::string& folderPath, int folderError) {
    // One open folder at a time, the one the walk is in: files and folders are made relative to
    // it, so a path longer than the system allows still lands at its depth. Leaving a folder the
    // walk made opens its "..".
    struct Frame {
        CFileNode* next;
        bool open;             // its folder is the current one
        FailureReason reason;  // why it is not, when it is not
        int error;             // the errno of that
        size_t pathLength;     // of path while the walk is in it
        // Named streams are written after the other files of their folder, so that a file whose
        // name is FILE_STREAM keeps it and the stream is the one made unique.
        std::vector<CFileNode*> streams = {};
        size_t nextStream = 0;
    };
    FolderHandle current;
    if (folderError == 0) {
        current = FolderHandle::Open(AT_FDCWD, folderPath);
        folderError = current.Error();
    }
    std::string path = folderPath;
    // An explicit stack: a hostile volume can nest folders deeper than any thread's stack.
    std::vector<Frame> stack;
    stack.push_back({folderNode ? folderNode->GetFirstChild() : nullptr, current.IsOpen(),
                     ReasonForError(folderError), folderError, path.size()});
    // A full destination stops the walk: from, and every checked file after it, is named with
    // the reason and not tried (that would leave a trail of empty files).
    const auto stopFull = [&](CFileNode* from, FailureReason reason, int error) {
        if (from) AddFailuresBelow(from, reason, error);
        for (const Frame& frame : stack) {
            for (CFileNode* node = frame.next; node; node = node->GetNextSibling())
                AddFailuresBelow(node, reason, error);
            for (size_t i = frame.nextStream; i < frame.streams.size(); ++i)
                AddFailuresBelow(frame.streams[i], reason, error);
        }
        return kOutcomeFailure;
    };
    const auto full = [](FailureReason reason) {
        return reason == FailureReason::kNoSpace || reason == FailureReason::kNoInodes;
    };
    while (!stack.empty()) {
        Frame& frame = stack.back();
        CFileNode* child = frame.next;
        const bool deferred = !child && frame.nextStream < frame.streams.size();
        if (deferred) child = frame.streams[frame.nextStream++];
        if (!child) {
            const bool wasOpen = frame.open;
            stack.pop_back();
            if (stack.empty()) break;
            path.resize(stack.back().pathLength);
            if (wasOpen) {
                current = FolderHandle::Open(current.Get(), "..");
                if (!current.IsOpen()) {
                    // The walk lost its place: what is left cannot be put where it belongs.
                    const int error = current.Error();
                    for (Frame& outer : stack) {
                        outer.open = false;
                        outer.reason = ReasonForError(error);
                        outer.error = error;
                    }
                }
            }
            continue;
        }
        if (!deferred) frame.next = child->GetNextSibling();
        IFileProperties* properties = child->GetProperties();
        if (!properties || properties->GetCheckState() == kUnchecked) continue;
        if (!deferred && !StreamOf(AsNtfs(properties)).empty()) {
            frame.streams.push_back(child);
            continue;
        }
        std::string name = SafeFileName(TargetName(*properties));
        if (IsFolder(properties)) {
            Frame inner{child->GetFirstChild(), false, frame.reason, frame.error, 0};
            if (frame.open) {
                inner.error = CreateUniqueDirectoryAt(current.Get(), name);
                if (inner.error == 0) {
                    FolderHandle made = FolderHandle::Open(current.Get(), name);
                    inner.error = made.Error();
                    if (made.IsOpen()) {
                        current = std::move(made);
                        inner.open = true;
                    }
                }
                if (!inner.open) inner.reason = ReasonForError(inner.error, current.Get());
                if (full(inner.reason)) {
                    outOfSpaceFile_ = JoinPath(path, name);
                    return stopFull(child, inner.reason, inner.error);
                }
            }
            path.append("/").append(name);
            inner.pathLength = path.size();
            stack.push_back(inner);  // frame is not used after this
            continue;
        }
        if (!frame.open) {
            AddFailure(child, JoinPath(path, name), frame.reason, frame.error);
            continue;
        }
        std::string made;
        if (const int error = CreateUniqueFileAt(current.Get(), name, made); error != 0) {
            const FailureReason reason = ReasonForError(error, current.Get());
            AddFailure(child, JoinPath(path, name), reason, error);
            if (full(reason)) {
                outOfSpaceFile_ = JoinPath(path, name);
                return stopFull(nullptr, reason, error);
            }
            continue;
        }
        int outcome = kOutcomeSuccess;
        if (LinkToWritten(child, current.Get(), made, outcome)) {
            if (outcome == kOutcomeSuccess && observer_)
                observer_->FileWritten(child, current.Get(), made, JoinPath(path, made));
        } else {
            outcome = RecoverFileAt(child, current.Get(), made, JoinPath(path, made));
            if (outcome == kOutcomeSuccess && properties->GetLinkKey() != 0)
                writtenLinks_.try_emplace({child->GetVolumeLocation().firstSector,
                                           properties->GetPropertiesKind(), properties->GetLinkKey()},
                                          lastWritten_);
        }
        if (outcome == kOutcomeCancelled) return kOutcomeCancelled;
        if (outcome == kOutcomeFailure)
            AddFailure(child, JoinPath(path, made), failureReason_, failureError_);
        if (!outOfSpaceFile_.empty()) return stopFull(nullptr, failureReason_, failureError_);
    }
    return kOutcomeSuccess;
}

}  // namespace keldrin::output
