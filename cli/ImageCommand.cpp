// keldrin-cli image create|info|check: compressed, sliced disk images of a source, and what an
// image holds.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/Commands.h"
#include "cli/Format.h"
#include "cli/ProgressLine.h"
#include "cli/Source.h"
#include "engine/compress/BlockCodec.h"
#include "engine/devices/CompressController.h"
#include "engine/devices/ImageCompanion.h"
#include "engine/devices/ImageFileDeviceWithDecompress.h"
#include "engine/devices/SliceFileName.h"

namespace keldrin::cli {
namespace {

struct CreateOptions {
    std::string source;
    std::string out;
    std::string compress = "zlib";
    int level = 1;
    std::string sliceSize = "4G";
    int64_t first = -1;
    int64_t last = -1;
};

struct ImageOptions {
    std::string image;
};

// "640M", "1G", "2G", "4G" as the wizard offers them ("4G" is the largest slice, 8388600 sectors),
// or any number of bytes with K, M or G (powers of 1024) from 1M up. -1 when not a size.
int64_t SliceSectors(const std::string& text) {
    if (text == "4G" || text == "4g") return image::kMaxSliceSectors;
    size_t used = 0;
    long long number = 0;
    try {
        number = std::stoll(text, &used);
    } catch (...) {
        return -1;
    }
    int64_t unit = 1;
    const std::string rest = text.substr(used);
    if (rest == "K" || rest == "k")
        unit = int64_t{1} << 10;
    else if (rest == "M" || rest == "m")
        unit = int64_t{1} << 20;
    else if (rest == "G" || rest == "g")
        unit = int64_t{1} << 30;
    else if (!rest.empty())
        return -1;
    if (number <= 0 || number > (int64_t{8} << 30) / unit) return -1;
    const int64_t bytes = number * unit;
    if (bytes < (int64_t{1} << 20)) return -1;
    return std::min<int64_t>(bytes / kSectorSize, image::kMaxSliceSectors);
}

std::string Clock(double seconds) {
    const long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// The progress of a run on stderr (when it is a terminal): blocks, elapsed and remaining time, speed
// of the source read. Ctrl+C cancels; the image keeps what was written.
class ImagingProgress final : public ICompressCallBack {
  public:
    ImagingProgress() : terminal_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}
    ~ImagingProgress() override {
        if (drawn_) std::fputs("\n", stderr);
    }

    bool IsCancelled() override { return InterruptGuard::Interrupted(); }
    void SetRange(int64_t, int64_t, int64_t blocks) override { blocks_ = blocks; }
    void SetPosition(int64_t block) override {
        done_ = block;
        Draw(false);
    }
    void SliceOpened(int slice, const std::string& path) override {
        if (slice > 0 && terminal_) {
            std::fprintf(stderr, "\rslice %d: %s\033[K\n", slice, path.c_str());
            drawn_ = false;
        }
    }
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

  private:
    void Draw(bool force) {
        if (!terminal_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - lastDraw_ < std::chrono::milliseconds(250) && done_ < blocks_) return;
        lastDraw_ = now;
        const double elapsed = Seconds();
        const double mb = static_cast<double>(done_) * kBlockBytes / 1e6;
        const double speed = elapsed > 0 ? mb / elapsed : 0;
        const std::string remaining =
            done_ > 0 && elapsed > 2
                ? Clock(elapsed * static_cast<double>(blocks_ - done_) / static_cast<double>(done_))
                : "--:--:--";
        const int percent = blocks_ > 0 ? static_cast<int>(done_ * 100 / blocks_) : 100;
        char text[160];
        std::snprintf(text, sizeof text, "%s elapsed, %s left, %.1f MB/s", Clock(elapsed).c_str(),
                      remaining.c_str(), speed);
        DrawProgressLine(text, percent);
        drawn_ = true;
    }

    InterruptGuard interrupt_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_{};
    int64_t blocks_ = 0;
    int64_t done_ = 0;
    bool drawn_ = false;
};

int RunCreate(const CreateOptions& options) {
    uint32_t type = 0;
    if (options.compress == "none")
        type = 0;
    else if (options.compress == "zlib")
        type = 2;
    else if (options.compress == "bzip2")
        type = 1;
    else if (options.compress == "lzma")
        type = 3;
    const int64_t sliceSectors = SliceSectors(options.sliceSize);
    if (sliceSectors < 0) {
        std::cerr << "keldrin-cli: --slice-size " << options.sliceSize
                  << ": give 640M, 1G, 2G, 4G or a size from 1M up (K, M, G)\n";
        return kExitUsage;
    }
    if ((options.first < 0) != (options.last < 0) || options.last < options.first) {
        std::cerr << "keldrin-cli: --first and --last go together, and --last is not before --first\n";
        return kExitUsage;
    }
    const std::string path = ImagePathFor(options.out);
    if (path.empty()) {
        std::cerr << "keldrin-cli: " << options.out << ": not a name for an image file\n";
        return kExitUsage;
    }
    std::string error;
    OpenedSource source = OpenSource(options.source, error);
    if (!source.device) {
        std::cerr << "keldrin-cli: " << error << "\n";
        return kExitUnreadable;
    }
    // An image of an image names the first one's source.
    std::string sourceName = options.source;
    uint32_t diskNumber = image::kPartitionDiskNumber;
    if (const auto* kdi = dynamic_cast<CImageFileDeviceWithDecompress*>(source.device.get())) {
        sourceName = kdi->GetSourceName();
        diskNumber = kdi->GetSourceDiskNumber();
    }
    CCompressController controller;
    const int64_t count = options.first < 0 ? -1 : options.last - options.first + 1;
    controller.SetSource(source.device.get(), sourceName, options.first, count, diskNumber);
    controller.SetCompression(type, options.level, sliceSectors);
    controller.SetImagePath(path);
    ImagingResult result;
    double seconds = 0;
    {
        ImagingProgress progress;
        result = controller.RunImaging(&progress);
        seconds = progress.Seconds();
    }
    const int64_t blocks = controller.GetNextBlock();
    if (result == ImagingResult::kFailed || result == ImagingResult::kTooManySlices) {
        if (blocks == 0) {
            std::cerr << "keldrin-cli: " << controller.Message() << "\n";
            return result == ImagingResult::kTooManySlices ? kExitUsage : kExitUnreadable;
        }
    }
    const uint64_t read = static_cast<uint64_t>(blocks) * kBlockBytes;
    std::fprintf(stderr, "%s: %s of source in %s (%.1f MB/s), %s written in %u slice%s\n",
                 controller.GetDescriptionPath().c_str(), FormatSize(read).c_str(), Clock(seconds).c_str(),
                 seconds > 0 ? static_cast<double>(read) / 1e6 / seconds : 0.0,
                 FormatSize(controller.GetTotalBytes()).c_str(), controller.GetSliceCount(),
                 controller.GetSliceCount() == 1 ? "" : "s");
    if (controller.GetUnreadableSectors() > 0) {
        std::cerr
            << "keldrin-cli: " << controller.GetUnreadableSectors()
            << " source sectors could not be read and are zeros in the image; their ranges are listed in "
            << (controller.GetBadSectorsPath().empty() ? std::string("(the list could not be written)")
                                                       : controller.GetBadSectorsPath())
            << "\n";
    }
    switch (result) {
        case ImagingResult::kDone:
            return controller.GetUnreadableSectors() > 0 ? kExitPartly : kExitOk;
        case ImagingResult::kCancelled:
        case ImagingResult::kDestinationFull:
        case ImagingResult::kTooManySlices:
        case ImagingResult::kFailed:
            std::cerr << "keldrin-cli: " << controller.Message() << " (" << blocks * kSectorsPerBlock
                      << " sectors)\n";
            return kExitImageIncomplete;
    }
    return kExitOk;
}

const char* SliceStatusText(SliceStatus status) {
    switch (status) {
        case SliceStatus::kValid:
            return "present";
        case SliceStatus::kMissing:
            return "MISSING";
        case SliceStatus::kRelative:
            return "NOT AN ABSOLUTE PATH";
    }
    return "";
}

// The header and slices; false when the file is no image.
bool PrintImage(const std::string& path, const ImageInspection& inspection) {
    if (!inspection.header) {
        std::cerr << "keldrin-cli: " << path << ": " << ImageCheckText(inspection.check) << "\n";
        return false;
    }
    const ImageHeader& h = *inspection.header;
    const uint64_t sectors = uint64_t{h.blockCount} * kSectorsPerBlock;
    std::cout << "image:       " << path << "\n"
              << "source:      " << h.sourceName << "\n"
              << "disk number: " << h.sourceDiskNumber
              << (h.sourceDiskNumber == image::kPartitionDiskNumber ? " (a partition, volume or range)" : "")
              << "\n"
              << "compression: " << CompressionTypeName(h.compressionType) << "\n"
              << "blocks:      " << h.blockCount << "\n"
              << "sectors:     " << sectors << "\n"
              << "size:        " << sectors * kSectorSize << " bytes (" << FormatSize(sectors * kSectorSize)
              << ")\n"
              << "slices:      " << h.sliceCount << "\n";
    for (size_t i = 0; i < inspection.slices.size(); ++i) {
        const SliceState& s = inspection.slices[i];
        std::printf("  %-3zu %10u blocks  %-8s %s\n", i, i < image::kMaxSlices ? h.sliceBlocks[i] : 0u,
                    SliceStatusText(s.status), s.path.empty() ? "(not listed)" : s.path.c_str());
    }
    std::fflush(stdout);
    std::cout << "complete:    " << (inspection.check == ImageCheck::kComplete ? "yes" : "no, ")
              << (inspection.check == ImageCheck::kComplete ? "" : ImageCheckText(inspection.check)) << "\n";
    const std::string bad = BadSectorsFileName(path);
    if (::access(bad.c_str(), R_OK) == 0)
        std::cout << "unreadable:  source sectors listed in " << bad << "\n";
    return true;
}

int RunInfo(const ImageOptions& options) {
    const ImageInspection inspection = InspectImage(options.image);
    if (!PrintImage(options.image, inspection)) return kExitUnreadable;
    return inspection.check == ImageCheck::kComplete ? kExitOk : kExitPartly;
}

int RunCheck(const ImageOptions& options) {
    const ImageInspection inspection = InspectImage(options.image);
    if (!PrintImage(options.image, inspection)) return kExitUnreadable;
    CImageFileDeviceWithDecompress device(options.image);
    const ImageHeader& h = *inspection.header;
    BlockCheck counts;
    std::vector<uint64_t> damaged;
    for (uint64_t block = 0; block < h.blockCount; ++block) {
        const BlockState state = device.ExamineBlock(block);
        counts.Add(state);
        if (state == BlockState::kUnreadable || state == BlockState::kDamaged) damaged.push_back(block);
    }
    std::cout << "blocks:      " << counts.compressed << " compressed, " << counts.raw << " stored raw, "
              << counts.damaged << " damaged, " << counts.unreadable << " unreadable\n";
    if (!h.Consistent()) std::cout << "header:      the slices hold fewer blocks than the header counts\n";
    for (size_t i = 0; i < damaged.size() && i < 20; ++i)
        std::cout << "  block " << damaged[i] << " (sectors " << damaged[i] * kSectorsPerBlock << " to "
                  << damaged[i] * kSectorsPerBlock + kSectorsPerBlock - 1 << ")\n";
    if (damaged.size() > 20) std::cout << "  ... and " << damaged.size() - 20 << " more\n";
    const bool good = inspection.check == ImageCheck::kComplete && damaged.empty() && h.Consistent();
    std::cout << "check:       " << (good ? "ok" : "PROBLEMS FOUND") << "\n";
    return good ? kExitOk : kExitPartly;
}

}  // namespace

Command AddImageCommand(CLI::App& app) {
    CLI::App* image = app.add_subcommand("image", "Make a compressed, sliced disk image, or look at one");
    image->require_subcommand(1);

    auto create = std::make_shared<CreateOptions>();
    CLI::App* c =
        image->add_subcommand("create", "Image a disk, partition, image file or a sector range of one");
    c->add_option("SOURCE", create->source,
                  "Disk image file (raw, .kdi, E01, VHD/VHDX, VMDK or QCOW2) or block device")
        ->required();
    c->add_option("OUT", create->out,
                  "The image (.kdi is appended when missing; a folder gets Keldrin_DiskImageFile.kdi)")
        ->required();
    c->add_option("--compress", create->compress, "none, zlib (the default), bzip2 or lzma")
        ->check(CLI::IsMember({"none", "zlib", "bzip2", "lzma"}));
    c->add_option("--level", create->level, "Compression level, 1 (fastest, the default) to 9")
        ->check(CLI::Range(1, 9));
    c->add_option("--slice-size", create->sliceSize,
                  "Largest slice file: 640M, 1G, 2G, 4G (the default) or any size from 1M");
    c->add_option("--first", create->first, "First sector of the range to image")
        ->check(CLI::NonNegativeNumber);
    c->add_option("--last", create->last, "Last sector of the range to image (inclusive)")
        ->check(CLI::NonNegativeNumber);

    auto info = std::make_shared<ImageOptions>();
    CLI::App* i =
        image->add_subcommand("info", "Show an image's header, slices and whether every slice is there");
    i->add_option("IMAGE", info->image, "The image's .kdi file")->required();

    auto check = std::make_shared<ImageOptions>();
    CLI::App* k = image->add_subcommand("check", "Read every block of an image and report the damaged ones");
    k->add_option("IMAGE", check->image, "The image's .kdi file")->required();

    return {image, [=] {
                if (c->parsed()) return RunCreate(*create);
                if (i->parsed()) return RunInfo(*info);
                return RunCheck(*check);
            }};
}

}  // namespace keldrin::cli
