#include "ui/controller/ImageDevice.h"

#include <QMimeDatabase>
#include <QString>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>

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

namespace {

bool LooksLikeText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char bytes[4096];
    in.read(bytes, sizeof bytes);
    const std::streamsize count = in.gcount();
    if (count <= 0) return false;
    std::streamsize printable = 0;
    bool varied = false;
    for (std::streamsize i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t') ++printable;
        varied = varied || bytes[i] != bytes[0];
    }
    return varied && printable * 10 >= count * 9;
}

}  // namespace

bool HoldsAnotherKindOfFile(const std::string& path) {
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    const uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    if (regular && !error && size == 0) return true;
    // A copy of a disk is a whole number of sectors, whatever its first bytes hold (a card whose
    // start a picture overwrote is still to be searched); documents and pictures almost never are.
    if (regular && !error && size % 512 == 0) return false;
    // Qt's MIME database (the system's shared-mime-info) knows documents, pictures, media and
    // archives by their first bytes. A disk image, whole or with its first sector destroyed, is
    // none of these: it reads as plain data or as a disk image.
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchContent);
    if (!type.isValid() || type.isDefault()) return false;
    for (const char* image :
         {"application/x-raw-disk-image", "application/x-cd-image", "application/x-iso9660-image"})
        if (type.inherits(QString::fromLatin1(image))) return false;
    const QString name = type.name();
    // Qt calls any run of bytes without control characters text; an erased card reads as 0xFF
    // throughout. Text here is mostly printable ASCII, and not one byte over and over.
    if (type.inherits(QStringLiteral("text/plain")) && !LooksLikeText(path)) return false;
    for (const char* family : {"text/", "image/", "audio/", "video/", "font/"})
        if (name.startsWith(QLatin1String(family))) return true;
    for (const char* other :
         {"text/plain", "application/pdf", "application/zip", "application/gzip", "application/x-tar",
          "application/vnd.rar", "application/x-7z-compressed", "application/x-bzip2", "application/x-xz",
          "application/x-zstd", "application/x-ole-storage", "application/x-executable",
          "application/x-sharedlib", "application/x-sqlite3", "application/json", "application/xml"})
        if (type.inherits(QString::fromLatin1(other))) return true;
    return false;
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
    if (HoldsAnotherKindOfFile(path)) {
        out.refusal = msg::kNotADiskImage;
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
