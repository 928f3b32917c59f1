// The common half of a forensic or virtual-machine container read as a plain sector device: bounds,
// one lock around the library handle, and whole reads only. Each format's class holds its library
// handle and answers the three hooks below; none of them is called without the lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/devices/StorageDevice.h"

namespace keldrin {

class CContainerDevice : public IStorageDevice {
  public:
    ~CContainerDevice() override = default;
    CContainerDevice(const CContainerDevice&) = delete;
    CContainerDevice& operator=(const CContainerDevice&) = delete;

    // A read fails in whole when any byte of it cannot be had from the container: a damaged chunk
    // or a missing extent is never handed out as zeros.
    bool ReadSectors(void* buffer, int64_t firstSector, int64_t sectorCount) override;
    // The media size divided by 512; 0 when not open.
    int64_t GetTotalSectors() override;
    // Reopens the container when it was closed.
    bool Open() override;
    bool Close() override;

    bool IsOpen();
    // Why the last open failed, in one line ("a segment file is missing or damaged").
    const std::string& OpenError() const { return error_; }

  protected:
    CContainerDevice() = default;
    // Called once by the constructor of the format's class, when its hooks can run.
    void OpenNow();

    // Opens the container read-only and answers its media size in bytes; false with why.
    virtual bool OpenHandle(int64_t& mediaBytes, std::string& why) = 0;
    // Reads size bytes at offset; the count read, or a negative number on error.
    virtual int64_t ReadHandle(void* buffer, size_t size, int64_t offset) = 0;
    virtual void CloseHandle() = 0;

  private:
    bool OpenLocked();

    std::mutex mutex_;
    bool open_ = false;
    int64_t mediaBytes_ = 0;
    std::string error_;
};

}  // namespace keldrin
