#include "engine/model/MyFileProperties.h"

#include <cstring>

#include "engine/model/Utf8Cut.h"

namespace keldrin {

void MyFileRecord::SetName(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    nameLength = static_cast<uint32_t>(Utf8PrefixLength(text, kNameCapacity - 1));
    std::memmove(name, text.data(), nameLength);
    std::memset(name + nameLength, 0, kNameCapacity - nameLength);
}

void CMyFileProperties::SetRecord(const MyFileRecord& record) {
    record_ = record;
    // The length must agree with the zero-terminated name, whatever the caller put there.
    record_.SetName(std::string_view(record.name, strnlen(record.name, MyFileRecord::kNameCapacity)));
}

uint32_t CMyFileProperties::SetMark(uint32_t value) {
    const uint32_t previous = record_.mark;
    record_.mark = value;
    return previous;
}

void CMyFileProperties::Save(std::vector<uint8_t>& bytes) const {
    StateAppender out(bytes);
    out.U16(static_cast<uint16_t>(record_.nameLength));
    out.Bytes(record_.name, record_.nameLength);
    out.U64(record_.size);
    out.U16(record_.attributes);
    out.U64(record_.creationTime);
    out.U64(record_.modificationTime);
    out.U64(record_.accessTime);
    out.U16(record_.state);
    out.U8(record_.checkState);
    out.U32(record_.typeCode);
}

std::unique_ptr<CMyFileProperties> CMyFileProperties::Load(StateSource& in) {
    MyFileRecord record;
    const uint16_t length = in.U16();
    if (length >= MyFileRecord::kNameCapacity) {
        in.Fail();
        return nullptr;
    }
    record.SetName(in.String(length));
    record.size = in.U64();
    record.attributes = in.U16();
    record.creationTime = in.U64();
    record.modificationTime = in.U64();
    record.accessTime = in.U64();
    record.state = in.U16();
    record.checkState = in.U8();
    record.typeCode = in.U32();
    if (!in.Ok()) return nullptr;
    return std::make_unique<CMyFileProperties>(record);
}

}  // namespace keldrin
