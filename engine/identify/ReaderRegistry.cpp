#include "engine/identify/ReaderRegistry.h"

#include "engine/exfat/ExFatReader.h"
#include "engine/ext2/Ext2Reader.h"
#include "engine/fat/FatReader.h"
#include "engine/ntfs/NtfsReader.h"

namespace keldrin {

std::span<const FileSystemReader* const> RegisteredReaders() {
    // Named here rather than registered by each reader's static constructor, which a static
    // library would drop from the link. The order matters where a volume carries the marks of
    // two: an Ext2/3 superblock at sector 2 behind an NTFS or FAT boot sector is read as the
    // boot sector says.
    static const FileSystemReader* const readers[] = {&ntfs::NtfsReader(), &fat::FatReader(),
                                                      &exfat::ExFatReader(), &ext2::Ext2Reader()};
    return readers;
}

const FileSystemReader* FindReader(int fileSystemType) {
    for (const FileSystemReader* reader : RegisteredReaders())
        if (reader->Reads(fileSystemType)) return reader;
    return nullptr;
}

}  // namespace keldrin
