// Arbitrary file contents through container detection: the bytes in memory and the same bytes as a
// file, which must be told alike. Detection may not crash or read outside what it was given. The
// containers' libraries are not fuzzed here: they are Debian's, not instrumented.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/devices/ContainerFormat.h"

namespace {

using namespace keldrin;

// The scratch file, removed when the run ends.
struct ScratchFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("keldrin-container-fuzz-" + std::to_string(getpid())))
            .string();
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const std::string& Path() {
    static const ScratchFile scratch;
    return scratch.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copies of exactly the probed lengths, so that a read past either end is caught.
    const size_t headSize = size < kContainerProbeBytes ? size : kContainerProbeBytes;
    const std::vector<uint8_t> head(data, data + headSize);
    const std::vector<uint8_t> tail(data + size - headSize, data + size);
    const ContainerFormat inMemory =
        DetectContainerFormat(head.data(), head.size(), tail.data(), tail.size());

    {
        std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (DetectContainerFormat(Path()) != inMemory) std::abort();
    (void)ContainerKind(inMemory);
    return 0;
}
