// A Virtual PC or Hyper-V disk (VHD fixed or dynamic, VHDX), read through libvhdi.
#pragma once

#include <cstdint>
#include <string>

#include "engine/devices/ContainerDevice.h"

namespace keldrin {

class CVhdDevice final : public CContainerDevice {
  public:
    explicit CVhdDevice(const std::string& path);
    ~CVhdDevice() override;

  private:
    bool OpenHandle(int64_t& mediaBytes, std::string& why) override;
    int64_t ReadHandle(void* buffer, size_t size, int64_t offset) override;
    void CloseHandle() override;

    std::string path_;
    intptr_t* file_ = nullptr;
};

}  // namespace keldrin
