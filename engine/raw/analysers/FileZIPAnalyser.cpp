#include "engine/raw/analysers/FileZIPAnalyser.h"

#include <zlib.h>

#include <algorithm>

#include "engine/raw/analysers/InflateWalk.h"
#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kDataDescriptor = 0x08074B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kZip64EndRecord = 0x06064B50;
constexpr uint32_t kZip64Locator = 0x07064B50;
constexpr uint32_t kEndRecord = 0x06054B50;
constexpr uint32_t kSizeInDescriptor = 0x0008;  // general-purpose flag: sizes and CRC follow the data

enum class Step { kNext, kEnd, kBroken, kNoData, kTooLong };

// The walk over an archive's records up to the end of its central directory.
class ZipWalk {
  public:
    ZipWalk(CRawByteReader& reader, int64_t max) : reader_(reader), max_(max) {}

    int Run(CRawFileInfo& candidate) {
        WalkPump pump(10);
        for (;;) {
            const Step step = Record();
            switch (step) {
                case Step::kNext:
                    break;
                case Step::kEnd:
                    return Decide(candidate, pos_,
                                  !intact_   ? kRawTruncated
                                  : checked_ ? kRawWhole
                                             : kRawCheckNone);
                case Step::kNoData:
                    return EndAtSourceEnd(reader_, reached_, candidate);
                case Step::kTooLong:
                    // Cut at the last record that ends within the bound.
                    if (entries_ == 0) return 0;
                    return Decide(candidate, std::min(pos_, max_), kRawTruncated);
                case Step::kBroken:
                    // The records stop before the end record: what was walked is the file, cut.
                    if (entries_ == 0) return 0;
                    return Decide(candidate, pos_, kRawTruncated);
            }
            pump.Step();
        }
    }

    // The first deflated entry with a stated size whose data did not inflate: where its data
    // begin and end, and where inflating them failed. dataEnd -1: none.
    struct BrokenEntry {
        int64_t data = 0;
        int64_t dataEnd = -1;
        int64_t failedAt = 0;
    };
    const BrokenEntry& FirstBroken() const { return firstBroken_; }

  private:
    Step Missing(int64_t at) {
        reached_ = at;
        return Step::kNoData;
    }

    Step Record() {
        if (pos_ > max_) return Step::kTooLong;
        uint32_t sig = 0;
        if (!ReadLe32(reader_, pos_, sig)) return Missing(pos_);
        if (sig == kLocalHeader) return LocalEntry();
        uint32_t a = 0, b = 0, c = 0;
        uint64_t length = 0;
        if (sig == kCentralHeader) {
            if (!ReadLe16(reader_, pos_ + 28, a) || !ReadLe16(reader_, pos_ + 30, b) ||
                !ReadLe16(reader_, pos_ + 32, c))
                return Missing(pos_ + 28);
            length = 46 + uint64_t{a} + b + c;
        } else if (sig == kZip64EndRecord) {
            uint32_t low = 0, high = 0;
            if (!ReadLe32(reader_, pos_ + 4, low) || !ReadLe32(reader_, pos_ + 8, high))
                return Missing(pos_ + 4);
            if (high != 0 || low > 0x10000) return Step::kBroken;
            length = 12 + uint64_t{low};
        } else if (sig == kZip64Locator) {
            length = 20;
        } else if (sig == kEndRecord) {
            if (!ReadLe16(reader_, pos_ + 20, c)) return Missing(pos_ + 20);
            pos_ += 22 + int64_t{c};
            return Step::kEnd;
        } else {
            return Step::kBroken;
        }
        pos_ += static_cast<int64_t>(length);
        return Step::kNext;
    }

    Step LocalEntry() {
        uint32_t flags = 0, method = 0, crc = 0, compressed = 0, nameLength = 0, extraLength = 0;
        if (!ReadLe16(reader_, pos_ + 6, flags) || !ReadLe16(reader_, pos_ + 8, method) ||
            !ReadLe32(reader_, pos_ + 14, crc) || !ReadLe32(reader_, pos_ + 18, compressed) ||
            !ReadLe16(reader_, pos_ + 26, nameLength) || !ReadLe16(reader_, pos_ + 28, extraLength))
            return Missing(pos_);
        if (method > 99 || nameLength > 1040) return Step::kBroken;
        const int64_t data = pos_ + 30 + nameLength + extraLength;
        const bool descriptor = flags & kSizeInDescriptor;
        const bool encrypted = flags & 1;
        int64_t stated = compressed;
        if (compressed == 0xFFFFFFFF && !Zip64Size(pos_ + 30 + nameLength, extraLength, stated)) stated = -1;
        const bool unknown = descriptor || stated < 0;
        int64_t dataEnd = data + std::max<int64_t>(stated, 0);
        uint32_t actual = 0;
        bool known = false;  // whether actual is the CRC of the entry's bytes
        if (method == 8 && !encrypted) {
            // Deflate data end where the stream does: the only end an entry written with a
            // descriptor has, and the proof of the stated one otherwise.
            const InflateResult r = InflateFrom(reader_, data, max_, kInflateRaw);
            if (r.outcome == InflateOutcome::kNoData) return Missing(r.end);
            if (r.outcome == InflateOutcome::kTooLong) return Step::kTooLong;
            if (r.outcome == InflateOutcome::kBroken) {
                intact_ = false;
                if (!unknown && firstBroken_.dataEnd < 0) firstBroken_ = {data, dataEnd, r.end};
                if (unknown) {
                    pos_ = r.end;
                    return Step::kBroken;
                }
            } else {
                if (!unknown && r.end != dataEnd) {
                    intact_ = false;
                    if (firstBroken_.dataEnd < 0) firstBroken_ = {data, dataEnd, std::min(r.end, dataEnd)};
                }
                if (unknown) dataEnd = r.end;
                actual = r.crc;
                known = true;
            }
        } else if (unknown) {
            return Step::kBroken;  // no way to find where these data end
        } else if (method == 0 && !encrypted) {
            int64_t reached = 0;
            if (!CrcOf(data, dataEnd - data, actual, reached)) return Missing(reached);
            known = true;
        }
        if (dataEnd > max_) return Step::kTooLong;
        pos_ = dataEnd;
        if (descriptor) {
            uint32_t first = 0;
            if (!ReadLe32(reader_, pos_, first)) return Missing(pos_);
            if (first == kDataDescriptor) {
                pos_ += 4;
                if (!ReadLe32(reader_, pos_, crc)) return Missing(pos_);
            } else {
                crc = first;
            }
            pos_ += 12;
        }
        if (!known) {
            checked_ = false;
        } else if (actual != crc) {
            intact_ = false;
        }
        ++entries_;
        return Step::kNext;
    }

    // The compressed length of a zip64 entry, from the extra field (id 1) of its local header,
    // which holds the uncompressed and the compressed length there.
    bool Zip64Size(int64_t extra, uint32_t length, int64_t& size) {
        for (int64_t at = extra; at + 4 <= extra + length;) {
            uint32_t id = 0, bytes = 0;
            if (!ReadLe16(reader_, at, id) || !ReadLe16(reader_, at + 2, bytes)) return false;
            if (id == 1 && bytes >= 16) {
                uint32_t low = 0, high = 0;
                if (!ReadLe32(reader_, at + 12, low) || !ReadLe32(reader_, at + 16, high) || high > 0x7FFF)
                    return false;
                size = int64_t{high} << 32 | low;
                return true;
            }
            at += 4 + bytes;
        }
        return false;
    }

    bool CrcOf(int64_t offset, int64_t count, uint32_t& crc, int64_t& reached) {
        uLong value = crc32(0L, Z_NULL, 0);
        while (count > 0) {
            const uint8_t* p = reader_.GetByte(offset);
            if (!p) {
                reached = offset;
                return false;
            }
            const int64_t n = std::min<int64_t>(static_cast<int64_t>(reader_.GetAvailable(offset)), count);
            value = crc32(value, p, static_cast<uInt>(n));
            offset += n;
            count -= n;
        }
        crc = static_cast<uint32_t>(value);
        return true;
    }

    CRawByteReader& reader_;
    int64_t max_;
    int64_t pos_ = 0;
    int64_t reached_ = 0;
    int64_t entries_ = 0;
    bool intact_ = true;   // every entry's data as its headers say
    bool checked_ = true;  // every entry's CRC could be computed
    BrokenEntry firstBroken_;
};

constexpr int64_t kMaxGap = 2048;              // sectors between the pieces, at most (1 MiB)
constexpr int64_t kSplitTries = 8;             // sectors before the failure where the first piece may end
constexpr int kJoinsPerBreak = 4;              // places checked for the rest of a broken entry
constexpr int64_t kMaxJoinedBytes = 16 << 20;  // archives whose broken entry ends later are not joined

bool IsRecordSignature(uint32_t sig) {
    return sig == kLocalHeader || sig == kCentralHeader || sig == kEndRecord || sig == kZip64EndRecord;
}

// An entry whose deflated data stop inflating may have been cut on a sector boundary shortly
// before the failure, its rest up to kMaxGap sectors further on. The rest must end where the
// entry's stated size says, so a place for it is only where a record follows that end; a join
// must then walk the whole archive, every entry's CRC holding, to its end record.
bool JoinBrokenEntry(CRawByteReader& reader, IStorageDevice* device, CRawFileInfo& candidate,
                     const ZipWalk::BrokenEntry& broken, int64_t max) {
    // Each try inflates the archive up to the entry again: only for archives small enough.
    if (broken.dataEnd > kMaxJoinedBytes) return false;
    const int64_t lastSplit = broken.failedAt / kSectorSize;
    const int64_t firstSplit = std::max(broken.data / kSectorSize + 1, lastSplit - kSplitTries + 1);
    if (firstSplit > lastSplit || lastSplit > UINT32_MAX) return false;
    int tried = 0;
    for (int64_t gap = 1; gap <= kMaxGap && tried < kJoinsPerBreak; ++gap) {
        uint32_t sig = 0;
        if (!ReadLe32(reader, broken.dataEnd + gap * kSectorSize, sig)) break;
        if (!IsRecordSignature(sig)) continue;
        ++tried;
        for (int64_t split = lastSplit; split >= firstSplit; --split) {
            JoinedView view(device, candidate.startSector + split, gap);
            CRawByteReader joined(&view, candidate.startSector);
            // The entry itself first: its data must now end where its size says.
            const InflateResult entry = InflateFrom(joined, broken.data, broken.dataEnd + 1, kInflateRaw);
            if (entry.outcome != InflateOutcome::kEnd || entry.end != broken.dataEnd) continue;
            CRawFileInfo trial = candidate;
            if (ZipWalk(joined, max).Run(trial) != 1 || trial.check != kRawWhole) continue;
            candidate.firstRunSectors = static_cast<uint32_t>(split);
            candidate.gapSectors = static_cast<uint32_t>(gap);
            return Decide(candidate, trial.size, kRawWhole) == 1;
        }
    }
    return false;
}

}  // namespace

int FileZIPAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (s.U32(0) != kLocalHeader) return 0;
    candidate.type = 68;
    candidate.size = 0;
    return 1;
}

int FileZIPAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    // The end record closes the archive: a file stored right after it is not part of it.
    const int64_t max = MaxFileSize();
    ZipWalk walk(reader, max);
    const int answer = walk.Run(candidate);
    if (answer != 1 || candidate.check != kRawTruncated || walk.FirstBroken().dataEnd < 0) return answer;
    // The rest of the broken entry may lie further on: looked for only with the whole source at
    // hand, as the scan's window holds too little of it.
    if (reader.BytesToSourceEnd() < 0) {
        candidate.size = 0;
        candidate.check = kRawCheckNone;
        return 0;
    }
    const CRawFileInfo cut = candidate;
    if (JoinBrokenEntry(reader, device, candidate, walk.FirstBroken(), max)) return 1;
    candidate = cut;
    return 1;
}

bool FileZIPAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back('P' | ('K' << 8));
    return true;
}

}  // namespace keldrin
