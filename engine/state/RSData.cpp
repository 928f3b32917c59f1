/*
 * Reads and writes the state file: a fixed header at offset 0 with a magic, the last step and a
 * description, then sections, each a header of magic, 16-byte GUID and 32-bit little-endian body
 * length, followed by the body. CRSData appends a section at the file's end with a zero length,
 * buffers writes up to kStateBufferSize and appends them, then rewrites the length when the
 * section ends; a reader finds a section by walking the headers after the file header. CRSDataEx
 * keeps the same section frame but stores the body as blocks, each a 2-byte word then its bytes
 * either deflated or plain. It codes them on up to four worker threads, so that one buffer is
 * coded while the caller fills or takes the next. A section must be begun before Read or Write,
 * and once an error code is recorded most later calls fail until Open clears it.
 */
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

// Loops because pread may return fewer bytes than asked; end of file (0) or an error (-1) makes
// the whole read fail, so a true answer always means every byte arrived.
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

// Same loop for pwrite: a short write is retried from where it stopped, and a zero or negative
// return fails the call.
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

// Section header layout: magic at 0 to 15, GUID at 16 to 31, body length little-endian at 32 to
// 35, so a length of 0x01020304 is stored as 04 03 02 01; any bytes after 36 stay zero.
std::array<uint8_t, kSectionHeaderSize> EncodeSectionHeader(const StateGuid& guid, uint32_t length) {
    std::array<uint8_t, kSectionHeaderSize> bytes{};
    std::copy(kStateMagic.bytes.begin(), kStateMagic.bytes.end(), bytes.begin());
    std::copy(guid.bytes.begin(), guid.bytes.end(), bytes.begin() + 16);
    for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<uint8_t>(length >> (8 * i));
    return bytes;
}

}  // namespace

// File header layout: magic at 0 to 15, step at 16 and description length at 20 (both
// little-endian), then the whole description array from offset 24, including the zeros after the
// text.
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

// Expects at least kStateHeaderSize readable bytes; descriptionLength is taken as stored and only
// GetDescription checks it against kMaxDescription.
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

// Reopening first closes any earlier file, so a section still open there is ended and synced. A
// writer opened without truncate keeps the old contents and end_ starts at the file size, so new
// sections go after the existing ones. Anything that is not a regular file is refused.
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
    // end_ is the offset where the next section header or body bytes are appended.
    end_ = st.st_size;
    return true;
}

// A writer ends its open section (writing the real length) and syncs the data before closing; each
// step's failure is folded into ok, and an error recorded earlier also makes Close answer false.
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

// The recorded error is checked first, so one failure blocks every later call that goes through
// here.
bool CRSData::Ready(Direction needed) {
    if (GetErrorCode() != kRSOk) return false;
    if (GetDirection() != needed) return SetError(kRSWrongDirection);
    if (fd_ < 0) return SetError(needed == kWriter ? kRSWriteFailed : kRSReadFailed);
    return true;
}

// Accepts only steps 1 to 4 with the right magic; an unreadable or short header answers false
// without recording an error.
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
    // Keeps end_ past the header so that the first section never overlaps it, even when the header
    // is written into an empty file.
    end_ = std::max<int64_t>(end_, kStateHeaderSize);
    return true;
}

// Checks no direction, so a writer, whose file is open read-write, can read the header back too.
bool CRSData::ReadHeader(StateFileHeader& header) {
    if (GetErrorCode() != kRSOk) return false;
    if (fd_ < 0) return SetError(kRSReadFailed);
    uint8_t bytes[kStateHeaderSize];
    if (!ReadAt(fd_, bytes, sizeof bytes, 0)) return SetError(kRSReadFailed);
    header = StateFileHeader::Decode(bytes);
    return true;
}

// Answers 0 when the header cannot be read and -1 with kRSBadHeader for a step of 5 or more;
// unlike IsValid it lets step 0 through.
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
    // On a file with no header yet, the default-constructed header is used and only its step is
    // set.
    if (ReadAt(fd_, bytes, sizeof bytes, 0)) h = StateFileHeader::Decode(bytes);
    h.step = step;
    return WriteHeader(h);
}

// Needs an existing header, for example one written by SetLastStep; otherwise it fails without
// recording a code.
bool CRSData::SetDescription(std::string_view text) {
    if (!Ready(kWriter)) return false;
    uint8_t bytes[kStateHeaderSize];
    if (!ReadAt(fd_, bytes, sizeof bytes, 0)) return false;
    StateFileHeader h = StateFileHeader::Decode(bytes);
    // The text is cut at its first NUL, then to the length Utf8PrefixLength allows within
    // kMaxDescription; the rest of the array is zeroed so no old text remains after it.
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

// Writer: ends any open section, then writes a header with length 0 at end_ as a placeholder that
// EndSection later overwrites with the real length. Reader: walks headers from the end of the file
// header and opens the first one whose magic and GUID match, so with duplicate GUIDs the earliest
// wins.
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
        // A header that does not match is skipped by its stored length, for example a 36-byte
        // header with length 100 puts the next one 136 bytes further; the walk ends when a full
        // header can no longer be read.
        at += static_cast<int64_t>(kSectionHeaderSize) + length;
    }
    return SetError(kRSSectionNotFound);
}

// Body bytes still in the buffer are appended first, then the GUID is read back from the
// placeholder and the header rewritten with bodyLength_, which counts stored bytes only. A body
// over 4 GiB minus one cannot be described and fails. A reader only drops its section state.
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

// The length in stored bytes: for CRSDataEx this is the encoded size, not the number of bytes Read
// will return.
int64_t CRSData::GetSectionLength() {
    if (!SectionOpen()) {
        SetError(kRSNoSection);
        return -1;
    }
    return static_cast<int64_t>(bodyLength_);
}

// Every stored byte goes to end_, so a section's body stays contiguous directly after its header,
// and bodyLength_ grows with it.
bool CRSData::AppendStored(const uint8_t* data, size_t length) {
    if (!WriteAt(fd_, data, length, end_)) return SetError(kRSWriteFailed);
    end_ += static_cast<int64_t>(length);
    bodyLength_ += length;
    return true;
}

// Never reads past the body: for 100 bytes left and 4096 asked, only 100 are read. A short read at
// end of file stops early, and consumed_ advances only by what arrived.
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

// Needs exactly length bytes; a shorter answer records kRSReadFailed, though consumed_ has already
// moved past the bytes that were read.
bool CRSData::Read(void* data, size_t length) {
    if (!Ready(kReader)) return false;
    if (!SectionOpen()) return SetError(kRSNoSection);
    if (ReadStored(static_cast<uint8_t*>(data), length) != length) return SetError(kRSReadFailed);
    return true;
}

// Bytes gather in buffer_ and reach the file only when it holds kStateBufferSize, or when Flush or
// EndSection runs.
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
    // The buffer is cleared even when the append fails; the recorded error then stops further
    // writes.
    const bool ok = buffer_.empty() || AppendStored(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

// ---- CRSDataEx ----

namespace {

// Each block gets a slot large enough for its word and an unshrunk block, so every block can be
// written by a different thread into its own region of slots_.
constexpr size_t kBlocksPerBuffer = kStateBufferSize / kStateBlockSize;
constexpr size_t kSlotSize = 2 + kStateBlockSize;
// Sections of less than a buffer, and shorter runs of blocks, are coded on the caller: starting
// threads and handing blocks out would cost more than it saves (on a busy machine, much more).
constexpr size_t kWorkersFrom = 32;

// make_unique value-initializes the z_stream, leaving zalloc, zfree and opaque null so zlib uses
// its own allocators. On failure the unique_ptr frees the struct; on success the caller owns it
// and must release it through DeflaterEnd.
z_stream* MakeDeflater() {
    auto stream = std::make_unique<z_stream>();
    // A block is at most 4 KiB: a window and hash table of that size make streams as good as the
    // defaults, and resetting them for each block costs a sixteenth.
    if (deflateInit2(stream.get(), kStateCompressionLevel, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    return stream.release();
}

z_stream* MakeInflater() {
    auto stream = std::make_unique<z_stream>();
    if (inflateInit(stream.get()) != Z_OK) return nullptr;
    return stream.release();
}

// Block number block of bytes (4096 long but the last of the buffer) in its stored form at slot,
// its block word and stored bytes; answers their length. Without a deflater the block is plain.
size_t EncodeBlock(z_stream* deflater, const uint8_t* bytes, size_t size, size_t block, uint8_t* slot) {
    // Blocks start at fixed multiples of the block size; for a 10000-byte buffer with 4096-byte
    // blocks, block 2 starts at 8192 and holds 1808 bytes.
    const size_t at = block * kStateBlockSize;
    const size_t n = std::min(kStateBlockSize, size - at);
    size_t storedSize = n;
    bool compressed = false;
    // Only a stream shorter than the block is kept; one that does not fit is no gain.
    if (deflater && n > 1 && deflateReset(deflater) == Z_OK) {
        deflater->next_in = const_cast<uint8_t*>(bytes + at);
        deflater->avail_in = static_cast<uInt>(n);
        deflater->next_out = slot + 2;
        // The output room is one byte less than the input, so a stream that reaches Z_STREAM_END
        // is always shorter than the block; with n = 4096 and 1000 bytes out, avail_out is 3095
        // and storedSize is 4095 − 3095 = 1000.
        deflater->avail_out = static_cast<uInt>(n - 1);
        if (deflate(deflater, Z_FINISH) == Z_STREAM_END) {
            storedSize = n - 1 - deflater->avail_out;
            compressed = true;
        }
    }
    // A failed or overlong deflate leaves partial output in the slot, so the plain bytes are
    // copied over it.
    if (!compressed) std::memcpy(slot + 2, bytes + at, n);
    // The word holds the compressed flag and the stored size minus one, little-endian; the reader
    // adds the one back, so no block has a stored size of zero.
    const auto word = static_cast<uint16_t>((compressed ? kBlockCompressed : 0) | (storedSize - 1));
    slot[0] = static_cast<uint8_t>(word);
    slot[1] = static_cast<uint8_t>(word >> 8);
    return 2 + storedSize;
}

}  // namespace

CRSDataEx::CRSDataEx(Direction direction) : CRSData(direction) {}

CRSDataEx::~CRSDataEx() = default;

// Frees zlib's internal state, then the struct that MakeDeflater allocated.
void CRSDataEx::DeflaterEnd::operator()(z_stream_s* stream) const {
    deflateEnd(stream);
    std::default_delete<z_stream>()(stream);
}

void CRSDataEx::InflaterEnd::operator()(z_stream_s* stream) const {
    inflateEnd(stream);
    std::default_delete<z_stream>()(stream);
}

// Made on first use and kept for the object's life; hardware_concurrency may answer 0, which the
// clamp turns into one thread, and more than four are never started.
BlockWorkers* CRSDataEx::Workers() {
    if (!workers_) {
        const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
        workers_ = std::make_unique<BlockWorkers>(threads);
    }
    return workers_.get();
}

void CRSDataEx::ResetSection() {
    // Nothing may still be working on the buffers cleared here.
    if (workers_) workers_->Wait();
    encodingBusy_ = false;
    encoding_.clear();
    raw_.clear();
    rawAt_ = 0;
    // Both read batches lose their blocks and positions, so the next Read starts by gathering
    // afresh from the new section's body.
    for (Batch* batch : {&current_, &ahead_}) {
        batch->blocks.clear();
        batch->length = 0;
        batch->at = 0;
        batch->last = false;
    }
    aheadBusy_ = false;
}

bool CRSDataEx::EndSection() {
    return CRSData::EndSection();
}

// Same filling as CRSData::Write, but a full buffer goes to Encode without waiting, so its blocks
// may still be coding on the workers when this returns.
bool CRSDataEx::Write(const void* data, size_t length) {
    if (!Ready(kWriter)) return false;
    if (!SectionOpen()) return SetError(kRSNoSection);
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const size_t n = std::min(length, kStateBufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), p, p + n);
        p += n;
        length -= n;
        if (buffer_.size() == kStateBufferSize && !Encode(false)) return false;
    }
    return true;
}

// Waits for every block, including the buffer just handed over, so all of it is in the file before
// a section is ended.
bool CRSDataEx::Flush() {
    if (GetErrorCode() != kRSOk) return false;
    return Encode(true);
}

// At most one buffer is in flight: the previous one is stored first, then the filled buffer moves
// to encoding_ by swap and buffer_ is free for the caller to fill again.
bool CRSDataEx::Encode(bool sync) {
    if (!StoreEncoded()) return false;
    if (buffer_.empty()) return true;
    encoding_.swap(buffer_);
    buffer_.clear();
    buffer_.reserve(kStateBufferSize);
    // Ceiling division: 10000 bytes make 3 blocks with 4096-byte blocks.
    const size_t blocks = (encoding_.size() + kStateBlockSize - 1) / kStateBlockSize;
    slots_.resize(blocks * kSlotSize);
    slotLengths_.resize(blocks);
    // Workers are used for a full buffer, or once they exist, and only from 32 blocks: a 512 KiB
    // buffer of 4096-byte blocks makes 128 and qualifies, while a last buffer of 100 KiB makes 25
    // and is coded on the caller.
    const bool large = encoding_.size() == kStateBufferSize || workers_;
    BlockWorkers* workers = large && blocks >= kWorkersFrom ? Workers() : nullptr;
    const size_t lanes = workers ? workers->Lanes() : 1;
    // One deflater per lane, so two threads never share a z_stream; a lane number indexes both
    // this vector and the worker running it.
    if (deflaters_.size() < lanes) deflaters_.resize(lanes);
    auto task = [this](size_t lane, size_t block) {
        // A stream that cannot be made leaves its blocks plain; they still read back.
        if (!deflaters_[lane]) deflaters_[lane].reset(MakeDeflater());
        slotLengths_[block] =
            static_cast<uint16_t>(EncodeBlock(deflaters_[lane].get(), encoding_.data(), encoding_.size(),
                                              block, slots_.data() + block * kSlotSize));
    };
    // Marks the slots as holding a buffer that StoreEncoded must still append.
    encodingBusy_ = true;
    if (workers) {
        workers->Start(blocks, task);
        // The caller fills the next buffer meanwhile.
        return !sync || StoreEncoded();
    }
    for (size_t block = 0; block < blocks; ++block) task(0, block);
    return StoreEncoded();
}

// Waits for the workers, then concatenates the slots in block order, so the stored body keeps that
// order whichever thread finished first. A recorded error skips the append.
bool CRSDataEx::StoreEncoded() {
    if (!encodingBusy_) return true;
    if (workers_) workers_->Wait();
    encodingBusy_ = false;
    encoded_.clear();
    for (size_t block = 0; block < slotLengths_.size(); ++block) {
        const uint8_t* slot = slots_.data() + block * kSlotSize;
        encoded_.insert(encoded_.end(), slot, slot + slotLengths_[block]);
    }
    encoding_.clear();
    if (GetErrorCode() != kRSOk) return false;
    return AppendStored(encoded_.data(), encoded_.size());
}

// Ensures count unread bytes in raw_. Consumed bytes are dropped first, then up to
// max(kStateBufferSize, count) minus what is held is read, but never past the body's end; false
// means the body ended before count bytes.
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

// Collects up to one buffer's worth of blocks from raw_, each entry recording its offset in
// stored, its stored size and flag; decoded lengths stay 0 until Decode.
bool CRSDataEx::Gather(Batch& batch) {
    batch.stored.clear();
    batch.blocks.clear();
    batch.length = 0;
    batch.at = 0;
    batch.last = false;
    while (batch.blocks.size() < kBlocksPerBuffer) {
        // A missing or damaged block ends what can be read; it is a failure only for a Read
        // that gets that far.
        if (!Have(2)) {
            batch.last = true;
            break;
        }
        // Reads the little-endian word written by EncodeBlock; a stored size of 1000 is read back
        // from the 999 in its size bits.
        const uint16_t word = static_cast<uint16_t>(raw_[rawAt_] | raw_[rawAt_ + 1] << 8);
        const size_t stored = (word & kBlockSizeMask) + 1u;
        // A word with bits outside the flag and size mask, or a block cut off by the body's end,
        // ends the batch here.
        if ((word & ~(kBlockCompressed | kBlockSizeMask)) != 0 || !Have(2 + stored)) {
            batch.last = true;
            break;
        }
        const uint8_t* bytes = raw_.data() + rawAt_ + 2;
        batch.blocks.push_back(
            {batch.stored.size(), static_cast<uint16_t>(stored), (word & kBlockCompressed) != 0, 0});
        batch.stored.insert(batch.stored.end(), bytes, bytes + stored);
        rawAt_ += 2 + stored;
    }
    return !batch.blocks.empty();
}

// Each block decodes into its own fixed place in bytes, index times the block size, so lanes never
// write over each other; Settle later closes the gaps.
void CRSDataEx::Decode(Batch& batch, bool sync) {
    const size_t blocks = batch.blocks.size();
    if (batch.bytes.size() < blocks * kStateBlockSize) batch.bytes.resize(blocks * kStateBlockSize);
    // Workers are used only in sections whose stored body exceeds one buffer and for batches of at
    // least 32 blocks.
    const bool large = bodyLength_ > kStateBufferSize;
    BlockWorkers* workers = large && blocks >= kWorkersFrom ? Workers() : nullptr;
    const size_t lanes = workers ? workers->Lanes() : 1;
    if (inflaters_.size() < lanes) inflaters_.resize(lanes);
    auto task = [this, &batch](size_t lane, size_t index) {
        Batch::Block& block = batch.blocks[index];
        uint8_t* out = batch.bytes.data() + index * kStateBlockSize;
        const uint8_t* in = batch.stored.data() + block.at;
        if (!block.compressed) {
            std::memcpy(out, in, block.size);
            block.length = block.size;
            return;
        }
        // A stream that cannot be made, or reset, leaves length 0, which Settle treats as the end
        // of readable data.
        if (!inflaters_[lane]) inflaters_[lane].reset(MakeInflater());
        z_stream* inflater = inflaters_[lane].get();
        block.length = 0;
        if (!inflater || inflateReset(inflater) != Z_OK) return;
        inflater->next_in = const_cast<uint8_t*>(in);
        inflater->avail_in = block.size;
        inflater->next_out = out;
        inflater->avail_out = static_cast<uInt>(kStateBlockSize);
        // One whole stream, all of the stored bytes, at least one byte out.
        if (inflate(inflater, Z_FINISH) == Z_STREAM_END && inflater->avail_in == 0)
            block.length = static_cast<uint16_t>(kStateBlockSize - inflater->avail_out);
    };
    // Without sync the workers keep decoding after this returns; NextBatch waits on them before it
    // uses ahead_.
    if (workers) {
        workers->Start(blocks, task);
        if (sync) workers->Wait();
        return;
    }
    for (size_t index = 0; index < blocks; ++index) task(0, index);
}

// Lays the decoded blocks end to end and sums their lengths, stopping at the first block whose
// decoding failed and marking the batch as the last.
void CRSDataEx::Settle(Batch& batch) {
    size_t length = 0;
    for (size_t index = 0; index < batch.blocks.size(); ++index) {
        const Batch::Block& block = batch.blocks[index];
        if (block.length == 0) {
            batch.last = true;
            break;
        }
        // Only a short block before others (which the writer never makes) moves them.
        if (length != index * kStateBlockSize)
            std::memmove(batch.bytes.data() + length, batch.bytes.data() + index * kStateBlockSize,
                         block.length);
        length += block.length;
    }
    batch.length = length;
    batch.at = 0;
}

// Double-buffered: the batch decoded in the background is swapped in, or, on the first call, one
// is gathered and decoded in place. When no further batch can be gathered, the current one is
// marked last, so the Read after it fails with kRSReadFailed.
bool CRSDataEx::NextBatch() {
    if (current_.last) return SetError(kRSReadFailed);
    if (aheadBusy_) {
        if (workers_) workers_->Wait();
        aheadBusy_ = false;
        // The old current batch goes to ahead_, where Gather reuses its vectors for the next
        // batch.
        std::swap(current_, ahead_);
    } else {
        Gather(current_);
        Decode(current_, true);
    }
    Settle(current_);
    // The next batch decodes on the workers while the caller takes this one.
    if (!current_.last && Gather(ahead_)) {
        Decode(ahead_, false);
        aheadBusy_ = true;
    } else if (!current_.last) {
        current_.last = true;
    }
    // A batch that yields no bytes fails the Read, including the case where the body holds no
    // blocks at all.
    if (current_.length == 0) return SetError(kRSReadFailed);
    return true;
}

// Fast path for small reads lying wholly in the current batch; anything else, including a read
// that crosses into the next batch, goes through Read.
bool CRSDataEx::Fetch(void* out, size_t size) {
    // Batches hold bytes only while a reader's section is open; the code still stops everything.
    if (current_.length - current_.at >= size && GetErrorCode() == kRSOk) {
        std::memcpy(out, current_.bytes.data() + current_.at, size);
        current_.at += size;
        return true;
    }
    return CRSDataEx::Read(out, size);
}

// Takes bytes from the current batch and moves to the next when it runs out, so one call may span
// several batches; failing partway leaves the bytes copied so far in data.
bool CRSDataEx::Read(void* data, size_t length) {
    if (!Ready(kReader)) return false;
    if (!SectionOpen()) return SetError(kRSNoSection);
    auto* out = static_cast<uint8_t*>(data);
    while (length > 0) {
        if (current_.at == current_.length && !NextBatch()) return false;
        const size_t n = std::min(length, current_.length - current_.at);
        std::memcpy(out, current_.bytes.data() + current_.at, n);
        current_.at += n;
        out += n;
        length -= n;
    }
    return true;
}

}  // namespace keldrin
