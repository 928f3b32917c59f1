#include "engine/ntfs/Attribute.h"

#include "engine/bytes/LeReader.h"
#include "engine/ntfs/NtfsLayout.h"
#include "platform/Utf16.h"

namespace keldrin::ntfs {

std::string Attribute::Name() const {
    const LeReader r(bytes_);
    const size_t count = NameLength();
    const auto units = r.Sub(r.U16(attribute_header::kNameOffset), 2 * count);
    if (count == 0 || units.empty()) return {};
    std::string name;
    platform::Utf16LeToUtf8UntilZero(units.data(), count, name);
    return name;
}

bool ReadStandardInformation(const Attribute& attribute, StandardInformation& out) {
    if (attribute.Type() != kAttrStandardInformation) return false;
    const LeReader r(attribute.Value());
    if (!r.Has(0, standard_information::kFileAttributes + 4)) return false;
    out.creationTime = r.U64(standard_information::kCreationTime);
    out.modificationTime = r.U64(standard_information::kModificationTime);
    out.accessTime = r.U64(standard_information::kAccessTime);
    out.fileAttributes = r.U32(standard_information::kFileAttributes);
    return true;
}

bool ReadFileName(const Attribute& attribute, FileName& out) {
    if (attribute.Type() != kAttrFileName) return false;
    return ReadFileNameValue(attribute.Value(), out);
}

bool ViewFileNameValue(std::span<const uint8_t> value, FileNameView& out) {
    const LeReader r(value);
    if (!r.Has(0, file_name::kHeaderSize)) return false;
    const size_t length = r.U8(file_name::kNameLength);
    const auto units = r.Sub(file_name::kName, 2 * length);
    if (length != 0 && units.empty()) return false;
    out.parentReference = r.U64(file_name::kParentReference);
    out.parent = RecordNumberOf(out.parentReference);
    out.creationTime = r.U64(file_name::kCreationTime);
    out.modificationTime = r.U64(file_name::kModificationTime);
    out.accessTime = r.U64(file_name::kAccessTime);
    out.allocatedSize = r.I64(file_name::kAllocatedSize);
    out.dataSize = r.I64(file_name::kDataSize);
    out.flags = r.U32(file_name::kFlags);
    out.nameSpace = r.U8(file_name::kNameSpace);
    out.units = units;
    return true;
}

bool ReadFileNameValue(std::span<const uint8_t> value, FileName& out) {
    FileNameView view;
    if (!ViewFileNameValue(value, view)) return false;
    out.parentReference = view.parentReference;
    out.parentRecord = view.parent;
    out.creationTime = view.creationTime;
    out.modificationTime = view.modificationTime;
    out.accessTime = view.accessTime;
    out.allocatedSize = view.allocatedSize;
    out.dataSize = view.dataSize;
    out.flags = view.flags;
    out.nameLength = static_cast<uint8_t>(view.units.size() / 2);
    out.nameSpace =
        view.nameSpace > kNameWin32AndDos ? kNameOther : static_cast<FileNameSpace>(view.nameSpace);
    out.name.clear();
    if (!view.units.empty())
        platform::Utf16LeToUtf8UntilZero(view.units.data(), view.units.size() / 2, out.name);
    return true;
}

}  // namespace keldrin::ntfs
