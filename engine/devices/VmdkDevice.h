// A VMware disk (a sparse ".vmdk", or a text descriptor with its flat or sparse extent files),
// read through libvmdk.
#pragma once

#include <cstdint>
#include <string>

#include "engine/devices/ContainerDevice.h"

namespace keldrin {

class CVmdkDevice final : public CContainerDevice {
  public:
    // The extent files a descriptor names are looked for in the descriptor's folder.
    explicit CVmdkDevice(const std::string& path);
    ~CVmdkDevice() override;

  private:
    bool OpenHandle(int64_t& mediaBytes, std::string& why) override;
    int64_t ReadHandle(void* buffer, size_t size, int64_t offset) override;
    void CloseHandle() override;

    std::string path_;
    intptr_t* handle_ = nullptr;
};

}  // namespace keldrin
