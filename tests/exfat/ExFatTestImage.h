// A small exFAT volume built in memory for the tests and the fuzz seeds: 512-byte sectors and
// clusters, the allocation bitmap in cluster 2, the up-case table in cluster 3, the root folder in
// cluster 4. Header only, so that the fuzz targets build it without the test libraries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/exfat/ExFatLayout.h"

namespace keldrin::exfat::test {

// Builds the whole volume in `bytes`. The constructor lays out the FAT, bitmap, up-case table and
// root folder. Callers then add chains and entries with Chain, SetFat, SetUsed, PutEntry and
// PutEntries, and call Finish last, because the boot checksum covers sectors 0 to 10.
class TinyExFat {
  public:
    static constexpr uint32_t kBitmapCluster = 2;
    static constexpr uint32_t kUpcaseCluster = 3;
    static constexpr uint32_t kRootCluster = 4;
    static constexpr uint32_t kSectorBytes = 512;

    explicit TinyExFat(uint32_t clusterCount = 64) : clusters_(clusterCount) {
        // The FAT holds clusterCount + 2 four-byte entries, counting the two reserved ones,
        // rounded up to whole sectors: 64 clusters give 66 * 4 = 264 bytes, so 1 sector.
        fatSectors_ = ((clusterCount + 2) * 4 + kSectorBytes - 1) / kSectorBytes;
        // The first 24 sectors hold the main and backup boot regions, 12 each, and the FAT
        // follows. With 64 clusters the heap therefore starts at sector 25.
        heap_ = 24 + fatSectors_;
        // There is one sector per cluster, so 64 clusters give (25 + 64) * 512 = 45568 bytes; the
        // buffer must exist before Chain writes into the bitmap cluster.
        bytes.assign(size_t{heap_ + clusterCount} * kSectorBytes, 0);
        // Each system cluster becomes a one-cluster chain and is marked used in the bitmap.
        for (uint32_t c : {kBitmapCluster, kUpcaseCluster, kRootCluster}) Chain({c});
        // FAT entries 0 and 1 are reserved and never start a chain.
        SetFat(0, kMediaMark);
        SetFat(1, 0xFFFFFFFF);
        // Root: bitmap, up-case table (compressed: ASCII letters only), label "TINY".
        uint8_t bitmap[32] = {0x81};
        Put32(bitmap + 20, kBitmapCluster);
        // The bitmap length is one bit per cluster rounded up to bytes: 64 clusters give 8 bytes.
        Put64(bitmap + 24, (clusterCount + 7) / 8);
        PutEntry(kRootCluster, 0, bitmap);
        uint8_t upcase[32] = {0x82};
        // The 26 two-byte little-endian entries after the run give 'a' to 'z' their capitals;
        // their high bytes stay 0 from the initializer.
        uint8_t table[4 + 26 * 2] = {0xFF, 0xFF, 0x61, 0};  // 0x00-0x60 map to themselves
        for (int i = 0; i < 26; ++i) table[4 + 2 * i] = static_cast<uint8_t>('A' + i);
        std::memcpy(Cluster(kUpcaseCluster), table, sizeof table);
        // The checksum covers all 58 table bytes, the same count stored as the data length below.
        Put32(upcase + 4, TableChecksum(table));
        Put32(upcase + 20, kUpcaseCluster);
        Put64(upcase + 24, sizeof table);
        PutEntry(kRootCluster, 1, upcase);
        // The second byte is the label's character count; the UTF-16LE characters start at offset
        // 2.
        uint8_t label[32] = {0x83, 4};
        for (int i = 0; i < 4; ++i) label[2 + 2 * i] = static_cast<uint8_t>("TINY"[i]);
        PutEntry(kRootCluster, 2, label);
    }

    // Cluster numbers start at 2, so cluster c lies at sector heap_ + c - 2; this is valid only
    // for clusters 2 through clusterCount + 1.
    uint8_t* Cluster(uint32_t cluster) { return bytes.data() + size_t{heap_ + cluster - 2} * kSectorBytes; }
    void SetFat(uint32_t cluster, uint32_t value) {
        // The FAT starts at sector 24, with four little-endian bytes per cluster.
        Put32(bytes.data() + 24 * kSectorBytes + cluster * 4, value);
    }
    void SetUsed(uint32_t cluster, bool used) {
        // Cluster c is bit (c - 2) % 8 of bitmap byte (c - 2) / 8; for example, cluster 4 is bit 2
        // of byte 0.
        uint8_t& byte = Cluster(kBitmapCluster)[(cluster - 2) / 8];
        const uint8_t bit = static_cast<uint8_t>(1u << ((cluster - 2) % 8));
        byte = used ? (byte | bit) : (byte & ~bit);
    }
    // Links the clusters in order, marks them used and ends the chain.
    void Chain(const std::vector<uint32_t>& clusters) {
        for (size_t i = 0; i < clusters.size(); ++i) {
            SetFat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : kEndOfChain);
            SetUsed(clusters[i], true);
        }
    }
    // A slot counts 32-byte entries from the start of the cluster; a 512-byte cluster holds slots
    // 0 to 15.
    void PutEntry(uint32_t folderCluster, size_t slot, const uint8_t* entry) {
        std::memcpy(Cluster(folderCluster) + slot * kEntrySize, entry, kEntrySize);
    }
    // Copies a whole entry set, such as EntrySet's result, from the given slot on; it must fit
    // inside the one cluster.
    void PutEntries(uint32_t folderCluster, size_t slot, const std::vector<uint8_t>& entries) {
        std::memcpy(Cluster(folderCluster) + slot * kEntrySize, entries.data(), entries.size());
    }

    // A file's entry set (ASCII name); deleted clears every entry's in-use bit after summing.
    static std::vector<uint8_t> EntrySet(const std::string& name, uint16_t attributes, uint32_t first,
                                         uint64_t length, bool noFatChain, bool deleted = false) {
        // One name entry holds 15 characters, so a 16-character name needs 2.
        const size_t names = (name.size() + 14) / 15;
        std::vector<uint8_t> set((2 + names) * kEntrySize, 0);
        set[0] = kEntryFile;
        // The secondary count covers the stream entry plus the name entries.
        set[1] = static_cast<uint8_t>(1 + names);
        set[4] = static_cast<uint8_t>(attributes);
        Put32(&set[12], 0x5A8E2A7D);  // a valid timestamp
        uint8_t* stream = &set[kEntrySize];
        stream[0] = kEntryStream;
        stream[1] = static_cast<uint8_t>(kFlagAllocationPossible | (noFatChain ? kFlagNoFatChain : 0));
        stream[3] = static_cast<uint8_t>(name.size());
        uint16_t hash = 0;
        for (const char ch : name) {
            const char up = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
            // Each upper-cased character goes into the hash as two bytes, its low byte and then a
            // zero high byte; only a to z are folded.
            hash = RotateAdd16(RotateAdd16(hash, static_cast<uint8_t>(up)), 0);
        }
        stream[4] = static_cast<uint8_t>(hash);
        stream[5] = static_cast<uint8_t>(hash >> 8);
        // The valid data length and the data length are both set to length, and the first cluster
        // goes at offset 20.
        Put64(stream + 8, length);
        Put32(stream + 20, first);
        Put64(stream + 24, length);
        for (size_t i = 0; i < name.size(); ++i) {
            // Character i goes into name entry i / 15, at position i % 15, two bytes per character
            // from offset 2; for example, i = 16 lands in the second name entry at offset 4.
            uint8_t* entry = &set[(2 + i / 15) * kEntrySize];
            entry[0] = kEntryName;
            entry[2 + 2 * (i % 15)] = static_cast<uint8_t>(name[i]);
        }
        const uint16_t sum = EntrySetChecksum(set, false);
        set[2] = static_cast<uint8_t>(sum);
        set[3] = static_cast<uint8_t>(sum >> 8);
        if (deleted)
            for (size_t at = 0; at < set.size(); at += kEntrySize) set[at] &= static_cast<uint8_t>(~kInUse);
        return set;
    }

    // Writes the boot region and its backup with their sums; call after the last change.
    std::vector<uint8_t> Finish() {
        uint8_t* boot = bytes.data();
        // Clears the main boot region first, so fields from an earlier Finish cannot linger.
        std::memset(boot, 0, 12 * kSectorBytes);
        boot[0] = 0xEB;
        boot[1] = 0x76;
        boot[2] = 0x90;
        std::memcpy(boot + 3, "EXFAT   ", 8);
        // The volume length is in sectors: the heap offset plus one sector per cluster.
        Put64(boot + kBsVolumeLength, heap_ + clusters_);
        Put32(boot + kBsFatOffset, 24);
        Put32(boot + kBsFatLength, fatSectors_);
        Put32(boot + kBsClusterHeapOffset, heap_);
        Put32(boot + kBsClusterCount, clusters_);
        Put32(boot + kBsRootCluster, kRootCluster);
        Put32(boot + kBsSerial, 0x12345678);
        boot[kBsRevision + 1] = 1;
        // 2^9 gives 512 bytes per sector, and the shift of 0 gives one sector per cluster.
        boot[kBsBytesPerSectorShift] = 9;
        boot[kBsSectorsPerClusterShift] = 0;
        boot[kBsNumberOfFats] = 1;
        boot[kBsSignature] = 0x55;
        boot[kBsSignature + 1] = 0xAA;
        const uint32_t sum = BootChecksum({boot, 11 * kSectorBytes});
        // The checksum of sectors 0 to 10 fills every four-byte slot of sector 11.
        for (uint32_t at = 0; at < kSectorBytes; at += 4) Put32(boot + 11 * kSectorBytes + at, sum);
        // Sectors 12 to 23 get the backup copy, which is why the FAT starts at 24.
        std::memcpy(boot + 12 * kSectorBytes, boot, 12 * kSectorBytes);
        // Returns a copy, so later changes to `bytes` need another Finish.
        return bytes;
    }

    std::vector<uint8_t> bytes;

  private:
    static void Put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    static void Put64(uint8_t* p, uint64_t v) {
        for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }

    uint32_t clusters_;
    uint32_t fatSectors_;
    uint32_t heap_;
};

}  // namespace keldrin::exfat::test
