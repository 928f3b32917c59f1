// A QEMU copy-on-write disk (QCOW version 1 to 3), read through libqcow.
#pragma once

#include <cstdint>
#include <string>

#include "engine/devices/ContainerDevice.h"

namespace keldrin {

class CQcowDevice final : public CContainerDevice {
  public:
    explicit CQcowDevice(const std::string& path);
    ~CQcowDevice() override;

  private:
    bool OpenHandle(int64_t& mediaBytes, std::string& why) override;
    int64_t ReadHandle(void* buffer, size_t size, int64_t offset) override;
    void CloseHandle() override;

    std::string path_;
    intptr_t* file_ = nullptr;
};

}  // namespace keldrin
