#include "cli/DfxmlReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <pugixml.hpp>
#include <sstream>

#include "cli/TimeText.h"
#include "cli/TreeListing.h"
#include "engine/model/DataRunList.h"
#include "engine/model/FileProperties.h"

namespace keldrin::cli {
namespace {

constexpr uint64_t kSectorBytes = 512;

void AddTime(pugi::xml_node parent, const char* element, const IFileProperties& p, uint32_t bit,
             uint64_t value) {
    if (!(p.GetTypeCode() & bit) || value == 0) return;
    parent.append_child(element).text().set(FileTimeToIso(value).c_str());
}

// Where the file's bytes lie in the source, in bytes; sparse pieces are zeros from nowhere.
void AddByteRuns(pugi::xml_node parent, const CFileNode& node, const IFileProperties& p) {
    std::unique_ptr<IDataRunList> runs = p.GetDataRunList();
    if (!runs || runs->IsResident()) return;
    const VolumeLocation volume = node.GetVolumeLocation();
    if (volume.sectorsPerCluster == 0) return;
    const uint64_t clusterBytes = uint64_t{volume.sectorsPerCluster} * kSectorBytes;
    uint64_t fileOffset = 0;
    const uint64_t size = p.GetFileSize();
    pugi::xml_node list = parent.append_child("byte_runs");
    for (const Extent& e : runs->GetExtents()) {
        if (fileOffset >= size) break;
        const uint64_t length = std::min<uint64_t>(e.length * clusterBytes, size - fileOffset);
        pugi::xml_node run = list.append_child("byte_run");
        run.append_attribute("file_offset").set_value(static_cast<unsigned long long>(fileOffset));
        if (e.IsSparse()) {
            run.append_attribute("fill").set_value(0);
        } else {
            const uint64_t image =
                static_cast<uint64_t>(std::max<int64_t>(volume.firstSector, 0)) * kSectorBytes +
                e.start * clusterBytes;
            run.append_attribute("img_offset").set_value(static_cast<unsigned long long>(image));
        }
        run.append_attribute("len").set_value(static_cast<unsigned long long>(length));
        fileOffset += length;
    }
}

}  // namespace

DfxmlReport::DfxmlReport(std::string path, std::string source, const CFileNode* root,
                         output::CChecksumList* sums)
    : path_(std::move(path)), source_(std::move(source)), root_(root), sums_(sums) {}

DfxmlReport::~DfxmlReport() {
    if (file_) std::fclose(file_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void DfxmlReport::Write(const std::string& text) {
    if (file_ && error_ == 0 && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        error_ = errno ? errno : EIO;
}

bool DfxmlReport::Begin() {
    std::string pattern = path_ + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    temporary_ = pattern;
    ::fchmod(fd, 0644);
    file_ = ::fdopen(fd, "w");
    if (!file_) {
        error_ = errno;
        ::close(fd);
        return false;
    }
    pugi::xml_document head;
    pugi::xml_node creator = head.append_child("creator");
    creator.append_attribute("version").set_value("1.0");
    creator.append_child("program").text().set("keldrin-cli");
    creator.append_child("version").text().set(KELDRIN_VERSION);
    pugi::xml_node source = head.append_child("source");
    source.append_child("image_filename").text().set(source_.c_str());
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<dfxml xmloutputversion=\"1.0\" "
            "xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\""
         << " xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
         << "  <metadata>\n    <dc:type>Recovery Report</dc:type>\n  </metadata>\n";
    head.print(text, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8, 0);
    Write(text.str());
    return error_ == 0;
}

void DfxmlReport::FileWritten(const CFileNode* node, int folder, const std::string& name,
                              const std::string& path) {
    const std::string hash = output::Sha256OfFile(folder, name);
    if (sums_) sums_->Add(hash, path);
    const IFileProperties* p = node ? node->GetProperties() : nullptr;
    if (!p || !file_) return;
    pugi::xml_document one;
    pugi::xml_node object = one.append_child("fileobject");
    // Names pass as they are (UTF-8); the listing's escapes keep control characters out of XML.
    object.append_child("filename").text().set(ListingPath(node, root_).c_str());
    object.append_child("filesize").text().set(static_cast<unsigned long long>(p->GetFileSize()));
    object.append_child("alloc").text().set((p->GetState() & (kStateDeleted | kStateLost)) ? 0 : 1);
    AddTime(object, "mtime", *p, kHasModificationTime, p->GetModificationTime());
    AddTime(object, "atime", *p, kHasAccessTime, p->GetAccessTime());
    // Ext2/3 keeps the inode's change time where the others keep the creation time.
    AddTime(object, p->GetPropertiesKind() == kPropertiesExt2 ? "ctime" : "crtime", *p, kHasCreationTime,
            p->GetCreationTime());
    AddByteRuns(object, *node, *p);
    if (!hash.empty()) {
        pugi::xml_node digest = object.append_child("hashdigest");
        digest.append_attribute("type").set_value("sha256");
        digest.text().set(hash.c_str());
    }
    std::ostringstream text;
    one.print(text, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8, 0);
    Write(text.str());
}

bool DfxmlReport::Finish() {
    if (!file_) return false;
    Write("</dfxml>\n");
    if (std::fflush(file_) != 0 && error_ == 0) error_ = errno;
    if (::fsync(::fileno(file_)) != 0 && error_ == 0) error_ = errno;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno;
    file_ = nullptr;
    if (error_ != 0) return false;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_ = errno;
        return false;
    }
    temporary_.clear();
    return true;
}

}  // namespace keldrin::cli
