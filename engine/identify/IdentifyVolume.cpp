#include "engine/identify/IdentifyVolume.h"

#include "engine/identify/ReaderRegistry.h"
#include "engine/identify/UnknownVolume.h"

namespace keldrin {

std::unique_ptr<IVolume> IdentifyVolume(IStorageDevice* device, int64_t firstSector) {
    if (device) {
        for (const FileSystemReader* reader : RegisteredReaders()) {
            std::unique_ptr<IVolume> volume = reader->identify(device, firstSector);
            if (volume && volume->GetFileSystemType() != kFsUnknown) return volume;
        }
    }
    return std::make_unique<UnknownVolume>();
}

}  // namespace keldrin
