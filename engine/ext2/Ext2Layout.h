// The on-disk layout of Ext2/3 as the reader reads it: the superblock, the group descriptor, the
// inode and the directory entry as packed structures of byte arrays (their sizes asserted), and
// the byte offsets of the fields read, derived from them. All numbers are little-endian.
//
// The structures follow the kernel's documentation: "The Second Extended Filesystem"
// (Documentation/filesystems/ext2.rst) for the design, and "ext4 Data Structures and Algorithms"
// (Documentation/filesystems/ext4/) for the byte tables, of which Ext2/3 use the first part.
// Members carry the documents' field names; an offset is the field name in camel case with the
// documents' prefix: s_magic is kSbMagic, bg_inode_table kBgInodeTable, i_size_high kISizeHigh.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keldrin::ext2 {

// "ext4 Data Structures and Algorithms", section "Super Block" (struct ext2_super_block; ext4
// renamed some fields with a _lo suffix). 1024 bytes at byte 1024 of the volume; backup copies
// start at the first byte of the first block of some groups.
struct SuperBlockLayout {
    uint8_t s_inodes_count[4];
    uint8_t s_blocks_count[4];
    uint8_t s_r_blocks_count[4];
    uint8_t s_free_blocks_count[4];
    uint8_t s_free_inodes_count[4];
    uint8_t s_first_data_block[4];
    uint8_t s_log_block_size[4];  // block size = 1024 << this
    uint8_t s_log_frag_size[4];
    uint8_t s_blocks_per_group[4];
    uint8_t s_frags_per_group[4];
    uint8_t s_inodes_per_group[4];
    uint8_t s_mtime[4];
    uint8_t s_wtime[4];
    uint8_t s_mnt_count[2];
    uint8_t s_max_mnt_count[2];
    uint8_t s_magic[2];
    uint8_t s_state[2];
    uint8_t s_errors[2];
    uint8_t s_minor_rev_level[2];
    uint8_t s_lastcheck[4];
    uint8_t s_checkinterval[4];
    uint8_t s_creator_os[4];
    uint8_t s_rev_level[4];
    uint8_t s_def_resuid[2];
    uint8_t s_def_resgid[2];
    // Revision 1 (dynamic) on; revision 0 leaves them zero.
    uint8_t s_first_ino[4];
    uint8_t s_inode_size[2];
    uint8_t s_block_group_nr[2];  // the group that holds this copy
    uint8_t s_feature_compat[4];
    uint8_t s_feature_incompat[4];
    uint8_t s_feature_ro_compat[4];
    uint8_t s_uuid[16];
    uint8_t s_volume_name[16];
    uint8_t s_last_mounted[64];
    uint8_t s_algorithm_usage_bitmap[4];
    uint8_t s_prealloc_blocks[1];
    uint8_t s_prealloc_dir_blocks[1];
    uint8_t s_reserved_gdt_blocks[2];
    // Journalling (Ext3).
    uint8_t s_journal_uuid[16];
    uint8_t s_journal_inum[4];
    uint8_t s_journal_dev[4];
    uint8_t s_last_orphan[4];
    uint8_t s_hash_seed[16];
    uint8_t s_def_hash_version[1];
    uint8_t s_jnl_backup_type[1];
    uint8_t s_desc_size[2];
    uint8_t s_default_mount_opts[4];
    uint8_t s_first_meta_bg[4];
    // ext4 (64bit, huge volumes, metadata checksums).
    uint8_t s_mkfs_time[4];
    uint8_t s_jnl_blocks[68];  // a copy of the journal inode's i_block and size
    uint8_t s_blocks_count_hi[4];
    uint8_t s_r_blocks_count_hi[4];
    uint8_t s_free_blocks_count_hi[4];
    uint8_t s_min_extra_isize[2];
    uint8_t s_want_extra_isize[2];
    uint8_t rest[668];      // later fields, none of which the reader needs
    uint8_t s_checksum[4];  // crc32c of the bytes before it, with metadata_csum
};
static_assert(sizeof(SuperBlockLayout) == 1024);

inline constexpr size_t kSuperBlockSize = sizeof(SuperBlockLayout);
// Byte offset of the primary superblock in the volume, whatever the block size.
inline constexpr size_t kSuperBlockOffset = 1024;

inline constexpr size_t kSbInodesCount = offsetof(SuperBlockLayout, s_inodes_count);
inline constexpr size_t kSbBlocksCount = offsetof(SuperBlockLayout, s_blocks_count);
inline constexpr size_t kSbFirstDataBlock = offsetof(SuperBlockLayout, s_first_data_block);
inline constexpr size_t kSbLogBlockSize = offsetof(SuperBlockLayout, s_log_block_size);
inline constexpr size_t kSbBlocksPerGroup = offsetof(SuperBlockLayout, s_blocks_per_group);
inline constexpr size_t kSbInodesPerGroup = offsetof(SuperBlockLayout, s_inodes_per_group);
inline constexpr size_t kSbMtime = offsetof(SuperBlockLayout, s_mtime);
inline constexpr size_t kSbWtime = offsetof(SuperBlockLayout, s_wtime);
inline constexpr size_t kSbMagic = offsetof(SuperBlockLayout, s_magic);
inline constexpr size_t kSbLastCheck = offsetof(SuperBlockLayout, s_lastcheck);
inline constexpr size_t kSbRevLevel = offsetof(SuperBlockLayout, s_rev_level);
inline constexpr size_t kSbFirstIno = offsetof(SuperBlockLayout, s_first_ino);
inline constexpr size_t kSbInodeSize = offsetof(SuperBlockLayout, s_inode_size);
inline constexpr size_t kSbBlockGroupNr = offsetof(SuperBlockLayout, s_block_group_nr);
inline constexpr size_t kSbFeatureIncompat = offsetof(SuperBlockLayout, s_feature_incompat);
inline constexpr size_t kSbFeatureRoCompat = offsetof(SuperBlockLayout, s_feature_ro_compat);
inline constexpr size_t kSbUuid = offsetof(SuperBlockLayout, s_uuid);
inline constexpr size_t kSbVolumeName = offsetof(SuperBlockLayout, s_volume_name);
inline constexpr size_t kSbJournalInum = offsetof(SuperBlockLayout, s_journal_inum);
inline constexpr size_t kSbDescSize = offsetof(SuperBlockLayout, s_desc_size);
inline constexpr size_t kSbFirstMetaBg = offsetof(SuperBlockLayout, s_first_meta_bg);
inline constexpr size_t kSbBlocksCountHi = offsetof(SuperBlockLayout, s_blocks_count_hi);
inline constexpr size_t kSbChecksum = offsetof(SuperBlockLayout, s_checksum);
static_assert(kSbFeatureIncompat == 0x60 && kSbDescSize == 0xFE && kSbBlocksCountHi == 0x150 &&
              kSbChecksum == 0x3FC);
static_assert(kSbMtime == 0x2C && kSbWtime == 0x30 && kSbLastCheck == 0x40 && kSbUuid == 0x68);
static_assert(kSbMagic == 0x38 && kSbRevLevel == 0x4C && kSbFeatureRoCompat == 0x64 &&
              kSbJournalInum == 0xE0);

inline constexpr uint16_t kExt2Magic = 0xEF53;            // s_magic
inline constexpr uint32_t kMinBlockSize = 1024;           // the block size is this << s_log_block_size
inline constexpr uint32_t kGoodOldRev = 0;                // s_rev_level without the dynamic fields
inline constexpr uint32_t kGoodOldFirstIno = 11;          // the first ordinary inode of revision 0
inline constexpr uint32_t kGoodOldInodeSize = 128;        // the inode slot of revision 0
inline constexpr uint32_t kRoCompatSparseSuper = 0x0001;  // superblock copies in groups 0, 1, 3^n, 5^n, 7^n
inline constexpr uint32_t kRoCompatLargeFile = 0x0002;    // s_feature_ro_compat: files of 2 GiB and more

// s_feature_incompat: what a reader must understand. The ext4 ones decide the type code.
inline constexpr uint32_t kIncompatCompression = 0x0001;
inline constexpr uint32_t kIncompatJournalDev = 0x0008;  // an external journal, not a file system
inline constexpr uint32_t kIncompatMetaBg = 0x0010;      // descriptor blocks spread over the groups
inline constexpr uint32_t kIncompatExtents = 0x0040;
inline constexpr uint32_t kIncompat64Bit = 0x0080;  // 64-bit block numbers and descriptors of s_desc_size
inline constexpr uint32_t kIncompatMmp = 0x0100;
inline constexpr uint32_t kIncompatFlexBg = 0x0200;  // bitmaps and inode tables of a group may lie elsewhere
inline constexpr uint32_t kIncompatEaInode = 0x0400;
inline constexpr uint32_t kIncompatCsumSeed = 0x2000;
inline constexpr uint32_t kIncompatLargeDir = 0x4000;
inline constexpr uint32_t kIncompatInlineData = 0x8000;
inline constexpr uint32_t kIncompatEncrypt = 0x10000;
inline constexpr uint32_t kIncompatExt4 = kIncompatExtents | kIncompat64Bit | kIncompatMmp | kIncompatFlexBg |
                                          kIncompatEaInode | kIncompatCsumSeed | kIncompatLargeDir |
                                          kIncompatInlineData | kIncompatEncrypt;
// s_feature_ro_compat features that only ext4 sets.
inline constexpr uint32_t kRoCompatHugeFile = 0x0008;
inline constexpr uint32_t kRoCompatGdtCsum = 0x0010;  // group descriptors carry flags and checksums
inline constexpr uint32_t kRoCompatDirNlink = 0x0020;
inline constexpr uint32_t kRoCompatExtraIsize = 0x0040;
inline constexpr uint32_t kRoCompatMetadataCsum = 0x0400;
inline constexpr uint32_t kRoCompatExt4 =
    kRoCompatHugeFile | kRoCompatGdtCsum | kRoCompatDirNlink | kRoCompatExtraIsize | kRoCompatMetadataCsum;
inline constexpr size_t kUuidSize = sizeof(SuperBlockLayout::s_uuid);
// The label, zero-padded; not terminated when it fills the field.
inline constexpr size_t kVolumeNameSize = sizeof(SuperBlockLayout::s_volume_name);

// "ext4 Data Structures and Algorithms", section "Block Group Descriptors" (struct
// ext2_group_desc). The table fills the blocks after the superblock's block, one descriptor per
// group; the ext4 fields of the tail are padding in Ext2/3.
struct GroupDescriptorLayout {
    uint8_t bg_block_bitmap[4];
    uint8_t bg_inode_bitmap[4];
    uint8_t bg_inode_table[4];  // first block of the group's inode table
    uint8_t bg_free_blocks_count[2];
    uint8_t bg_free_inodes_count[2];
    uint8_t bg_used_dirs_count[2];
    uint8_t bg_flags[2];  // ext4 with gdt_csum or metadata_csum: kBgInodeUninit
    uint8_t bg_exclude_bitmap_lo[4];
    uint8_t bg_block_bitmap_csum_lo[2];
    uint8_t bg_inode_bitmap_csum_lo[2];
    uint8_t bg_itable_unused_lo[2];  // inodes at the table's end never used
    uint8_t bg_checksum[2];
    // With kIncompat64Bit, s_desc_size bytes: the high halves follow.
    uint8_t bg_block_bitmap_hi[4];
    uint8_t bg_inode_bitmap_hi[4];
    uint8_t bg_inode_table_hi[4];
    uint8_t rest_hi[20];
};
static_assert(sizeof(GroupDescriptorLayout) == 64);

// The descriptor without kIncompat64Bit; the 64-bit one is at least kGroupDescriptor64Size.
inline constexpr size_t kGroupDescriptorSize = 32;
inline constexpr size_t kGroupDescriptor64Size = sizeof(GroupDescriptorLayout);
inline constexpr size_t kBgFlags = offsetof(GroupDescriptorLayout, bg_flags);
inline constexpr size_t kBgItableUnused = offsetof(GroupDescriptorLayout, bg_itable_unused_lo);
// A block field's high half lies this far behind its low half.
inline constexpr size_t kBgHighHalf = offsetof(GroupDescriptorLayout, bg_block_bitmap_hi);
inline constexpr uint16_t kBgInodeUninit = 0x0001;  // the inode table was never written
inline constexpr size_t kBgBlockBitmap = offsetof(GroupDescriptorLayout, bg_block_bitmap);
inline constexpr size_t kBgInodeBitmap = offsetof(GroupDescriptorLayout, bg_inode_bitmap);
inline constexpr size_t kBgInodeTable = offsetof(GroupDescriptorLayout, bg_inode_table);
// The three block numbers of a descriptor are consecutive: they are checked as one row.
static_assert(kBgInodeBitmap == kBgBlockBitmap + 4 && kBgInodeTable == kBgInodeBitmap + 4);
static_assert(offsetof(GroupDescriptorLayout, bg_inode_table_hi) == kBgInodeTable + kBgHighHalf &&
              kBgFlags == 0x12 && kBgItableUnused == 0x1C && kBgHighHalf == 0x20);

// "ext4 Data Structures and Algorithms", section "Index Nodes" (struct ext2_inode). The first 128
// bytes of each inode table slot; a larger slot (s_inode_size) adds extended attributes only.
inline constexpr int kDirectPointers = 12;  // i_block[0..11]; then single, double, triple indirect
inline constexpr int kBlockPointers = 15;

struct InodeLayout {
    uint8_t i_mode[2];  // the type (kModeTypeMask) and permissions
    uint8_t i_uid[2];
    uint8_t i_size[4];  // ext4: i_size_lo
    uint8_t i_atime[4];
    uint8_t i_ctime[4];
    uint8_t i_mtime[4];
    uint8_t i_dtime[4];  // deletion time, 0 while the inode is in use
    uint8_t i_gid[2];
    uint8_t i_links_count[2];
    uint8_t i_blocks[4];  // allocated, in kIBlocksUnit; ext4: i_blocks_lo
    uint8_t i_flags[4];
    uint8_t osd1[4];
    uint8_t i_block[4 * kBlockPointers];
    uint8_t i_generation[4];
    uint8_t i_file_acl[4];
    // ext2: i_dir_acl. With kRoCompatLargeFile, the high half of a regular file's size.
    uint8_t i_size_high[4];
    uint8_t i_faddr[4];
    uint8_t osd2[12];
    // Slots larger than 128 bytes (ext4): the extra fields' length, then the extra fields, then
    // extended attributes kept in the inode.
    uint8_t i_extra_isize[2];
};
static_assert(sizeof(InodeLayout) == 130);

inline constexpr size_t kInodeBytes = 128;
// The most of a slot the reader keeps: in-inode attributes of ext4 (inline data) lie past 128.
inline constexpr size_t kMaxInodeSlot = 1024;
inline constexpr size_t kIFlags = offsetof(InodeLayout, i_flags);
inline constexpr size_t kIExtraIsize = offsetof(InodeLayout, i_extra_isize);
inline constexpr size_t kIMode = offsetof(InodeLayout, i_mode);
inline constexpr size_t kISize = offsetof(InodeLayout, i_size);
inline constexpr size_t kIAtime = offsetof(InodeLayout, i_atime);
inline constexpr size_t kICtime = offsetof(InodeLayout, i_ctime);
inline constexpr size_t kIMtime = offsetof(InodeLayout, i_mtime);
inline constexpr size_t kIDtime = offsetof(InodeLayout, i_dtime);
inline constexpr size_t kIBlocks = offsetof(InodeLayout, i_blocks);
inline constexpr size_t kIBlock = offsetof(InodeLayout, i_block);       // kBlockPointers pointers of 4 bytes
inline constexpr size_t kIFileAcl = offsetof(InodeLayout, i_file_acl);  // extended-attribute block
inline constexpr size_t kIGeneration = offsetof(InodeLayout, i_generation);
inline constexpr size_t kISizeHigh = offsetof(InodeLayout, i_size_high);
static_assert(kIBlocks == 0x1C && kIBlock == 0x28 && kISizeHigh == 0x6C);
inline constexpr uint32_t kIBlocksUnit = 512;  // the bytes one unit of i_blocks stands for

// i_flags.
inline constexpr uint32_t kFlagIndex = 0x00001000;       // a hashed (htree) directory
inline constexpr uint32_t kFlagExtents = 0x00080000;     // i_block holds an extent tree
inline constexpr uint32_t kFlagInlineData = 0x10000000;  // the data lies in the inode itself

// "ext4 Data Structures and Algorithms", section "Extent Tree": a node is a header and entries
// of 12 bytes; the root fills i_block, other nodes a block (with a checksum tail).
inline constexpr uint16_t kExtentMagic = 0xF30A;
inline constexpr size_t kExtentHeader = 12;  // eh_magic, eh_entries, eh_max, eh_depth, eh_generation
inline constexpr size_t kEhEntries = 2;
inline constexpr size_t kEhDepth = 6;
inline constexpr size_t kExtentEntry = 12;
// Leaf (struct ext4_extent): ee_block (4), ee_len (2), ee_start_hi (2), ee_start_lo (4).
inline constexpr size_t kEeBlock = 0, kEeLen = 4, kEeStartHi = 6, kEeStartLo = 8;
// Index (struct ext4_extent_idx): ei_block (4), ei_leaf_lo (4), ei_leaf_hi (2).
inline constexpr size_t kEiBlock = 0, kEiLeafLo = 4, kEiLeafHi = 8;
inline constexpr uint32_t kMaxExtentDepth = 5;
// An ee_len above this marks an uninitialised extent (allocated, reads as zeros) of ee_len - this.
inline constexpr uint32_t kInitExtentMax = 32768;

// "ext4 Data Structures and Algorithms", section "Extended Attributes", in the inode: after the
// extra fields, a 4-byte magic, then entries to a zero word; e_value_offs counts from the first entry.
inline constexpr uint32_t kXattrMagic = 0xEA020000;
inline constexpr size_t kXattrEntry =
    16;  // e_name_len, e_name_index, e_value_offs, e_value_inum, e_value_size, e_hash
inline constexpr uint8_t kXattrIndexSystem = 7;
// Inline data: the first bytes fill i_block, the rest is the value of "system.data".
inline constexpr size_t kInlineBlockBytes = 4 * kBlockPointers;

// i_mode: the file type in the top four bits.
inline constexpr uint16_t kModeTypeMask = 0xF000;  // S_IFMT
inline constexpr uint16_t kModeDirectory = 0x4000;
inline constexpr uint16_t kModeRegular = 0x8000;
inline constexpr uint16_t kModeSymlink = 0xA000;

// Reserved inode numbers; there is no inode 0.
inline constexpr uint32_t kRootInode = 2;

// "ext4 Data Structures and Algorithms", section "Directory Entries", linear directories (struct
// ext2_dir_entry_2): this header, then name_len bytes of name, the record padded to 4 bytes. A
// record's rec_len may cover more than it needs: the slack can hold deleted records.
struct DirEntryLayout {
    uint8_t inode[4];  // 0 for an unused record
    uint8_t rec_len[2];
    uint8_t name_len[1];
    uint8_t file_type[1];
};
static_assert(sizeof(DirEntryLayout) == 8);

inline constexpr size_t kDirEntryHeader = sizeof(DirEntryLayout);
inline constexpr size_t kDirInode = offsetof(DirEntryLayout, inode);
inline constexpr size_t kDirRecLen = offsetof(DirEntryLayout, rec_len);
inline constexpr size_t kDirNameLen = offsetof(DirEntryLayout, name_len);
inline constexpr size_t kDirFileType = offsetof(DirEntryLayout, file_type);
inline constexpr size_t kDirName = kDirEntryHeader;
inline constexpr uint32_t kDirRecordAlign = 4;
// file_type holds 0 (unknown) to 7 (symbolic link).
inline constexpr uint32_t kDirFileTypes = 8;

// The smallest record length that holds a name of this length.
constexpr uint32_t DirRecordLength(uint32_t nameLength) {
    return (kDirEntryHeader + nameLength + kDirRecordAlign - 1) & ~(kDirRecordAlign - 1);
}
// The shortest record there is: one with a one-byte name.
inline constexpr uint32_t kMinDirRecord = DirRecordLength(1);
static_assert(kMinDirRecord == 12);

}  // namespace keldrin::ext2
