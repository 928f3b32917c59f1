/*
 * Builds dynamic-disk test fixtures: an in-memory sparse disk, byte encodings of database records,
 * a builder that splits records into 128-byte blocks, and a writer that lays out a whole disk. The
 * record encoders build data bytes from VarNumber, VarText and fixed zero runs.
 * DatabaseBuilder::Add wraps each record in numbered blocks, and Bytes() flattens them.
 * WriteDynamicDisk then writes the MBR sector, some zeroed sectors, the private header in the last
 * sector and the padded database onto a SparseDisk. Unwritten sectors read back as PatternAt
 * bytes, so tests can trace where a read landed.
 */
#include "tests/dynamic/DynamicFixtures.h"

#include <algorithm>
#include <cstring>

#include "engine/devices/DynamicDiskLayout.h"
#include "engine/devices/PartitionLayout.h"

namespace keldrin::test {
namespace {

// Writes the low `bytes` bytes of value big-endian, filling from the last byte backward and
// shifting 8 bits each step, so PutBe(p, 0x0102, 2) stores 01 02; higher bits are dropped.
void PutBe(uint8_t* at, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) at[i] = static_cast<uint8_t>(value);
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

void Zeros(std::vector<uint8_t>& out, size_t count) {
    out.insert(out.end(), count, 0);
}

// Fixed eight-byte big-endian field, used where a record holds a number at full width rather than
// length-prefixed.
void Be64(std::vector<uint8_t>& out, uint64_t value) {
    uint8_t bytes[8];
    PutBe(bytes, value, 8);
    out.insert(out.end(), bytes, bytes + 8);
}

}  // namespace

// The request is logged before any check, so failed and out-of-range reads still show in Reads();
// the mutex guards only that log.
bool SparseDisk::ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        reads_.emplace_back(firstSector, sectorCount);
    }
    // The bound is written as a subtraction so firstSector + sectorCount cannot overflow; a
    // zero-count read at firstSector == sectors_ passes.
    if (firstSector < 0 || sectorCount < 0 || firstSector > sectors_ || sectorCount > sectors_ - firstSector)
        return false;
    // Half-open overlap with each failing [first, end): after Fail(0, 3), a read of sector 2 fails
    // while one of sector 3 succeeds.
    for (const auto& [first, end] : failing_)
        if (firstSector < end && first < firstSector + sectorCount) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    for (int64_t i = 0; i < sectorCount; ++i) {
        const auto found = written_.find(firstSector + i);
        // A written sector wins; otherwise tag and sector number are synthesized, so unwritten
        // sectors cost no memory.
        const auto sector = found != written_.end() ? found->second : PatternAt(tag_, firstSector + i);
        std::memcpy(out + i * kSectorSize, sector.data(), kSectorSize);
    }
    return true;
}

// Stores size bytes as whole sectors from `sector` on, replacing earlier writes there; a partial
// last sector keeps zeros after the input's remainder.
void SparseDisk::Write(int64_t sector, const void* bytes, size_t size) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    for (size_t done = 0; done < size; done += kSectorSize, ++sector) {
        std::array<uint8_t, kSectorSize> s{};
        std::memcpy(s.data(), in + done, std::min<size_t>(kSectorSize, size - done));
        written_[sector] = s;
    }
}

// Returns a copy taken under the lock, so the caller can inspect it while reads go on.
std::vector<std::pair<int64_t, int64_t>> SparseDisk::Reads() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return reads_;
}

// Bytes are copied in host order; PatternOf reads them back from the same offsets, so the pair
// round-trips.
std::array<uint8_t, kSectorSize> PatternAt(uint32_t tag, int64_t sector) {
    std::array<uint8_t, kSectorSize> s{};
    std::memcpy(s.data(), &tag, 4);
    std::memcpy(s.data() + 8, &sector, 8);
    return s;
}

std::pair<uint32_t, int64_t> PatternOf(const uint8_t* sector) {
    uint32_t tag = 0;
    int64_t number = 0;
    std::memcpy(&tag, sector, 4);
    std::memcpy(&number, sector + 8, 8);
    return {tag, number};
}

// Length-prefixed big-endian number: bytes go to the front lowest first, then the count is
// prepended. 0x1234 gives 02 12 34; zero gives 01 00, since the do-while emits at least one byte.
std::vector<uint8_t> VarNumber(uint64_t value) {
    std::vector<uint8_t> bytes;
    do {
        bytes.insert(bytes.begin(), static_cast<uint8_t>(value));
        value >>= 8;
    } while (value != 0);
    bytes.insert(bytes.begin(), static_cast<uint8_t>(bytes.size()));
    return bytes;
}

// One length byte then the characters, with no terminator: "ACTIVE" becomes 06 and its six
// letters.
std::vector<uint8_t> VarText(const std::string& text) {
    // Sized once: growing a one-byte vector by insert trips GCC 12's false -Warray-bounds.
    std::vector<uint8_t> bytes(text.size() + 1);
    bytes[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    return bytes;
}

// The type text follows volumeType, "raid5" for 4 and "gen" otherwise; the zero runs are
// fixed-width gaps, so changing any count shifts every later field.
std::vector<uint8_t> VolumeData(const VolumeFields& v) {
    std::vector<uint8_t> d;
    Append(d, VarNumber(v.id));
    Append(d, VarText(v.name));
    Append(d, VarText(v.volumeType == 4 ? "raid5" : "gen"));
    Zeros(d, 1 + 14);
    d.push_back(v.volumeType);
    Zeros(d, 1);
    d.push_back(1);  // volume number
    Zeros(d, 3);
    d.push_back(0);  // flags
    Append(d, VarNumber(v.components));
    Zeros(d, 16);
    Append(d, VarNumber(v.size));
    Zeros(d, 4);
    d.push_back(v.partitionType);
    // Sixteen bytes 0xA0 to 0xAF end the record, distinct from the zero padding before them.
    for (int i = 0; i < 16; ++i) d.push_back(static_cast<uint8_t>(0xA0 + i));
    return d;
}

// Component record: id, name, the state text, the layout byte, the child count and the parent
// volume id, with fixed zero gaps between.
std::vector<uint8_t> ComponentData(uint64_t id, const std::string& name, uint8_t layout, uint64_t children,
                                   uint64_t parent) {
    std::vector<uint8_t> d;
    Append(d, VarNumber(id));
    Append(d, VarText(name));
    Append(d, VarText("ACTIVE"));
    d.push_back(layout);
    Zeros(d, 4);
    Append(d, VarNumber(children));
    Zeros(d, 16);
    Append(d, VarNumber(parent));
    return d;
}

// start and volumeOffset are fixed 8-byte fields, unlike size, parent and disk; the index goes on
// only when index >= 0, and the caller then passes the has-index flag to Add.
std::vector<uint8_t> PartitionData(uint64_t id, const std::string& name, uint64_t start,
                                   uint64_t volumeOffset, uint64_t size, uint64_t parent, uint64_t disk,
                                   int64_t index) {
    std::vector<uint8_t> d;
    Append(d, VarNumber(id));
    Append(d, VarText(name));
    Zeros(d, 12);
    Be64(d, start);
    Be64(d, volumeOffset);
    Append(d, VarNumber(size));
    Append(d, VarNumber(parent));
    Append(d, VarNumber(disk));
    if (index >= 0) Append(d, VarNumber(static_cast<uint64_t>(index)));
    return d;
}

// Names its disk by identifier text; a trailing empty text ends the record.
std::vector<uint8_t> DiskData(uint64_t id, const std::string& name, const std::string& diskId) {
    std::vector<uint8_t> d;
    Append(d, VarNumber(id));
    Append(d, VarText(name));
    Append(d, VarText(diskId));
    Append(d, VarText(""));
    return d;
}

// The identifier here is 16 raw bytes with no length prefix.
std::vector<uint8_t> DiskGuidData(uint64_t id, const std::string& name, const std::array<uint8_t, 16>& guid) {
    std::vector<uint8_t> d;
    Append(d, VarNumber(id));
    Append(d, VarText(name));
    d.insert(d.end(), guid.begin(), guid.end());
    return d;
}

// Splits data into a head of up to kHeadData bytes and continuations of kContinuationDataSize
// each. The count is 1 plus the ceiling of the excess, so data that fits the head takes one block;
// the tests' 200-byte record takes two blocks and the 300-byte one three.
std::pair<size_t, size_t> DatabaseBuilder::Add(uint8_t type, const std::vector<uint8_t>& data,
                                               uint8_t flags) {
    namespace vb = ldm::vblk;
    // Groups start at 1 and rise per record, so no two records share one.
    const uint32_t group = nextGroup_++;
    const size_t rest = data.size() > vb::kHeadData ? data.size() - vb::kHeadData : 0;
    const size_t count = 1 + (rest + vb::kContinuationDataSize - 1) / vb::kContinuationDataSize;
    const size_t first = blocks_.size();
    for (size_t n = 0; n < count; ++n) {
        Block b;
        std::memcpy(b.bytes.data(), vb::kMagic, 4);
        // Sequence is the block's list position plus 5 at the time of Add; later edits through
        // List() do not renumber it.
        PutBe(b.bytes.data() + vb::kSequence, first + n + 5, 4);
        PutBe(b.bytes.data() + vb::kGroup, group, 4);
        PutBe(b.bytes.data() + vb::kBlockNumber, n, 2);
        PutBe(b.bytes.data() + vb::kBlockCount, count, 2);
        if (n == 0) {
            b.bytes[vb::kFlags] = flags;
            b.bytes[vb::kType] = type;
            // The head holds the full data length, even when the data spills into continuations.
            PutBe(b.bytes.data() + vb::kDataLength, data.size(), 4);
            std::memcpy(b.bytes.data() + vb::kData, data.data(), std::min(data.size(), vb::kHeadData));
        } else {
            // Continuation n carries data from kHeadData + (n - 1) * kContinuationDataSize; the
            // last takes only the remainder and keeps zeros after it.
            const size_t from = vb::kHeadData + (n - 1) * vb::kContinuationDataSize;
            std::memcpy(b.bytes.data() + vb::kContinuationData, data.data() + from,
                        std::min(data.size() - from, vb::kContinuationDataSize));
        }
        blocks_.push_back(b);
    }
    return {first, first + count};
}

std::vector<uint8_t> DatabaseBuilder::Bytes() const {
    // A real database opens with its own headers; eight blocks of zeros stand for them.
    std::vector<uint8_t> out(8 * 128, 0);
    // Blocks follow in list order, so erasures, swaps and inserts made through List() appear as
    // made.
    for (const Block& b : blocks_) out.insert(out.end(), b.bytes.begin(), b.bytes.end());
    return out;
}

void WriteDynamicDisk(SparseDisk& disk, const DiskSpec& spec, const std::vector<uint8_t>& database) {
    namespace ph = ldm::privhead;
    std::array<uint8_t, kSectorSize> mbrSector{};
    // An unmarked disk keeps an all-zero sector 0, with neither the type byte nor the boot
    // signature.
    if (spec.marked) {
        mbrSector[mbr::kPartitionTable + mbr::entry::kType] = 0x42;
        mbrSector[mbr::kBootSignature] = mbr::kBootSignature0;
        mbrSector[mbr::kBootSignature + 1] = mbr::kBootSignature1;
    }
    disk.Write(0, mbrSector.data(), mbrSector.size());
    // Sectors 1 to 5 and the unused ones zero rather than the pattern.
    const std::array<uint8_t, kSectorSize> zero{};
    for (int64_t s : {int64_t{1}, int64_t{2}, int64_t{6}, ph::kThirdSector})
        disk.Write(s, zero.data(), zero.size());
    // configStart 0 puts the database 2048 sectors before the end: 20000 sectors give 17952.
    const int64_t configStart = spec.configStart ? spec.configStart : spec.sectors - 2048;
    std::array<uint8_t, kSectorSize> head{};
    std::memcpy(head.data(), ph::kMagic, ph::kMagicSize);
    // The disk id and group name are cut to 63 and 31 bytes.
    std::memcpy(head.data() + ph::kDiskId, spec.diskId.data(), std::min<size_t>(spec.diskId.size(), 63));
    std::memcpy(head.data() + ph::kDiskGroupName, spec.group.data(), std::min<size_t>(spec.group.size(), 31));
    PutBe(head.data() + ph::kLogicalDiskStart, static_cast<uint64_t>(spec.logicalStart), 8);
    // The logical disk runs from logicalStart up to the database: 17952 - 63 = 17889 sectors for
    // the default spec.
    PutBe(head.data() + ph::kLogicalDiskSize, static_cast<uint64_t>(configStart - spec.logicalStart), 8);
    PutBe(head.data() + ph::kConfigStart, static_cast<uint64_t>(configStart), 8);
    // The config size is written as 2048 whatever configStart is.
    PutBe(head.data() + ph::kConfigSize, 2048, 8);
    disk.Write(spec.sectors - 1, head.data(), head.size());
    std::vector<uint8_t> padded = database;
    // Padded or cut to at most 2046 sectors, ending before the last two sectors: 20000 - 2 - 17952
    // = 2046. The database write therefore never reaches the header in the last sector.
    padded.resize(static_cast<size_t>(std::min<int64_t>(2046, spec.sectors - 2 - configStart)) * kSectorSize,
                  0);
    disk.Write(configStart, padded.data(), padded.size());
}

}  // namespace keldrin::test
