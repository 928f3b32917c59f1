/*
 * Converts scan results, the identity of the scanned device and the saved list of page kinds into
 * sections of an IRSData stream and back. Each writer opens its section, builds the bytes with
 * StateAppender, writes them and ends the section. Each reader checks counts, kinds and the sign
 * of sizes, calls Fail on the stream when content is damaged, and returns false so its caller
 * stops. Scan results go in three sections in a fixed order (analysers, raw candidates, partition
 * candidates), and ReadScanSections expects that same order. Partition candidates carry no length,
 * so their kind alone decides how many bytes follow.
 */
#include "engine/state/StateSections.h"

#include <algorithm>
#include <bit>
#include <span>

#include "engine/ext2/Ext2SearchedPartitionInfo.h"
#include "engine/fat/FATSearchedPartitionInfo.h"
#include "engine/identify/ReaderRegistry.h"
#include "engine/ntfs/SearchedNTFSPartitionInfo.h"
#include "engine/raw/RAWSearchController.h"

namespace keldrin {
namespace {

// A scan has one analyser per kind; more is damage.
constexpr uint64_t kMaxAnalysers = 16;
// An analyser's state is read a piece at a time, so memory follows the bytes really there.
constexpr size_t kStatePiece = 1 << 20;
// Bytes SaveBase writes: 4 + 1 + 8 + 8 + 8 + 8 + 4 + 8 + 8 + 8 + 4 = 69.
constexpr size_t kBaseSavedSize = 69;
// One raw candidate record: start sector, size, type and analyser id.
constexpr size_t kRawCandidateSize = 22;
// At most this many sectors from the start of the device are hashed for its identity.
constexpr int64_t kIdentitySectors = 256;

bool WriteBytes(IRSData& out, const std::vector<uint8_t>& bytes) {
    return out.Write(bytes.data(), bytes.size());
}

// The field order must match LoadBase exactly; rank, a double, is stored as its bit pattern so it
// comes back unchanged.
void SaveBase(const CSearchedPartitionInfo& c, std::vector<uint8_t>& bytes) {
    StateAppender w(bytes);
    w.U32(static_cast<uint32_t>(c.fileSystemType));
    w.U8(c.sectorsPerCluster);
    w.I64(c.dataAreaStartSector);
    w.I64(c.partitionStartSector);
    w.I64(c.filesMatch);
    w.I64(c.foldersMatch);
    w.U32(c.reserved);
    w.I64(c.partitionSectorsCount);
    w.I64(c.baseScore);
    w.U64(std::bit_cast<uint64_t>(c.rank));
    w.U32(static_cast<uint32_t>(c.selected));
}

// A single check after all the reads decides: when the source reports a failed read, null is
// returned instead of a partly filled candidate.
std::unique_ptr<CSearchedPartitionInfo> LoadBase(std::span<const uint8_t> bytes) {
    SpanStateSource r(bytes);
    auto c = std::make_unique<CSearchedPartitionInfo>();
    c->fileSystemType = static_cast<int32_t>(r.U32());
    c->sectorsPerCluster = r.U8();
    c->dataAreaStartSector = r.I64();
    c->partitionStartSector = r.I64();
    c->filesMatch = r.I64();
    c->foldersMatch = r.I64();
    c->reserved = r.U32();
    c->partitionSectorsCount = r.I64();
    c->baseScore = r.I64();
    c->rank = std::bit_cast<double>(r.U64());
    c->selected = static_cast<int32_t>(r.U32());
    if (!r.Ok()) return nullptr;
    return c;
}

// The saved size of a candidate kind; 0 for an unknown kind.
size_t SavedSize(int kind) {
    switch (kind) {
        case kInfoNtfs:
            return ntfs::CSearchedNTFSPartitionInfo::kSavedSize;
        case kInfoFat:
            return fat::CFATSearchedPartitionInfo::kSavedSize;
        case kInfoExt2:
            return ext2::CExt2SearchedPartitionInfo::kSavedSize;
        case kInfoBase:
            return kBaseSavedSize;
        default:
            return 0;
    }
}

// Creates the concrete candidate type and lets it parse its own layout; a failed Load gives null.
template <class Info>
std::unique_ptr<CSearchedPartitionInfo> LoadAs(std::span<const uint8_t> bytes) {
    auto c = std::make_unique<Info>();
    if (!c->Load(bytes)) return nullptr;
    return c;
}

std::unique_ptr<CSearchedPartitionInfo> LoadCandidate(int kind, std::span<const uint8_t> bytes) {
    switch (kind) {
        case kInfoNtfs:
            return LoadAs<ntfs::CSearchedNTFSPartitionInfo>(bytes);
        case kInfoFat:
            return LoadAs<fat::CFATSearchedPartitionInfo>(bytes);
        case kInfoExt2:
            return LoadAs<ext2::CExt2SearchedPartitionInfo>(bytes);
        case kInfoBase:
            return LoadBase(bytes);
        default:
            return nullptr;
    }
}

// Kinds without a case here, kInfoBase among them, are saved in the base layout.
void SaveCandidate(const CSearchedPartitionInfo& c, std::vector<uint8_t>& bytes) {
    switch (c.GetInfoKind()) {
        case kInfoNtfs:
            static_cast<const ntfs::CSearchedNTFSPartitionInfo&>(c).Save(bytes);
            return;
        case kInfoFat:
            static_cast<const fat::CFATSearchedPartitionInfo&>(c).Save(bytes);
            return;
        case kInfoExt2:
            static_cast<const ext2::CExt2SearchedPartitionInfo&>(c).Save(bytes);
            return;
        default:
            SaveBase(c, bytes);
            return;
    }
}

// Marks the whole stream failed, so later reads fail too and the caller sees an error code, and
// returns false for a one-line return.
bool Failed(IRSData& in) {
    in.Fail();
    return false;
}

bool ReadAnalysers(IRSData& in, ScanResults& out) {
    if (!in.BeginSection(kAnalysersSection)) return false;
    const uint64_t count = in.U64();
    // A count above kMaxAnalysers is treated as damage before anything is allocated.
    if (!in.Ok() || count > kMaxAnalysers) return Failed(in);
    std::vector<uint8_t> state;
    for (uint64_t i = 0; i < count; ++i) {
        const auto kind = static_cast<int>(in.U32());
        const uint64_t length = in.U64();
        if (!in.Ok()) return false;
        if (!ReadPieces(in, length, state)) return false;
        std::unique_ptr<IFileSystemSearchController> analyser = MakeAnalyserOfKind(kind);
        // An unknown kind, or state that the analyser rejects, is damage and fails the stream.
        if (!analyser || !analyser->LoadState(state)) return Failed(in);
        // analysers holds plain pointers in the same order as owned, which keeps each analyser
        // alive.
        out.analysers.push_back(analyser.get());
        out.owned.push_back(std::move(analyser));
    }
    return in.EndSection();
}

bool ReadRawCandidates(IRSData& in, CRawFileStore& store) {
    if (!in.BeginSection(kRawCandidatesSection)) return false;
    const uint64_t count = in.U64();
    // No room is made ahead: the list grows only by candidates that are really there.
    for (uint64_t i = 0; i < count && in.Ok(); ++i) {
        CRawFileInfo info;
        info.startSector = in.I64();
        info.size = in.I64();
        info.type = static_cast<int32_t>(in.U32());
        info.analyserId = in.U16();
        if (!in.Ok()) return false;
        // A negative start or size is damage.
        if (info.startSector < 0 || info.size < 0) return Failed(in);
        store.AddRawFile(info);
    }
    return in.Ok() && in.EndSection();
}

bool ReadCandidates(IRSData& in, CandidateList& out) {
    if (!in.BeginSection(kCandidatesSection)) return false;
    const uint64_t count = in.U64();
    std::vector<uint8_t> bytes;
    for (uint64_t i = 0; i < count && in.Ok(); ++i) {
        const auto kind = static_cast<int>(in.U32());
        const size_t size = SavedSize(kind);
        // The kind must have a known saved size, since that size is the only way to know how many
        // bytes belong to this candidate.
        if (!in.Ok() || size == 0) return Failed(in);
        bytes.resize(size);
        if (!in.Bytes(bytes.data(), size)) return false;
        std::unique_ptr<CSearchedPartitionInfo> c = LoadCandidate(kind, bytes);
        // A negative partition start or length is damage.
        if (!c || c->partitionSectorsCount < 0 || c->partitionStartSector < 0) return Failed(in);
        out.push_back(std::move(c));
    }
    return in.Ok() && in.EndSection();
}

}  // namespace

bool ReadPieces(IRSData& in, uint64_t length, std::vector<uint8_t>& out) {
    // Reading kStatePiece bytes at a time means a damaged, huge length fails at the first missing
    // piece instead of allocating everything first; 2.5 MiB comes in as 1 MiB, 1 MiB and 0.5 MiB.
    out.clear();
    for (uint64_t left = length; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kStatePiece));
        out.resize(out.size() + n);
        if (!in.Bytes(out.data() + out.size() - n, n)) return false;
        left -= n;
    }
    return true;
}

bool ReadRawCandidatesSection(IRSData& in, CRawFileStore& store) {
    // The store is cleared before the read and again on failure, so it never keeps a partial list.
    store.Clear();
    if (ReadRawCandidates(in, store)) return true;
    store.Clear();
    return false;
}

std::unique_ptr<IFileSystemSearchController> MakeAnalyserOfKind(int kind) {
    // Other kinds are found by asking each registered reader that has a factory for a fresh
    // analyser and keeping the first whose kind matches; the others are destroyed at once.
    if (kind == kAnalyserRaw) return std::make_unique<CRAWSearchController>();
    for (const FileSystemReader* reader : RegisteredReaders()) {
        if (!reader->makeScanAnalyser) continue;
        std::unique_ptr<IFileSystemSearchController> analyser = reader->makeScanAnalyser();
        if (analyser && analyser->GetAnalyserKind() == kind) return analyser;
    }
    return nullptr;
}

bool WriteAnalysersSection(IRSData& out, const AnalyserList& analysers) {
    if (!out.BeginSection(kAnalysersSection)) return false;
    std::vector<uint8_t> bytes;
    StateAppender w(bytes);
    size_t present = 0;
    // The count goes first, so null analysers are counted out before anything is written, and they
    // are skipped below.
    for (IFileSystemSearchController* a : analysers) present += a ? 1 : 0;
    w.U64(present);
    for (IFileSystemSearchController* a : analysers) {
        if (!a) continue;
        std::vector<uint8_t> state;
        a->SaveState(state);
        w.U32(static_cast<uint32_t>(a->GetAnalyserKind()));
        w.U64(state.size());
        // The buffered count and this analyser's kind and length go out before its state, then the
        // buffer is emptied; with no analysers at all, the final write below carries the count
        // alone.
        if (!WriteBytes(out, bytes) || !WriteBytes(out, state)) return false;
        bytes.clear();
    }
    return WriteBytes(out, bytes) && out.EndSection();
}

bool WriteRawCandidatesSection(IRSData& out, CRawFileStore& store) {
    if (!out.BeginSection(kRawCandidatesSection)) return false;
    std::vector<uint8_t> bytes;
    StateAppender w(bytes);
    w.U64(store.GetCount());
    for (size_t i = 0; i < store.GetCount(); ++i) {
        const CRawFileInfo* info = store.At(i);
        w.I64(info->startSector);
        w.I64(info->size);
        w.U32(static_cast<uint32_t>(info->type));
        w.U16(static_cast<uint16_t>(info->analyserId));
        // The buffer is flushed whenever it reaches kStatePiece, so memory stays bounded however
        // many candidates the store holds.
        if (bytes.size() >= kStatePiece) {
            if (!WriteBytes(out, bytes)) return false;
            bytes.clear();
        }
    }
    static_assert(kRawCandidateSize == 8 + 8 + 4 + 2);
    return WriteBytes(out, bytes) && out.EndSection();
}

bool WriteCandidatesSection(IRSData& out, const CandidateList& candidates) {
    if (!out.BeginSection(kCandidatesSection)) return false;
    std::vector<uint8_t> bytes;
    StateAppender w(bytes);
    w.U64(candidates.size());
    for (const auto& c : candidates) {
        // Kinds without a saved size are tagged kInfoBase, matching SaveCandidate's fallback, so
        // they load back as base candidates.
        w.U32(static_cast<uint32_t>(SavedSize(c->GetInfoKind()) ? c->GetInfoKind() : kInfoBase));
        SaveCandidate(*c, bytes);
    }
    return WriteBytes(out, bytes) && out.EndSection();
}

bool WriteScanSections(IRSData& out, const AnalyserList& analysers, CRawFileStore& store,
                       const CandidateList& candidates) {
    return WriteAnalysersSection(out, analysers) && WriteRawCandidatesSection(out, store) &&
           WriteCandidatesSection(out, candidates);
}

bool ReadScanSections(IRSData& in, IStorageDevice* device, ScanResults& out) {
    // Starting from empty results and resetting them on failure means a partly read scan never
    // reaches the caller.
    out = ScanResults{};
    const bool ok =
        ReadAnalysers(in, out) && ReadRawCandidates(in, *out.store) && ReadCandidates(in, out.candidates);
    if (!ok) {
        out = ScanResults{};
        return false;
    }
    // Loaded analysers are wired to this result's store and to the device only after all three
    // sections were read.
    for (IFileSystemSearchController* a : out.analysers) {
        a->SetRawFileStore(out.store.get());
        a->SetDevice(device);
    }
    return true;
}

SourceIdentity ComputeSourceIdentity(IStorageDevice& device, const std::string& name) {
    SourceIdentity identity;
    identity.name = name;
    identity.totalSectors = device.GetTotalSectors();
    // Negative sector counts give 0 and large ones are capped: a 100-sector device hashes 100
    // sectors, a larger one 256.
    const int64_t sectors = std::clamp<int64_t>(identity.totalSectors, 0, kIdentitySectors);
    std::vector<uint8_t> bytes(static_cast<size_t>(sectors * kSectorSize), 0);
    // A failed read hashes zeros, so the digest then depends only on how many sectors were to be
    // read.
    if (sectors > 0 && !device.ReadSectors(bytes.data(), 0, sectors))
        std::fill(bytes.begin(), bytes.end(), 0);
    uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
    for (const uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ULL;
    identity.digest = hash;
    return identity;
}

bool WriteSourceSection(IRSData& out, const SourceIdentity& identity) {
    if (!out.BeginSection(kSourceIdentitySection)) return false;
    std::vector<uint8_t> bytes;
    StateAppender w(bytes);
    w.I64(identity.totalSectors);
    w.U64(identity.digest);
    // Names are cut to 4096 bytes, the most ReadSourceSection accepts.
    const size_t length = std::min<size_t>(identity.name.size(), 4096);
    w.U32(static_cast<uint32_t>(length));
    w.Bytes(identity.name.data(), length);
    return WriteBytes(out, bytes) && out.EndSection();
}

bool ReadSourceSection(IRSData& in, SourceIdentity& identity) {
    if (!in.BeginSection(kSourceIdentitySection)) return false;
    // Fields are read into a local and moved out only on success, so identity is untouched on
    // failure.
    SourceIdentity read;
    read.totalSectors = in.I64();
    read.digest = in.U64();
    const uint32_t length = in.U32();
    if (!in.Ok() || length > 4096) return Failed(in);
    read.name = in.String(length);
    if (!in.Ok() || !in.EndSection()) return false;
    identity = std::move(read);
    return true;
}

bool WriteChainSection(IRSData& out, const std::vector<int>& kinds) {
    if (!out.BeginSection(kChainSection)) return false;
    std::vector<uint8_t> bytes;
    StateAppender w(bytes);
    w.U32(static_cast<uint32_t>(kinds.size()));
    // Kinds are written in chain order, the order in which LoadStateChain restores them.
    for (const int kind : kinds) w.U32(static_cast<uint32_t>(kind));
    return WriteBytes(out, bytes) && out.EndSection();
}

bool ReadChainSection(IRSData& in, std::vector<int>& kinds) {
    if (!in.BeginSection(kChainSection)) return false;
    const uint32_t count = in.U32();
    // A flow has at most four saved pages.
    if (!in.Ok() || count > 8) return Failed(in);
    // As in ReadSourceSection, kinds changes only when the whole section was read.
    std::vector<int> read;
    for (uint32_t i = 0; i < count; ++i) read.push_back(static_cast<int>(in.U32()));
    if (!in.Ok() || !in.EndSection()) return false;
    kinds = std::move(read);
    return true;
}

}  // namespace keldrin
