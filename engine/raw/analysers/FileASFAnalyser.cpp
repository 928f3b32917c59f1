#include "engine/raw/analysers/FileASFAnalyser.h"

#include <span>

#include "engine/raw/analysers/RawWalk.h"

namespace keldrin {

using namespace rawwalk;

namespace {

constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kDataObject[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kSimpleIndexObject[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                            0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};

constexpr uint8_t kFilePropertiesObject[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                               0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr int64_t kHeaderFixed = 30;          // GUID, size, object count, two reserved bytes
constexpr uint32_t kBroadcastFlag = 1;        // the file size field is not valid
constexpr int64_t kFilePropertiesBytes = 92;  // up to and with the flags

// The file size that the header's file properties object states; 0 when it has none (a
// broadcast stream, or no such object among the header's own).
int64_t StatedFileSize(CRawByteReader& reader, int64_t header) {
    for (int64_t pos = kHeaderFixed; pos + 24 <= header;) {
        uint8_t bytes[kFilePropertiesBytes];
        if (!reader.ReadBytes(pos, bytes, 24)) return 0;
        const LeReader head(std::span<const uint8_t>(bytes, 24));
        const uint64_t length = head.U64(16);
        if (length < 24 || length > static_cast<uint64_t>(header - pos)) return 0;
        if (SameBytes(head, 0, kFilePropertiesObject)) {
            if (length < kFilePropertiesBytes || !reader.ReadBytes(pos, bytes, sizeof bytes)) return 0;
            const LeReader object(bytes);
            if (object.U32(88) & kBroadcastFlag) return 0;
            const uint64_t size = object.U64(40);
            return size > (uint64_t{1} << 62) ? 0 : static_cast<int64_t>(size);
        }
        pos += static_cast<int64_t>(length);
    }
    return 0;
}

// The length of the object at pos when it carries guid; 0 otherwise. An object holds at least
// its GUID and its size.
int64_t ObjectLength(CRawByteReader& reader, int64_t pos, std::span<const uint8_t, 16> guid) {
    uint8_t bytes[24];
    if (!reader.ReadBytes(pos, bytes, sizeof(bytes))) return 0;
    const LeReader head(bytes);
    if (!SameBytes(head, 0, guid)) return 0;
    const uint64_t length = head.U64(16);
    return length < 24 || length > (uint64_t{1} << 62) ? 0 : static_cast<int64_t>(length);
}

}  // namespace

int FileASFAnalyser::CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) {
    const LeReader s = SectorBytes(sector);
    if (!SameBytes(s, 0, kHeaderObject)) return 0;
    candidate.type = 6;
    candidate.size = 0;
    return 1;
}

int FileASFAnalyser::FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) {
    CRawByteReader reader(device, candidate.startSector);
    const int64_t max = MaxFileSize();
    const int64_t header = ObjectLength(reader, 0, kHeaderObject);
    if (header == 0 || header > max) return 0;
    const int64_t data = ObjectLength(reader, header, kDataObject);
    if (data == 0 || data > max - header) return 0;
    int64_t size = header + data;
    // The header states the whole file's length, index objects of every kind with it; a length
    // short of the header and data objects is damage.
    const int64_t stated = StatedFileSize(reader, header);
    if (stated >= size && stated <= max) {
        candidate.size = stated;
        return 1;
    }
    // Whether an index follows is unknown while its place cannot be read.
    uint8_t probe[24];
    if (size + 24 <= max && !reader.ReadBytes(size, probe, sizeof(probe))) return 0;
    const int64_t index = ObjectLength(reader, size, kSimpleIndexObject);
    if (index != 0 && index <= max - size) size += index;
    candidate.size = size;
    return 1;
}

bool FileASFAnalyser::GetLeadingBytes(std::vector<uint16_t>& values) const {
    values.push_back(0x30 | (0x26 << 8));
    return true;
}

}  // namespace keldrin
