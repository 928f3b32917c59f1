#include "tests/fat/FatTestImage.h"

#include <cstring>

#include "engine/bytes/LeReader.h"
#include "engine/fat/FATBootRecord.h"
#include "engine/fat/FatLayout.h"

namespace keldrin::fat::test {
namespace {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

size_t WriteEntry(uint8_t* at, const EntrySpec& spec) {
    std::string name = spec.shortName;
    name.resize(dirent::kNameSize, ' ');
    size_t written = 0;
    if (!spec.longName.empty()) {
        constexpr size_t kUnits = lfn::kUnitsPerPiece;
        std::u16string units = spec.longName;
        const size_t pieces = (units.size() + kUnits - 1) / kUnits;
        if (units.size() % kUnits) units.push_back(0);
        units.resize(pieces * kUnits, lfn::kPadUnit);
        for (size_t p = pieces; p-- > 0;) {
            uint8_t* e = at + written * kDirEntrySize;
            std::memset(e, 0, kDirEntrySize);
            e[lfn::kOrdinal] = static_cast<uint8_t>((p + 1) | (p + 1 == pieces ? lfn::kLastPieceMask : 0));
            if (static_cast<uint8_t>(name[0]) == kDeletedMark) e[lfn::kOrdinal] = kDeletedMark;
            e[lfn::kAttributes] = kEntryAttrLongName;
            e[lfn::kChecksum] = lfn::ShortNameChecksum(name);
            for (size_t u = 0; u < kUnits; ++u) Put16(e + lfn::kUnitOffsets[u], units[p * kUnits + u]);
            ++written;
        }
    }
    uint8_t* e = at + written * kDirEntrySize;
    std::memset(e, 0, kDirEntrySize);
    std::memcpy(e + dirent::kName, name.data(), dirent::kNameSize);
    e[dirent::kAttributes] = spec.attributes;
    Put16(e + dirent::kFirstClusterHigh, static_cast<uint16_t>(spec.cluster >> 16));
    Put16(e + dirent::kWriteTime, spec.writeTime);
    Put16(e + dirent::kWriteDate, spec.writeDate);
    Put16(e + dirent::kFirstClusterLow, static_cast<uint16_t>(spec.cluster));
    Put32(e + dirent::kFileSize, spec.size);
    return written + 1;
}

void WriteDotEntries(uint8_t* at, uint32_t self, uint32_t parent) {
    WriteEntry(at, {".", kEntryAttrDirectory, self, 0});
    WriteEntry(at + kDirEntrySize, {"..", kEntryAttrDirectory, parent, 0});
}

int64_t FatImage::DataStart() const {
    const int64_t fatEnd = FatStart(2);
    return type == kFsFat32 ? fatEnd
                            : fatEnd + static_cast<int64_t>(rootEntries * kDirEntrySize / kSectorSize);
}

namespace {

// The fields both kinds of boot sector share, and the signature.
void WriteCommonBoot(std::span<uint8_t> b, const FatImage& image) {
    b[0] = 0xEB;  // a jump, so that the first byte is not 0
    b[bpb::kSectorsPerCluster] = static_cast<uint8_t>(image.sectorsPerCluster);
    Put16(&b[bpb::kReservedSectors], static_cast<uint16_t>(image.reserved));
    b[bpb::kNumberOfFats] = 2;
    b[bpb::kSignature] = bpb::kSignature0;
    b[bpb::kSignature + 1] = bpb::kSignature1;
}

}  // namespace

FatImage FatImage::Fat16(int64_t partitionStart, uint32_t dataClusters) {
    FatImage image;
    image.type = kFsFat16;
    image.partitionStart = partitionStart;
    const uint32_t rootSectors = image.rootEntries * kDirEntrySize / kSectorSize;
    image.totalSectors = image.reserved + 2 * image.sectorsPerFAT + rootSectors + dataClusters;
    image.bytes.assign((partitionStart + image.totalSectors) * kSectorSize, 0);
    const std::span<uint8_t> b = image.Boot();
    WriteCommonBoot(b, image);
    Put16(&b[bpb::kRootEntries], static_cast<uint16_t>(image.rootEntries));
    Put16(&b[bpb::kTotalSectors16], static_cast<uint16_t>(image.totalSectors));
    Put16(&b[bpb::kFatSize16], static_cast<uint16_t>(image.sectorsPerFAT));
    std::memcpy(&b[bpb16::kFileSystemType], kFat16TypeText.data(), kFileSystemTypeSize);
    image.SetFat(0, kFat16FixedDiskEntry0);
    image.SetFat(1, kFat16EndOfChainAllOnes);
    return image;
}

FatImage FatImage::Fat32(int64_t partitionStart, uint32_t dataClusters, uint32_t sectorsPerFAT) {
    FatImage image;
    image.type = kFsFat32;
    image.partitionStart = partitionStart;
    image.reserved = 32;
    image.sectorsPerFAT = sectorsPerFAT;
    image.rootEntries = 0;
    image.totalSectors = image.reserved + 2 * image.sectorsPerFAT + dataClusters;
    image.bytes.assign((partitionStart + image.totalSectors) * kSectorSize, 0);
    const std::span<uint8_t> b = image.Boot();
    WriteCommonBoot(b, image);
    Put32(&b[bpb::kTotalSectors32], image.totalSectors);
    Put32(&b[bpb32::kFatSize32], image.sectorsPerFAT);
    Put32(&b[bpb32::kRootCluster], kFirstDataCluster);
    std::memcpy(&b[bpb32::kFileSystemType], kFat32TypeText.data(), kFileSystemTypeSize);
    std::memcpy(image.Sector(partitionStart + kBackupBootOffset), b.data(), kSectorSize);
    image.SetFat(0, kFat32FixedDiskEntry0);
    image.SetFat(1, kFat32EndOfChainAllOnes);
    image.SetFat(kFirstDataCluster, kFat32EndOfChainAllOnes);  // the root
    return image;
}

void FatImage::SetFat(uint32_t cluster, uint32_t value, int copy) {
    for (int c = 0; c < 2; ++c) {
        if (copy >= 0 && c != copy) continue;
        uint8_t* fat = Sector(FatStart(c));
        if (type == kFsFat32) {
            Put32(fat + cluster * kFat32EntrySize, value);
        } else {
            Put16(fat + cluster * kFat16EntrySize, static_cast<uint16_t>(value));
        }
    }
}

uint32_t FatImage::GetFat(uint32_t cluster, int copy) const {
    const LeReader fat(std::span<const uint8_t>(bytes).subspan(FatStart(copy) * kSectorSize));
    if (type == kFsFat32) return fat.U32(cluster * kFat32EntrySize);
    return fat.U16(cluster * kFat16EntrySize);
}

uint8_t* FatImage::MakeFolder(uint32_t cluster, uint32_t parent) {
    uint8_t* at = Cluster(cluster);
    WriteDotEntries(at, cluster, parent);
    if (GetFat(cluster) == 0)
        SetFat(cluster, type == kFsFat32 ? kFat32EndOfChainAllOnes : kFat16EndOfChainAllOnes);
    return at + 2 * kDirEntrySize;
}

}  // namespace keldrin::fat::test
