/*
 * Turns the raw bytes of a dynamic disk's database into linked records. GatherRecords scans
 * fixed-size blocks, keeps each head block whose data length its block count can carry, and
 * appends the numbered continuation blocks of the same group. ParseDatabase hands each record to a
 * parser by type, each parser reading fields in on-disk order through FieldCursor, then links
 * partitions to disk records and volumes to components to partitions by parent id.
 * IsAcceptedVolume checks that linkage before a volume is built, and the GUID text helpers let a
 * 16-byte disk GUID be matched against a private header's id text.
 */
#include "engine/devices/LdmRecords.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/bytes/LeReader.h"
#include "engine/devices/DynamicDiskLayout.h"
#include "shared/Log.h"

namespace keldrin {
namespace {

// High half first: bytes 00 00 00 01 00 00 00 02 give 0x100000002.
uint64_t Be64(const LeReader& r, size_t offset) {
    return uint64_t{r.Be32(offset)} << 32 | r.Be32(offset + 4);
}

// Zero-terminated text of a fixed field.
std::string FieldText(std::span<const uint8_t> field) {
    // With no zero byte the whole field is taken.
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string(field.begin(), end);
}

// Reads the fields of one record from its data on; a field that runs past the record's data reads
// as empty text, as all ones (a var-number) or as zeros (a fixed field), and reading goes on.
class FieldCursor {
  public:
    // Starting at kData clamped to the record's size keeps the position within the reader even for
    // a record shorter than its header.
    explicit FieldCursor(std::span<const uint8_t> record)
        : r_(record), pos_(std::min(ldm::vblk::kData, record.size())) {}

    // A length byte, then that many big-endian bytes: 02 01 2C reads 300 and moves the cursor by
    // 3. Lengths 9 to 64 keep only their last eight bytes, the earlier ones being shifted out. On
    // a bad length only the length byte is skipped, so the next field starts right after it.
    uint64_t VarNumber() {
        const size_t length = r_.U8(pos_);
        if (length == 0 || length > 64 || !r_.Has(pos_ + 1, length)) {
            Skip(1);
            return ~uint64_t{0};
        }
        uint64_t value = 0;
        for (size_t i = 0; i < length; ++i) value = value << 8 | r_.U8(pos_ + 1 + i);
        Skip(1 + length);
        return value;
    }

    // The text may be cut to maxChars and at a zero byte, but the cursor skips the full stored
    // length so the next field stays aligned.
    std::string VarText(size_t maxChars) {
        const size_t length = r_.U8(pos_);
        if (length == 0 || !r_.Has(pos_ + 1, length)) {
            Skip(1);
            return {};
        }
        std::string text = FieldText(r_.Sub(pos_ + 1, std::min(length, maxChars)));
        Skip(1 + length);
        return text;
    }

    uint8_t Byte() {
        const uint8_t value = r_.U8(pos_);
        Skip(1);
        return value;
    }

    // Always moves eight bytes, even when fewer remain and zero is returned.
    uint64_t Fixed64() {
        const uint64_t value = r_.Has(pos_, 8) ? Be64(r_, pos_) : 0;
        Skip(8);
        return value;
    }

    // Whatever the reader's Sub gives is copied over a zero-filled array; the cursor moves sixteen
    // bytes either way.
    std::array<uint8_t, 16> Guid() {
        std::array<uint8_t, 16> guid{};
        const std::span<const uint8_t> bytes = r_.Sub(pos_, guid.size());
        if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), guid.begin());
        Skip(guid.size());
        return guid;
    }

    // Saturates rather than wraps: a position past the end stays past it.
    void Skip(size_t count) {
        // Comparing against limit - pos_ avoids overflowing pos_ + count; pos_ never exceeds
        // limit, so the subtraction cannot wrap. With size 100 and pos 98, Skip(5) sees 5 >= 3 and
        // sets pos to 101.
        const size_t limit = r_.Size() + 1;
        pos_ = count >= limit - pos_ ? limit : pos_ + count;
    }

  private:
    LeReader r_;
    size_t pos_;
};

// The order of reads mirrors the record's layout; the volume number and flags are read only to
// step past them.
LdmVolumeRecord ParseVolume(const LdmRawRecord& raw) {
    namespace rec = ldm::record;
    FieldCursor c(raw.bytes);
    LdmVolumeRecord v;
    v.objectId = c.VarNumber();
    v.name = c.VarText(rec::kNameChars);
    c.VarText(rec::kNameChars);  // the volume-type text
    c.Skip(rec::kVolumeAfterTypeText + rec::kVolumeState);
    v.volumeType = c.Byte();
    c.Skip(rec::kVolumeAfterType);
    c.Byte();  // volume number
    c.Skip(rec::kVolumeAfterNumber);
    c.Byte();  // volume flags
    v.componentCount = c.VarNumber();
    c.Skip(rec::kVolumeAfterComponents);
    v.size = c.VarNumber();
    c.Skip(rec::kVolumeAfterSize);
    v.partitionType = c.Byte();
    v.guid = c.Guid();
    return v;
}

// Stripe size and columns stay zero unless the record's flags announce them.
LdmComponentRecord ParseComponent(const LdmRawRecord& raw) {
    namespace rec = ldm::record;
    FieldCursor c(raw.bytes);
    LdmComponentRecord m;
    m.objectId = c.VarNumber();
    m.name = c.VarText(rec::kNameChars);
    c.VarText(15);  // the state text
    m.layout = c.Byte();
    c.Skip(rec::kComponentAfterLayout);
    m.childCount = c.VarNumber();
    c.Skip(rec::kComponentAfterChildren);
    m.parentId = c.VarNumber();
    if (raw.flags & rec::kComponentHasStripe) {
        c.Skip(rec::kComponentBeforeStripe);
        m.stripeSize = c.VarNumber();
        m.columns = c.VarNumber();
    }
    return m;
}

// Start and volume offset are fixed eight-byte fields, while size and the ids are var-numbers; the
// index stays zero without its flag.
LdmPartitionRecord ParsePartition(const LdmRawRecord& raw) {
    namespace rec = ldm::record;
    FieldCursor c(raw.bytes);
    LdmPartitionRecord p;
    p.objectId = c.VarNumber();
    p.name = c.VarText(rec::kNameChars);
    c.Skip(rec::kPartitionAfterName);
    p.start = c.Fixed64();
    p.volumeOffset = c.Fixed64();
    p.size = c.VarNumber();
    p.parentId = c.VarNumber();
    p.diskObjectId = c.VarNumber();
    if (raw.flags & rec::kPartitionHasIndex) p.index = c.VarNumber();
    return p;
}

// The record type alone decides whether GUID bytes or an id text follow the name; hasGuid tells
// later matching which one is filled.
LdmDiskRecord ParseDisk(const LdmRawRecord& raw) {
    namespace rec = ldm::record;
    FieldCursor c(raw.bytes);
    LdmDiskRecord d;
    d.objectId = c.VarNumber();
    d.name = c.VarText(rec::kNameChars);
    if (raw.type == rec::kDiskGuid) {
        d.hasGuid = true;
        d.guid = c.Guid();
    } else {
        d.diskId = c.VarText(rec::kDiskIdChars);
    }
    return d;
}

// A head block whose data spills into continuation blocks, kept until every block has been seen.
struct PendingHead {
    size_t record;  // index into the records gathered
    uint16_t blockCount;
};

}  // namespace

// Reading the group name one byte short of its field leaves room for the terminator the text form
// expects.
std::optional<PrivHead> ParsePrivHead(std::span<const uint8_t> sector) {
    namespace ph = ldm::privhead;
    const LeReader r(sector);
    const std::span<const uint8_t> magic = r.Sub(0, ph::kMagicSize);
    if (magic.empty() || std::memcmp(magic.data(), ph::kMagic, ph::kMagicSize) != 0) return std::nullopt;
    PrivHead head;
    head.diskId = FieldText(r.Sub(ph::kDiskId, ph::kDiskIdSize));
    head.diskGroupName = FieldText(r.Sub(ph::kDiskGroupName, ph::kDiskGroupNameSize - 1));
    head.logicalDiskStart = Be64(r, ph::kLogicalDiskStart);
    head.logicalDiskSize = Be64(r, ph::kLogicalDiskSize);
    head.configStart = Be64(r, ph::kConfigStart);
    head.configSize = Be64(r, ph::kConfigSize);
    return head;
}

// Two passes are needed because continuation blocks may stand before their head block. Blocks
// without the magic, group 0, and any trailing partial block are ignored.
std::vector<LdmRawRecord> GatherRecords(std::span<const uint8_t> database) {
    namespace vb = ldm::vblk;
    std::vector<LdmRawRecord> records;
    std::vector<PendingHead> pending;
    // The continuation blocks of each group, in database order.
    std::unordered_map<uint32_t, std::vector<size_t>> continuations;
    const size_t blocks = database.size() / vb::kSize;
    for (size_t i = 0; i < blocks; ++i) {
        const std::span<const uint8_t> block = database.subspan(i * vb::kSize, vb::kSize);
        if (std::memcmp(block.data(), vb::kMagic, 4) != 0) continue;
        const LeReader r(block);
        const uint32_t group = r.Be32(vb::kGroup);
        const uint16_t number = r.Be16(vb::kBlockNumber);
        const uint16_t count = r.Be16(vb::kBlockCount);
        if (group == 0) continue;
        // A head is numbered 0 with a nonzero count; a continuation has a nonzero number in a
        // group of more than one block. Anything else is passed over.
        if (count != 0 && number == 0) {
            const uint32_t dataLength = r.Be32(vb::kDataLength);
            // More data than the record's blocks can carry: no reading could complete it.
            const uint64_t carried = vb::kHeadData + uint64_t{vb::kContinuationDataSize} * (count - 1u);
            if (dataLength > carried) {
                ReleaseTrace(
                    "LDM: record of group %u rejected at byte %zu of the database: %u data bytes "
                    "in %u blocks",
                    group, i * vb::kSize + vb::kDataLength, dataLength, count);
                continue;
            }
            LdmRawRecord record;
            record.group = group;
            record.flags = r.U8(vb::kFlags);
            record.type = r.U8(vb::kType);
            const size_t total = vb::kData + size_t{dataLength};
            const size_t first = std::min(total, vb::kSize);
            record.bytes.assign(block.begin(), block.begin() + static_cast<ptrdiff_t>(first));
            if (first < total) {
                if (count > 1) {
                    // records.size() before the push is this record's index.
                    pending.push_back({records.size(), count});
                } else {
                    record.bytes.resize(total, 0);  // a length of 104 bytes at most: nothing to wait for
                }
            }
            records.push_back(std::move(record));
        } else if (count > 1 && number != 0) {
            continuations[group].push_back(i);
        }
    }

    // used keeps one continuation block from serving two records of the same group. Blocks are
    // marked only once a record completes, so a dropped record leaves its blocks for a later head.
    std::vector<bool> used(blocks, false);
    for (const PendingHead& head : pending) {
        LdmRawRecord& record = records[head.record];
        // The head block's bytes are kept at the front, so the data length is read back from them.
        const size_t total = vb::kData + size_t{LeReader(record.bytes).Be32(vb::kDataLength)};
        const std::vector<size_t>& list = continuations[record.group];
        std::vector<size_t> taken;
        uint32_t expected = 1;
        size_t have = record.bytes.size();
        for (size_t index : list) {
            if (have >= total) break;
            if (used[index]) continue;
            const LeReader r(database.subspan(index * vb::kSize, vb::kSize));
            // A wrongly numbered block is skipped rather than ending the search: numbers 1, 1, 2
            // take the first 1, pass the second, then take 2.
            if (r.Be16(vb::kBlockNumber) != expected) continue;
            // The last piece takes only what is still needed, so the bytes end exactly at total.
            const size_t piece = std::min(total - have, vb::kContinuationDataSize);
            const std::span<const uint8_t> data = r.Sub(vb::kContinuationData, piece);
            record.bytes.insert(record.bytes.end(), data.begin(), data.end());
            have += piece;
            taken.push_back(index);
            ++expected;
        }
        // expected ends one past the number of blocks taken. A record of 3 blocks filled after one
        // continuation leaves expected at 2 and is dropped.
        if (have < total || expected != head.blockCount) {
            ReleaseTrace("LDM: record of group %u dropped: %u of its %u blocks found in order", record.group,
                         expected, head.blockCount);
            record.bytes.clear();  // no parser takes an empty record
            continue;
        }
        for (size_t index : taken) used[index] = true;
    }
    // Dropping waits until here because the pending entries hold indexes into records.
    std::erase_if(records, [](const LdmRawRecord& r) { return r.bytes.empty(); });
    return records;
}

// Record types other than volume, component, partition and disk are discarded.
LdmDatabase ParseDatabase(std::span<const uint8_t> database) {
    namespace rec = ldm::record;
    LdmDatabase db;
    for (const LdmRawRecord& raw : GatherRecords(database)) {
        switch (raw.type) {
            case rec::kVolume:
                db.volumes.push_back(ParseVolume(raw));
                break;
            case rec::kComponent:
                db.components.push_back(ParseComponent(raw));
                break;
            case rec::kPartition:
                db.partitions.push_back(ParsePartition(raw));
                break;
            case rec::kDisk:
            case rec::kDiskGuid:
                db.disks.push_back(ParseDisk(raw));
                break;
            default:
                break;
        }
    }

    // emplace keeps the first disk record of a repeated object id; a partition whose id matches
    // none keeps disk -1.
    std::unordered_map<uint64_t, int> diskById;
    for (size_t i = 0; i < db.disks.size(); ++i) diskById.emplace(db.disks[i].objectId, static_cast<int>(i));
    for (LdmPartitionRecord& p : db.partitions) {
        const auto found = diskById.find(p.diskObjectId);
        if (found != diskById.end()) p.disk = found->second;
    }

    // Children by parent id, in database order; a component id met twice keeps its first record.
    std::unordered_map<uint64_t, std::vector<size_t>> partitionsOf;
    // Partitions are not deduplicated; each lands under whatever parent id it names.
    for (size_t i = 0; i < db.partitions.size(); ++i) partitionsOf[db.partitions[i].parentId].push_back(i);
    std::unordered_map<uint64_t, std::vector<size_t>> componentsOf;
    std::unordered_set<uint64_t> componentIds;
    for (size_t i = 0; i < db.components.size(); ++i) {
        if (componentIds.insert(db.components[i].objectId).second)
            componentsOf[db.components[i].parentId].push_back(i);
    }

    // A repeated volume id stays in volumes but gets no components, so IsAcceptedVolume turns it
    // away.
    std::unordered_set<uint64_t> volumeIds;
    for (LdmVolumeRecord& v : db.volumes) {
        if (!volumeIds.insert(v.objectId).second) continue;
        const auto components = componentsOf.find(v.objectId);
        if (components == componentsOf.end()) continue;
        // Each child goes to the front of its parent's list: the last record in the database is first.
        v.components.assign(components->second.rbegin(), components->second.rend());
        for (size_t c : v.components) {
            LdmComponentRecord& component = db.components[c];
            const auto partitions = partitionsOf.find(component.objectId);
            if (partitions != partitionsOf.end())
                component.partitions.assign(partitions->second.rbegin(), partitions->second.rend());
        }
    }
    return db;
}

// A single bad component or partition rejects the whole volume.
bool IsAcceptedVolume(const LdmDatabase& db, const LdmVolumeRecord& volume) {
    namespace rec = ldm::record;
    if (volume.volumeType != rec::kVolumeGeneral && volume.volumeType != rec::kVolumeRaid5) return false;
    if (volume.components.empty()) return false;
    for (size_t c : volume.components) {
        const LdmComponentRecord& component = db.components[c];
        if (component.layout < rec::kLayoutStriped || component.layout > rec::kLayoutRaid5) return false;
        if (component.partitions.empty()) return false;
        for (size_t p : component.partitions)
            if (db.partitions[p].disk < 0) return false;
    }
    return true;
}

// %02x gives lower-case hex; the 36 characters and terminator fit the 40-byte buffer.
std::string GuidText(const std::array<uint8_t, 16>& g) {
    char text[40];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13],
                  g[14], g[15]);
    return text;
}

// The first four bytes are reversed and each of the next two pairs swapped; the last eight stand
// as given. Bytes 00 11 22 33 44 55 66 77 start the text "33221100-5544-7766-".
std::string MixedEndianGuidText(const std::array<uint8_t, 16>& g) {
    const std::array<uint8_t, 16> swapped = {g[3], g[2], g[1],  g[0],  g[5],  g[4],  g[7],  g[6],
                                             g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]};
    return GuidText(swapped);
}

}  // namespace keldrin
