#include "ui/controller/ImageDevice.h"

#include <cctype>

#include "engine/devices/ContainerFormat.h"
#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/ImageFileDeviceWithDecompress.h"
#include "ui/controller/Messages.h"

namespace keldrin::ui {

bool IsKdiPath(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".kdi";
}

OpenedImage OpenImageDevice(const std::string& path) {
    OpenedImage out;
    if (IsKdiPath(path)) {
        auto image = std::make_unique<CImageFileDeviceWithDecompress>(path);
        if (!image->IsImageComplete()) {
            out.refusal = QT_TRANSLATE_NOOP("Keldrin", "This is an invalid image file, please check it!");
            return out;
        }
        if (image->GetTotalSectors() <= 0) {
            out.refusal = QT_TRANSLATE_NOOP("Keldrin", "This image has been destroyed. ");
            return out;
        }
        out.device = std::move(image);
        return out;
    }
    if (const ContainerFormat format = DetectContainerFormat(path); format != ContainerFormat::kNone) {
        std::string why;
        out.device = OpenContainerDevice(path, format, why);
        if (!out.device) out.refusal = msg::kImageNotReadable;
        return out;
    }
    auto raw = std::make_unique<CImageFileDevice>(path);
    if (!raw->Open() || raw->GetTotalSectors() <= 0) {
        out.refusal = msg::kImageNotReadable;
        return out;
    }
    out.device = std::move(raw);
    return out;
}

}  // namespace keldrin::ui
