#include "engine/devices/ContainerFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/devices/EwfDevice.h"
#include "engine/devices/QcowDevice.h"
#include "engine/devices/VhdDevice.h"
#include "engine/devices/VmdkDevice.h"

namespace keldrin {
namespace {

constexpr char kEwfSignature[] = "EVF\x09\x0d\x0a\xff\x00";
constexpr char kEwf2Signature[] = "EVF2\x0d\x0a\x81\x00";
constexpr char kLogicalSignature[] = "LVF\x09\x0d\x0a\xff\x00";
constexpr char kLogical2Signature[] = "LEF2\x0d\x0a\x81\x00";
constexpr char kVhdCookie[] = "conectix";
constexpr char kVhdxSignature[] = "vhdxfile";
constexpr char kVmdkSparse[] = "KDMV";
constexpr char kVmdkEsxSparse[] = "COWD";
constexpr char kVmdkDescriptor[] = "# Disk DescriptorFile";
constexpr char kQcowSignature[] = "QFI\xfb";

template <size_t N>
bool StartsWith(const uint8_t* data, size_t size, const char (&signature)[N]) {
    constexpr size_t length = N - 1;  // without the closing zero of the literal
    return size >= length && std::memcmp(data, signature, length) == 0;
}

// Reads size bytes at offset; fewer when the file is shorter.
size_t ReadAt(int fd, uint8_t* buffer, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace

ContainerFormat DetectContainerFormat(const uint8_t* head, size_t headSize, const uint8_t* tail,
                                      size_t tailSize) {
    if (head == nullptr) headSize = 0;
    if (tail == nullptr) tailSize = 0;
    if (StartsWith(head, headSize, kEwfSignature) || StartsWith(head, headSize, kEwf2Signature))
        return ContainerFormat::kEwf;
    if (StartsWith(head, headSize, kLogicalSignature) || StartsWith(head, headSize, kLogical2Signature))
        return ContainerFormat::kEwfLogical;
    if (StartsWith(head, headSize, kVhdxSignature)) return ContainerFormat::kVhdx;
    if (StartsWith(head, headSize, kQcowSignature)) return ContainerFormat::kQcow;
    if (StartsWith(head, headSize, kVmdkSparse) || StartsWith(head, headSize, kVmdkEsxSparse) ||
        StartsWith(head, headSize, kVmdkDescriptor))
        return ContainerFormat::kVmdk;
    // The footer is the last 512 bytes; disks of the oldest Virtual PC end in a 511-byte one. A
    // dynamic disk also copies it to the start.
    if (tailSize >= 512 && StartsWith(tail + tailSize - 512, 512, kVhdCookie)) return ContainerFormat::kVhd;
    if (tailSize >= 511 && StartsWith(tail + tailSize - 511, 511, kVhdCookie)) return ContainerFormat::kVhd;
    if (StartsWith(head, headSize, kVhdCookie)) return ContainerFormat::kVhd;
    return ContainerFormat::kNone;
}

ContainerFormat DetectContainerFormat(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ContainerFormat::kNone;
    struct stat st {};
    ContainerFormat format = ContainerFormat::kNone;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::vector<uint8_t> head(kContainerProbeBytes);
        std::vector<uint8_t> tail(kContainerProbeBytes);
        const size_t headSize = ReadAt(fd, head.data(), head.size(), 0);
        const off_t size = st.st_size;
        const off_t tailStart =
            size > static_cast<off_t>(tail.size()) ? size - static_cast<off_t>(tail.size()) : 0;
        const size_t tailSize = ReadAt(fd, tail.data(), static_cast<size_t>(size - tailStart), tailStart);
        format = DetectContainerFormat(head.data(), headSize, tail.data(), tailSize);
    }
    ::close(fd);
    return format;
}

const char* ContainerKind(ContainerFormat format) {
    switch (format) {
        case ContainerFormat::kEwf:
            return "E01 image";
        case ContainerFormat::kEwfLogical:
            return "L01 logical evidence file";
        case ContainerFormat::kVhd:
            return "VHD image";
        case ContainerFormat::kVhdx:
            return "VHDX image";
        case ContainerFormat::kVmdk:
            return "VMDK image";
        case ContainerFormat::kQcow:
            return "QCOW image";
        case ContainerFormat::kNone:
            break;
    }
    return "image file";
}

std::unique_ptr<IStorageDevice> OpenContainerDevice(const std::string& path, ContainerFormat format,
                                                    std::string& error) {
    std::unique_ptr<CContainerDevice> device;
    switch (format) {
        case ContainerFormat::kEwf:
            device = std::make_unique<CEwfDevice>(path);
            break;
        case ContainerFormat::kVhd:
        case ContainerFormat::kVhdx:
            device = std::make_unique<CVhdDevice>(path);
            break;
        case ContainerFormat::kVmdk:
            device = std::make_unique<CVmdkDevice>(path);
            break;
        case ContainerFormat::kQcow:
            device = std::make_unique<CQcowDevice>(path);
            break;
        case ContainerFormat::kEwfLogical:
            error = "an L01 logical evidence file holds copied files, not a disk: it has no sectors to read";
            return nullptr;
        case ContainerFormat::kNone:
            error = "not a container image";
            return nullptr;
    }
    if (!device->IsOpen()) {
        error = device->OpenError();
        return nullptr;
    }
    // A cut-off container opens from its header alone; the first and last sectors are where a
    // truncated file shows, and a clear refusal here beats "no file system" later.
    std::vector<uint8_t> sector(kSectorSize);
    const int64_t last = device->GetTotalSectors() - 1;
    if (!device->ReadSectors(sector.data(), 0, 1) || !device->ReadSectors(sector.data(), last, 1)) {
        error = std::string(ContainerKind(format)) +
                " is damaged or truncated: its first or last sector cannot be read";
        return nullptr;
    }
    return device;
}

}  // namespace keldrin
