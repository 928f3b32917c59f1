// An Expert Witness image (E01, Ex01, in one or several segment files), read through libewf.
#pragma once

#include <cstdint>
#include <string>

#include "engine/devices/ContainerDevice.h"

namespace keldrin {

class CEwfDevice final : public CContainerDevice {
  public:
    // firstSegment names the set (the ".E01" file); the other segments are found beside it.
    explicit CEwfDevice(const std::string& firstSegment);
    ~CEwfDevice() override;

  private:
    bool OpenHandle(int64_t& mediaBytes, std::string& why) override;
    int64_t ReadHandle(void* buffer, size_t size, int64_t offset) override;
    void CloseHandle() override;

    std::string path_;
    intptr_t* handle_ = nullptr;
    uint32_t checksumErrors_ = 0;
};

}  // namespace keldrin
