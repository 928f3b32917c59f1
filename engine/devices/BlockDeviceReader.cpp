/*
 * Adapts platform::BlockDevice to the RawReader calls, and is reached only through
 * MakeBlockDeviceReader.
 */
#include "engine/devices/RawReader.h"
#include "platform/BlockDevice.h"

namespace keldrin {
namespace {

class BlockDeviceReader final : public RawReader {
  public:
    bool Open(const std::string& path) override { return device_.Open(path); }
    void Close() override { device_.Close(); }
    bool IsOpen() const override { return device_.IsOpen(); }

    int64_t ReadAt(void* buffer, int64_t size, int64_t offset) override {
        // A negative size would become huge once cast to size_t, so it is refused first.
        if (size < 0) return -1;
        return device_.ReadAt(buffer, static_cast<size_t>(size), offset);
    }

    int64_t SizeBytes() override { return device_.SizeBytes(); }
    // A block device answers -1; only a handle that is not a block device hands out its
    // descriptor.
    int FileDescriptor() const override { return device_.IsBlockDevice() ? -1 : device_.Descriptor(); }
    int LogicalSectorSize() const override { return device_.LogicalSectorSize(); }

    // Copies the platform geometry field by field, with heads as tracks per cylinder; on false,
    // geometry is left untouched.
    bool GetGeometry(DiskGeometry& geometry) override {
        platform::BlockGeometry g;
        if (!device_.GetGeometry(g)) return false;
        geometry.cylinders = g.cylinders;
        // The handle does not tell removable media apart; every device reports fixed media.
        geometry.mediaType = kMediaFixed;
        geometry.tracksPerCylinder = g.heads;
        geometry.sectorsPerTrack = g.sectorsPerTrack;
        geometry.bytesPerSector = g.bytesPerSector;
        return true;
    }

  private:
    platform::BlockDevice device_;
};

}  // namespace

std::unique_ptr<RawReader> MakeBlockDeviceReader() {
    return std::make_unique<BlockDeviceReader>();
}

}  // namespace keldrin
