// Arbitrary disk images through the image device: the header, the block index, the companion
// file and a slice's stored blocks. None may crash, hang, read outside a buffer or allocate far
// more than a block needs.
//
// The input is split into the description file, the companion file and one slice file: two
// little-endian 16-bit lengths, then the description's bytes, the companion's, and the rest is the
// slice. In the companion, each byte 0x01 stands for the slice file's absolute path, so that lines
// can name a slice that exists.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/devices/ImageCompanion.h"
#include "engine/devices/ImageFileDeviceWithDecompress.h"
#include "engine/devices/SliceFileName.h"

namespace {

using namespace keldrin;

const std::string& Folder() {
    static const std::string folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("keldrin-image-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Blocks read from the start, and a few more spread over the rest: a header may claim 2^32 blocks.
constexpr uint64_t kBlocksRead = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const size_t descriptionSize = std::min<size_t>(data[0] | data[1] << 8, size - 4);
    const size_t companionSize = std::min<size_t>(data[2] | data[3] << 8, size - 4 - descriptionSize);
    const uint8_t* description = data + 4;
    const uint8_t* companion = description + descriptionSize;
    const uint8_t* slice = companion + companionSize;
    const size_t sliceSize = size - 4 - descriptionSize - companionSize;

    const std::string image = Folder() + "/f.kdi";
    const std::string slicePath = SliceFileName(image, 0);
    WriteFile(image, description, descriptionSize);
    WriteFile(slicePath, slice, sliceSize);
    std::string lines;
    for (size_t i = 0; i < companionSize; ++i) {
        if (companion[i] == 0x01)
            lines += slicePath;
        else
            lines += static_cast<char>(companion[i]);
    }
    WriteFile(CompanionFileName(image), reinterpret_cast<const uint8_t*>(lines.data()), lines.size());

    const ImageInspection inspection = InspectImage(image);
    (void)SlicesBesideImage(image, inspection);
    CImageFileDeviceWithDecompress device(image);
    (void)device.IsImageComplete();
    const int64_t total = device.GetTotalSectors();
    const uint64_t blocks = static_cast<uint64_t>(total) / 256;
    std::vector<uint8_t> buffer(3 * 256 * 512);
    for (uint64_t b = 0; b < blocks && b < kBlocksRead; ++b) {
        (void)device.ExamineBlock(b);
        device.ReadSectors(buffer.data(), static_cast<int64_t>(b * 256 + 100), 300);
    }
    for (uint64_t b = kBlocksRead; b < blocks; b += std::max<uint64_t>(1, blocks / 4))
        device.ReadSectors(buffer.data(), static_cast<int64_t>(b * 256), 256);
    device.ReadSectors(buffer.data(), std::max<int64_t>(0, total - 10), 20);
    return 0;
}
