// The scan-state file: a 124-byte header (magic, step, description) and sections, each a header
// naming it by a GUID and a body. CRSData keeps bodies as written; CRSDataEx cuts them into blocks
// of 4096 bytes, each stored zlib-compressed when that makes it shorter and plain otherwise.
//
// Errors are values: an operation that fails answers false (or an empty value) and leaves its code
// in GetErrorCode(). The code stays until the next Open, and every operation answers false while it
// is set, so a caller may run a whole save or restore and look once at the end. Open clears it: a
// failed save must not doom every later one of the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytes/StateBytes.h"
#include "engine/state/BlockWorkers.h"

struct z_stream_s;

namespace keldrin {

// A GUID in its stored form: the first group as a 32-bit number, the next two as 16-bit numbers,
// then the last eight bytes as written, all little-endian.
struct StateGuid {
    std::array<uint8_t, 16> bytes{};
    static constexpr StateGuid Make(uint32_t a, uint16_t b, uint16_t c, std::array<uint8_t, 8> d) {
        StateGuid g;
        for (int i = 0; i < 4; ++i) g.bytes[i] = static_cast<uint8_t>(a >> (8 * i));
        for (int i = 0; i < 2; ++i) g.bytes[4 + i] = static_cast<uint8_t>(b >> (8 * i));
        for (int i = 0; i < 2; ++i) g.bytes[6 + i] = static_cast<uint8_t>(c >> (8 * i));
        for (int i = 0; i < 8; ++i) g.bytes[8 + i] = d[i];
        return g;
    }
    friend bool operator==(const StateGuid&, const StateGuid&) = default;
};

// {1CB3F4EA-4305-4AB6-B4B8-244A33D913BB}: the first 16 bytes of the file and of every section.
inline constexpr StateGuid kStateMagic =
    StateGuid::Make(0x1CB3F4EA, 0x4305, 0x4AB6, {0xB4, 0xB8, 0x24, 0x4A, 0x33, 0xD9, 0x13, 0xBB});

inline constexpr size_t kStateHeaderSize = 124;
inline constexpr size_t kSectionHeaderSize = 36;
inline constexpr size_t kMaxDescription = 100;  // bytes
inline constexpr size_t kStateBlockSize = 4096;
inline constexpr size_t kStateBufferSize = 512 * 1024;
inline constexpr int kStateCompressionLevel = 5;
// Block word: bit 15 compressed, bits 0 to 11 the stored bytes less one, bits 12 to 14 zero.
inline constexpr uint16_t kBlockCompressed = 0x8000;
inline constexpr uint16_t kBlockSizeMask = 0x0FFF;

// The codes of a failed stream operation.
enum RSError : int {
    kRSOk = 0,
    kRSBadHeader = 2,       // a step of 5 or more, a description longer than 100 bytes
    kRSWrongDirection = 3,  // a writing operation on a reader, or a reading one on a writer
    kRSReadFailed = 5,      // the file or a section's stored bytes ran out, a block does not decode
    kRSWriteFailed = 6,
    kRSSectionNotFound = 7,
    kRSNoSection = 8,
};

struct StateFileHeader {
    StateGuid magic = kStateMagic;
    uint32_t step = 0;
    uint32_t descriptionLength = 0;
    std::array<char, kMaxDescription> description{};

    std::array<uint8_t, kStateHeaderSize> Encode() const;
    static StateFileHeader Decode(const uint8_t* bytes);
};

// The stream interface of the state files. As a StateSource it feeds the loaders of the tree and
// the candidates directly from the current section.
class IRSData : public StateSource {
  public:
    enum Direction { kReader = 0, kWriter = 1 };

    // 124 header bytes are there, the magic matches and the step is 1 to 4. Sets no code.
    virtual bool IsValid() = 0;
    // Writer: read and write, created empty when truncate (kept otherwise). Reader: the file must
    // exist. Clears the error code.
    virtual bool Open(const std::string& path, bool truncate) = 0;
    // A writer's data reach the disk before the file is closed; false when they did not.
    virtual bool Close() = 0;
    virtual bool WriteHeader(const StateFileHeader& header) = 0;
    virtual bool ReadHeader(StateFileHeader& header) = 0;
    // Reader: the header's step; 0 when there is no header, -1 (code 2) for a step of 5 or more.
    virtual int GetLastStep() = 0;
    // Writer: rewrites the header with step; a file without a whole header gets a fresh one.
    virtual bool SetLastStep(uint32_t step) = 0;
    // Writer: UTF-8, cut to 100 bytes on a character boundary.
    virtual bool SetDescription(std::string_view text) = 0;
    // Reader: the header's description; false (code 2) when its length is over 100.
    virtual bool GetDescription(std::string& text) = 0;
    // Writer: ends an open section and starts one. Reader: makes the first section of this GUID
    // current (code 7 when there is none).
    virtual bool BeginSection(const StateGuid& guid) = 0;
    virtual bool EndSection() = 0;
    // The current section's stored body length; -1 (code 8) without one.
    virtual int64_t GetSectionLength() = 0;
    virtual bool Read(void* data, size_t length) = 0;
    virtual bool Write(const void* data, size_t length) = 0;

    int GetErrorCode() const { return error_; }
    Direction GetDirection() const { return direction_; }

  protected:
    explicit IRSData(Direction direction) : direction_(direction) {}
    bool Fetch(void* out, size_t size) override { return Read(out, size); }
    // Keeps the first code; answers false for the caller to return.
    bool SetError(int code) {
        if (error_ == kRSOk) error_ = code;
        return false;
    }
    void ClearError() { error_ = kRSOk; }

  private:
    Direction direction_;
    int error_ = kRSOk;
};

// Section bodies stored as they are.
class CRSData : public IRSData {
  public:
    explicit CRSData(Direction direction);
    ~CRSData() override;
    CRSData(const CRSData&) = delete;
    CRSData& operator=(const CRSData&) = delete;

    bool IsValid() override;
    bool Open(const std::string& path, bool truncate) override;
    bool Close() override;
    bool WriteHeader(const StateFileHeader& header) override;
    bool ReadHeader(StateFileHeader& header) override;
    int GetLastStep() override;
    bool SetLastStep(uint32_t step) override;
    bool SetDescription(std::string_view text) override;
    bool GetDescription(std::string& text) override;
    bool BeginSection(const StateGuid& guid) override;
    bool EndSection() override;
    int64_t GetSectionLength() override;
    bool Read(void* data, size_t length) override;
    bool Write(const void* data, size_t length) override;
    // Writer: stores the buffered bytes at the end of the file.
    virtual bool Flush();

  protected:
    bool Ready(Direction needed);
    bool SectionOpen() const { return sectionOffset_ >= 0; }
    // Appends stored bytes to the body; code 6 when they do not all reach the file.
    bool AppendStored(const uint8_t* data, size_t length);
    // Reader: up to length stored bytes of the body; fewer only at its end.
    size_t ReadStored(uint8_t* data, size_t length);
    virtual void ResetSection() {}

    int fd_ = -1;
    std::vector<uint8_t> buffer_;  // writer: logical bytes not yet flushed
    int64_t sectionOffset_ = -1;   // of the current section's header
    uint64_t bodyLength_ = 0;      // stored bytes of the current body
    uint64_t consumed_ = 0;        // reader: stored bytes of the body taken
    int64_t end_ = 0;              // writer: where the next bytes go
};

// Section bodies in blocks of 4096 bytes, compressed where that pays. Large sections are encoded
// and decoded a buffer of blocks at a time on worker threads, while the caller goes on with the
// bytes before (writing) or after (reading) them; the stored bytes are the same as one thread's.
class CRSDataEx final : public CRSData {
  public:
    explicit CRSDataEx(Direction direction);
    ~CRSDataEx() override;

    bool EndSection() override;
    bool Read(void* data, size_t length) override;
    bool Write(const void* data, size_t length) override;
    bool Flush() override;

  protected:
    // The loaders' many small fields: straight from the current batch when they are in it.
    bool Fetch(void* out, size_t size) override;

  private:
    // Blocks read ahead and decoded together: at most a writer's buffer of them.
    struct Batch {
        std::vector<uint8_t> stored;  // the blocks' stored bytes, one after another
        struct Block {
            size_t at;      // in stored
            uint16_t size;  // stored bytes
            bool compressed;
            uint16_t length;  // decoded bytes; 0 when the block does not decode
        };
        std::vector<Block> blocks;
        std::vector<uint8_t> bytes;  // decoded, block i at i * 4096 until Settle packs them
        size_t length = 0;           // usable decoded bytes, once settled
        size_t at = 0;               // of those, taken by Read
        // The body holds nothing readable after this batch: it ended, or its next block is damaged.
        bool last = false;
    };

    void ResetSection() override;
    BlockWorkers* Workers();
    // Writer: waits for the buffer being encoded and stores its blocks.
    bool StoreEncoded();
    // Writer: encodes the buffer on the workers (at once on the caller when short or when sync).
    bool Encode(bool sync);
    // Reader: the next batch's block words and stored bytes; false when there are none.
    bool Gather(Batch& batch);
    // Reader: decodes a gathered batch on the workers, or on the caller when it is short.
    void Decode(Batch& batch, bool sync);
    // Reader: the decoded blocks packed, up to the first that does not decode.
    static void Settle(Batch& batch);
    // Reader: makes the next batch current and starts decoding the one after it.
    bool NextBatch();
    // Makes at least count stored bytes available at rawAt_; false when the body has fewer left.
    bool Have(size_t count);

    // zlib's streams, ended and freed with their owner; one per lane of the workers.
    struct DeflaterEnd {
        void operator()(z_stream_s* stream) const;
    };
    struct InflaterEnd {
        void operator()(z_stream_s* stream) const;
    };
    std::vector<std::unique_ptr<z_stream_s, DeflaterEnd>> deflaters_;
    std::vector<std::unique_ptr<z_stream_s, InflaterEnd>> inflaters_;
    // Writer: the buffer being encoded, each block's stored form (word and bytes) in a slot of
    // its own, and the slots' lengths.
    std::vector<uint8_t> encoding_;
    std::vector<uint8_t> slots_;
    std::vector<uint16_t> slotLengths_;
    std::vector<uint8_t> encoded_;
    bool encodingBusy_ = false;
    // Reader.
    std::vector<uint8_t> raw_;  // stored bytes read ahead
    size_t rawAt_ = 0;
    Batch current_;
    Batch ahead_;
    bool aheadBusy_ = false;  // ahead_ is being decoded
    bool aheadReady_ = false;
    // Last: its destructor waits for a batch still on the workers before the buffers go.
    std::unique_ptr<BlockWorkers> workers_;
};

}  // namespace keldrin
