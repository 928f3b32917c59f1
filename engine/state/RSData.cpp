#include "engine/state/RSData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "engine/model/Utf8Cut.h"

namespace keldrin {
namespace {

bool ReadAt(int fd, void* data, size_t length, int64_t offset) {
    auto* p = static_cast<uint8_t*>(data);
    while (length > 0) {
        const ssize_t n = pread(fd, p, length, offset);
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteAt(int fd, const void* data, size_t length, int64_t offset) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const ssize_t n = pwrite(fd, p, length, offset);
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

std::array<uint8_t, kSectionHeaderSize> EncodeSectionHeader(const StateGuid& guid, uint32_t length) {
    std::array<uint8_t, kSectionHeaderSize> bytes{};
    std::copy(kStateMagic.bytes.begin(), kStateMagic.bytes.end(), bytes.begin());
    std::copy(guid.bytes.begin(), guid.bytes.end(), bytes.begin() + 16);
    for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<uint8_t>(length >> (8 * i));
    return bytes;
}

}  // namespace

std::array<uint8_t, kStateHeaderSize> StateFileHeader::Encode() const {
    std::array<uint8_t, kStateHeaderSize> bytes{};
    std::copy(magic.bytes.begin(), magic.bytes.end(), bytes.begin());
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<uint8_t>(step >> (8 * i));
        bytes[20 + i] = static_cast<uint8_t>(descriptionLength >> (8 * i));
    }
    std::copy(description.begin(), description.end(), bytes.begin() + 24);
    return bytes;
}

StateFileHeader StateFileHeader::Decode(const uint8_t* bytes) {
    StateFileHeader h;
    std::copy_n(bytes, 16, h.magic.bytes.begin());
    h.step = 0;
    h.descriptionLength = 0;
    for (int i = 0; i < 4; ++i) {
        h.step |= uint32_t{bytes[16 + i]} << (8 * i);
        h.descriptionLength |= uint32_t{bytes[20 + i]} << (8 * i);
    }
    std::copy_n(bytes + 24, kMaxDescription, h.description.begin());
    return h;
}

// ---- CRSData ----

CRSData::CRSData(Direction direction) : IRSData(direction) {}

CRSData::~CRSData() {
    if (fd_ >= 0) ::close(fd_);
}

bool CRSData::Open(const std::string& path, bool truncate) {
    Close();
    ClearError();
    ResetSource();
    if (GetDirection() == kWriter) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
    } else {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) return false;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    end_ = st.st_size;
    return true;
}

bool CRSData::Close() {
    bool ok = true;
    if (fd_ >= 0) {
        if (GetDirection() == kWriter) {
            if (SectionOpen()) ok = EndSection();
            ok = fdatasync(fd_) == 0 && ok;
        }
        ok = ::close(fd_) == 0 && ok;
    }
    fd_ = -1;
    sectionOffset_ = -1;
    buffer_.clear();
    ResetSection();
    return ok && GetErrorCode() == kRSOk;
}

bool CRSData::Ready(Direction needed) {
    if (GetErrorCode() != kRSOk) return false;
    if (GetDirection() != needed) return SetError(kRSWrongDirection);
    if (fd_ < 0) return SetError(needed == kWriter ? kRSWriteFailed : kRSReadFailed);
    return true;
}

bool CRSData::IsValid() {
    uint8_t bytes[kStateHeaderSize];
    if (fd_ < 0 || !ReadAt(fd_, bytes, sizeof bytes, 0)) return false;
    const StateFileHeader h = StateFileHeader::Decode(bytes);
    return h.magic == kStateMagic && h.step >= 1 && h.step <= 4;
}

bool CRSData::WriteHeader(const StateFileHeader& header) {
    if (!Ready(kWriter)) return false;
    const auto bytes = header.Encode();
    if (!WriteAt(fd_, bytes.data(), bytes.size(), 0)) return SetError(kRSWriteFailed);
    end_ = std::max<int64_t>(end_, kStateHeaderSize);
    return true;
}

bool CRSData::ReadHeader(StateFileHeader& header) {
    if (GetErrorCode() != kRSOk) return false;
    if (fd_ < 0) return SetError(kRSReadFailed);
    uint8_t bytes[kStateHeaderSize];
    if (!ReadAt(fd_, bytes, sizeof bytes, 0)) return SetError(kRSReadFailed);
    header = StateFileHeader::Decode(bytes);
    return true;
}

int CRSData::GetLastStep() {
    if (!Ready(kReader)) return 0;
    uint8_t bytes[kStateHeaderSize];
    if (!ReadAt(fd_, bytes, sizeof bytes, 0)) return 0;
    const StateFileHeader h = StateFileHeader::Decode(bytes);
    if (h.step >= 5) {
        SetError(kRSBadHeader);
        return -1;
    }
    return static_cast<int>(h.step);
}

bool CRSData::SetLastStep(uint32_t step) {
    if (!Ready(kWriter)) return false;
    uint8_t bytes[kStateHeaderSize];
    StateFileHeader h;
    if (ReadAt(fd_, bytes, sizeof bytes, 0)) h = StateFileHeader::Decode(bytes);
    h.step = step;
    return WriteHeader(h);
}

bool CRSData::SetDescription(std::string_view text) {
    if (!Ready(kWriter)) return false;
    uint8_t bytes[kStateHeaderSize];
    if (!ReadAt(fd_, bytes, sizeof bytes, 0)) return false;
    StateFileHeader h = StateFileHeader::Decode(bytes);
    text = text.substr(0, text.find('\0'));
    const size_t length = Utf8PrefixLength(text, kMaxDescription);
    h.description.fill(0);
    std::copy_n(text.data(), length, h.description.begin());
    h.descriptionLength = static_cast<uint32_t>(length);
    return WriteHeader(h);
}

bool CRSData::GetDescription(std::string& text) {
    if (!Ready(kReader)) return false;
    uint8_t bytes[kStateHeaderSize];
    if (!ReadAt(fd_, bytes, sizeof bytes, 0)) return SetError(kRSReadFailed);
    const StateFileHeader h = StateFileHeader::Decode(bytes);
    if (h.descriptionLength > kMaxDescription) return SetError(kRSBadHeader);
    text.assign(h.description.data(), h.descriptionLength);
    return true;
}

bool CRSData::BeginSection(const StateGuid& guid) {
    if (GetErrorCode() != kRSOk) return false;
    if (fd_ < 0) return SetError(kRSReadFailed);
    if (GetDirection() == kWriter) {
        if (SectionOpen() && !EndSection()) return false;
        end_ = std::max<int64_t>(end_, kStateHeaderSize);
        const auto bytes = EncodeSectionHeader(guid, 0);
        if (!WriteAt(fd_, bytes.data(), bytes.size(), end_)) return SetError(kRSWriteFailed);
        sectionOffset_ = end_;
        end_ += kSectionHeaderSize;
        bodyLength_ = 0;
        buffer_.clear();
        buffer_.reserve(kStateBufferSize);
        return true;
    }
    sectionOffset_ = -1;
    ResetSection();
    int64_t at = kStateHeaderSize;
    uint8_t bytes[kSectionHeaderSize];
    while (ReadAt(fd_, bytes, sizeof bytes, at)) {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= uint32_t{bytes[32 + i]} << (8 * i);
        if (std::equal(kStateMagic.bytes.begin(), kStateMagic.bytes.end(), bytes) &&
            std::equal(guid.bytes.begin(), guid.bytes.end(), bytes + 16)) {
            sectionOffset_ = at;
            bodyLength_ = length;
            consumed_ = 0;
            return true;
        }
        at += static_cast<int64_t>(kSectionHeaderSize) + length;
    }
    return SetError(kRSSectionNotFound);
}

bool CRSData::EndSection() {
    if (!SectionOpen()) return true;
    bool ok = true;
    if (GetDirection() == kWriter && GetErrorCode() == kRSOk) {
        ok = Flush();
        if (ok) {
            if (bodyLength_ > std::numeric_limits<uint32_t>::max()) {
                ok = SetError(kRSWriteFailed);
            } else {
                StateGuid guid;
                uint8_t old[kSectionHeaderSize];
                ok = ReadAt(fd_, old, sizeof old, sectionOffset_);
                std::copy_n(old + 16, 16, guid.bytes.begin());
                const auto bytes = EncodeSectionHeader(guid, static_cast<uint32_t>(bodyLength_));
                ok = ok && WriteAt(fd_, bytes.data(), bytes.size(), sectionOffset_);
                if (!ok) SetError(kRSWriteFailed);
            }
        }
    }
    sectionOffset_ = -1;
    ResetSection();
    return ok && GetErrorCode() == kRSOk;
}

int64_t CRSData::GetSectionLength() {
    if (!SectionOpen()) {
        SetError(kRSNoSection);
        return -1;
    }
    return static_cast<int64_t>(bodyLength_);
}

bool CRSData::AppendStored(const uint8_t* data, size_t length) {
    if (!WriteAt(fd_, data, length, end_)) return SetError(kRSWriteFailed);
    end_ += static_cast<int64_t>(length);
    bodyLength_ += length;
    return true;
}

size_t CRSData::ReadStored(uint8_t* data, size_t length) {
    const uint64_t left = bodyLength_ - consumed_;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, length));
    const int64_t at = sectionOffset_ + static_cast<int64_t>(kSectionHeaderSize + consumed_);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd_, data + got, want - got, at + static_cast<int64_t>(got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    consumed_ += got;
    return got;
}

bool CRSData::Read(void* data, size_t length) {
    if (!Ready(kReader)) return false;
    if (!SectionOpen()) return SetError(kRSNoSection);
    if (ReadStored(static_cast<uint8_t*>(data), length) != length) return SetError(kRSReadFailed);
    return true;
}

bool CRSData::Write(const void* data, size_t length) {
    if (!Ready(kWriter)) return false;
    if (!SectionOpen()) return SetError(kRSNoSection);
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const size_t n = std::min(length, kStateBufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), p, p + n);
        p += n;
        length -= n;
        if (buffer_.size() == kStateBufferSize && !Flush()) return false;
    }
    return true;
}

bool CRSData::Flush() {
    if (GetErrorCode() != kRSOk) return false;
    const bool ok = buffer_.empty() || AppendStored(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

// ---- CRSDataEx ----

CRSDataEx::CRSDataEx(Direction direction) : CRSData(direction) {}

CRSDataEx::~CRSDataEx() = default;

void CRSDataEx::DeflaterEnd::operator()(z_stream_s* stream) const {
    deflateEnd(stream);
    std::default_delete<z_stream>()(stream);
}

void CRSDataEx::InflaterEnd::operator()(z_stream_s* stream) const {
    inflateEnd(stream);
    std::default_delete<z_stream>()(stream);
}

void CRSDataEx::ResetSection() {
    blockLength_ = 0;
    blockAt_ = 0;
    raw_.clear();
    rawAt_ = 0;
}

bool CRSDataEx::EndSection() {
    return CRSData::EndSection();
}

bool CRSDataEx::Write(const void* data, size_t length) {
    return CRSData::Write(data, length);
}

namespace {

// Encodes blocks [first, last) of bytes (all 4096 long but the last of the buffer) with deflater
// (null: every block plain) into out: block word and stored bytes each.
void EncodeBlocks(z_stream* deflater, const uint8_t* bytes, size_t size, size_t first, size_t last,
                  std::vector<uint8_t>& out) {
    out.clear();
    uint8_t packed[kStateBlockSize];
    for (size_t block = first; block < last; ++block) {
        const size_t at = block * kStateBlockSize;
        const size_t n = std::min(kStateBlockSize, size - at);
        const uint8_t* stored = bytes + at;
        size_t storedSize = n;
        bool compressed = false;
        // Only a stream shorter than the block is kept; one that does not fit is no gain.
        if (deflater && n > 1 && deflateReset(deflater) == Z_OK) {
            deflater->next_in = const_cast<uint8_t*>(stored);
            deflater->avail_in = static_cast<uInt>(n);
            deflater->next_out = packed;
            deflater->avail_out = static_cast<uInt>(n - 1);
            if (deflate(deflater, Z_FINISH) == Z_STREAM_END) {
                storedSize = n - 1 - deflater->avail_out;
                stored = packed;
                compressed = true;
            }
        }
        const auto word = static_cast<uint16_t>((compressed ? kBlockCompressed : 0) | (storedSize - 1));
        out.push_back(static_cast<uint8_t>(word));
        out.push_back(static_cast<uint8_t>(word >> 8));
        out.insert(out.end(), stored, stored + storedSize);
    }
}

z_stream* MakeDeflater() {
    auto stream = std::make_unique<z_stream>();
    // A block is at most 4 KiB: a window and hash table of that size make streams as good as the
    // defaults, and resetting them for each block costs a sixteenth.
    if (deflateInit2(stream.get(), kStateCompressionLevel, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    return stream.release();
}

}  // namespace

bool CRSDataEx::Flush() {
    if (GetErrorCode() != kRSOk) return false;
    if (buffer_.empty()) return true;
    const size_t blocks = (buffer_.size() + kStateBlockSize - 1) / kStateBlockSize;
    // The blocks are independent, so a full buffer is shared out among the processors; the
    // result is the same however many there are.
    const size_t workers = blocks >= 32 ? std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4) : 1;
    while (deflaters_.size() < workers) {
        z_stream* d = MakeDeflater();
        if (!d) break;
        deflaters_.emplace_back(d);
    }
    const size_t used = std::max<size_t>(1, std::min(workers, deflaters_.size()));
    parts_.resize(used);
    const size_t share = (blocks + used - 1) / used;
    std::vector<std::thread> threads;
    for (size_t w = 1; w < used; ++w) {
        const size_t first = std::min(blocks, w * share);
        const size_t last = std::min(blocks, first + share);
        try {
            threads.emplace_back(EncodeBlocks, deflaters_[w].get(), buffer_.data(), buffer_.size(), first,
                                 last, std::ref(parts_[w]));
        } catch (const std::exception&) {
            EncodeBlocks(deflaters_[w].get(), buffer_.data(), buffer_.size(), first, last, parts_[w]);
        }
    }
    EncodeBlocks(deflaters_.empty() ? nullptr : deflaters_[0].get(), buffer_.data(), buffer_.size(), 0,
                 std::min(blocks, share), parts_[0]);
    for (std::thread& t : threads) t.join();
    buffer_.clear();
    for (size_t w = 0; w < used; ++w)
        if (!AppendStored(parts_[w].data(), parts_[w].size())) return false;
    return true;
}

bool CRSDataEx::Have(size_t count) {
    if (raw_.size() - rawAt_ >= count) return true;
    raw_.erase(raw_.begin(), raw_.begin() + static_cast<ptrdiff_t>(rawAt_));
    rawAt_ = 0;
    const size_t held = raw_.size();
    // Never more than the body has left: a small section costs no 512 KiB buffer.
    const uint64_t left = bodyLength_ - consumed_;
    const size_t room =
        static_cast<size_t>(std::min<uint64_t>(std::max(kStateBufferSize, count) - held, left));
    raw_.resize(held + room);
    const size_t got = ReadStored(raw_.data() + held, room);
    raw_.resize(held + got);
    return raw_.size() >= count;
}

bool CRSDataEx::NextBlock() {
    if (!Have(2)) return SetError(kRSReadFailed);
    const uint16_t word = static_cast<uint16_t>(raw_[rawAt_] | raw_[rawAt_ + 1] << 8);
    if ((word & ~(kBlockCompressed | kBlockSizeMask)) != 0) return SetError(kRSReadFailed);
    const size_t stored = (word & kBlockSizeMask) + 1u;
    if (!Have(2 + stored)) return SetError(kRSReadFailed);
    const uint8_t* bytes = raw_.data() + rawAt_ + 2;
    rawAt_ += 2 + stored;
    blockAt_ = 0;
    if (!(word & kBlockCompressed)) {
        std::copy_n(bytes, stored, block_.begin());
        blockLength_ = stored;
        return true;
    }
    if (!inflater_) {
        auto stream = std::make_unique<z_stream>();
        if (inflateInit(stream.get()) != Z_OK) return SetError(kRSReadFailed);
        inflater_.reset(stream.release());
    }
    if (inflateReset(inflater_.get()) != Z_OK) return SetError(kRSReadFailed);
    inflater_->next_in = const_cast<uint8_t*>(bytes);
    inflater_->avail_in = static_cast<uInt>(stored);
    inflater_->next_out = block_.data();
    inflater_->avail_out = static_cast<uInt>(block_.size());
    // One whole stream, all of the stored bytes, at least one byte out.
    if (inflate(inflater_.get(), Z_FINISH) != Z_STREAM_END || inflater_->avail_in != 0)
        return SetError(kRSReadFailed);
    blockLength_ = block_.size() - inflater_->avail_out;
    if (blockLength_ == 0) return SetError(kRSReadFailed);
    return true;
}

bool CRSDataEx::Read(void* data, size_t length) {
    if (!Ready(kReader)) return false;
    if (!SectionOpen()) return SetError(kRSNoSection);
    auto* out = static_cast<uint8_t*>(data);
    while (length > 0) {
        if (blockAt_ == blockLength_ && !NextBlock()) return false;
        const size_t n = std::min(length, blockLength_ - blockAt_);
        std::memcpy(out, block_.data() + blockAt_, n);
        blockAt_ += n;
        out += n;
        length -= n;
    }
    return true;
}

}  // namespace keldrin
