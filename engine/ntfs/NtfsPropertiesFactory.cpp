#include "engine/ntfs/NtfsPropertiesFactory.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/Extent.h"
#include "engine/model/FileProperties.h"
#include "engine/ntfs/NtfsRuns.h"
#include "engine/ntfs/SystemFiles.h"
#include "platform/Utf16.h"
#include "shared/TypeFilter.h"

namespace keldrin::ntfs {
namespace {

constexpr size_t kStandardInformationUsed = 40;

// Reused by every record a thread converts, so that a build allocates nothing per record beyond
// the properties themselves.
struct Scratch {
    std::string name;
    std::vector<NtfsRun> runs;
    std::vector<Extent> extents;
};
thread_local Scratch t_scratch;

struct DataFacts {
    uint16_t attributes = 0;
    bool haveSize = false;
    int64_t size = 0;
    int64_t clusterBytes = 0;  // allocated size / clusters of the piece at VCN 0; 0 when unknown
    StoredRunList stored;
};

class DataReader {
  public:
    explicit DataReader(NtfsRecordFacts& facts)
        : facts_(facts), runs_(t_scratch.runs), extents_(t_scratch.extents) {
        runs_.clear();
    }

    // One unnamed $DATA piece, in order; false once the walk is over.
    bool Feed(const Attribute& a, int64_t sector) {
        if (a.IsCompressed()) out_.attributes |= kAttrCompressed;
        if (a.IsEncrypted()) out_.attributes |= kAttrEncrypted;
        if (a.IsResident()) {
            // A resident piece after non-resident ones cannot be real data: the runs stand.
            if (runs_.empty() && sector >= 0) {
                const size_t offset = a.Offset() + a.ValueOffset();
                facts_.resident = true;
                out_.haveSize = true;
                out_.size = a.ValueLength();
                if (offset > 0 && offset <= UINT16_MAX) {
                    extents_.assign(1, {static_cast<uint64_t>(sector), 1});
                    Store(static_cast<uint16_t>(offset));
                }
            }
            return false;
        }
        const int64_t first = a.FirstVcn();
        const auto pairs = a.MappingPairs();
        if (first < 0 || !IsValidMappingPairs(pairs)) return true;
        extents_.clear();
        if (!keldrin::DecodeMappingPairs(pairs.data(), pairs.size(), extents_, nullptr, kMaxRunFieldBytes))
            return true;
        int64_t vcn = first;
        for (const Extent& e : extents_) {
            const auto length = static_cast<int64_t>(e.length);  // at most 32 bits
            if (vcn > INT64_MAX - length) break;
            runs_.push_back({e.IsSparse() ? kSparseLcn : static_cast<int64_t>(e.start), vcn, length});
            vcn += length;
        }
        // The piece at VCN 0 carries the file's size; the one in the name is often stale.
        if (first == 0 && !out_.haveSize) {
            out_.haveSize = true;
            out_.size = a.DataSize();
            if (a.LastVcn() >= 0 && a.LastVcn() < INT64_MAX && a.AllocatedSize() > 0)
                out_.clusterBytes = a.AllocatedSize() / (a.LastVcn() + 1);
        }
        return true;
    }

    DataFacts Finish() {
        if (runs_.empty()) return std::move(out_);
        const auto byVcn = [](const NtfsRun& x, const NtfsRun& y) { return x.vcn < y.vcn; };
        if (!std::is_sorted(runs_.begin(), runs_.end(), byVcn))
            std::stable_sort(runs_.begin(), runs_.end(), byVcn);
        facts_.dataClusters = TotalClusters(runs_);
        extents_.clear();
        for (const NtfsRun& run : runs_) {
            extents_.push_back({run.IsSparse() ? kSparseStart : static_cast<uint64_t>(run.lcn),
                                static_cast<uint64_t>(run.length)});
        }
        Store(0);
        return std::move(out_);
    }

  private:
    void Store(uint16_t residentOffset) {
        out_.stored = StoredRunList::FromExtents(extents_, residentOffset);
    }

    NtfsRecordFacts& facts_;
    std::vector<NtfsRun>& runs_;
    std::vector<Extent>& extents_;
    DataFacts out_;
};

DataFacts ReadData(const FileRecordSet& record, const RecordAttributes& gathered, NtfsRecordFacts& facts) {
    DataReader reader(facts);
    if (!gathered.searchData) {
        for (size_t i = 0; i < gathered.dataCount; ++i)
            if (!reader.Feed(*gathered.data[i], record.BaseSector())) break;
        return reader.Finish();
    }
    for (int index = 0;; ++index) {
        int64_t sector = -1;
        const auto a = record.FindAttribute(kAttrData, index, &sector);
        if (!a) break;
        if (a->IsNamed()) continue;
        if (!reader.Feed(*a, sector)) break;
    }
    return reader.Finish();
}

}  // namespace

bool ViewFileName(const std::optional<Attribute>& attribute, FileNameView& out) {
    return attribute && attribute->Type() == kAttrFileName && ViewFileNameValue(attribute->Value(), out);
}

void GatherAttributes(const FileRecordSet& record, RecordAttributes& out) {
    out = {};
    if (!record.IsValid()) return;
    if (!record.Extensions().empty()) {
        out.standardInformation = record.Base().FindAttribute(kAttrStandardInformation, 0);
        out.names[0] = record.FindAttribute(kAttrFileName, 0);
        out.names[1] = record.FindAttribute(kAttrFileName, 1);
        if (!out.names[0]) out.removedName = record.FindRemovedFileName();
        out.searchData = true;
        return;
    }
    // One walk of the base record finds them all, the first $STANDARD_INFORMATION included.
    RecordAttributes* o = &out;
    record.Base().VisitAttributes([o](const Attribute& a) {
        switch (a.Type()) {
            case kAttrStandardInformation:
                if (!o->standardInformation) o->standardInformation = a;
                break;
            case kAttrFileName:
                ++o->nameCount;
                if (!o->names[0]) {
                    o->names[0] = a;
                } else if (!o->names[1]) {
                    o->names[1] = a;
                }
                break;
            case kAttrData:
                if (a.IsNamed()) {
                    o->namedData = true;
                    break;
                }
                if (o->dataCount < RecordAttributes::kMaxData) {
                    o->data[o->dataCount++] = a;
                } else {
                    o->searchData = true;
                }
                break;
            default:
                break;
        }
        return true;
    });
}

bool IsMetadataFile(const RecordAttributes& attributes) {
    StandardInformation info;
    constexpr uint32_t kBoth = kFileAttrSystem | kFileAttrHidden;
    if (!attributes.standardInformation || !ReadStandardInformation(*attributes.standardInformation, info) ||
        (info.fileAttributes & kBoth) != kBoth)
        return false;
    FileNameView first;
    if (!ViewFileName(attributes.names[0], first)) return false;
    std::string& name = t_scratch.name;
    platform::Utf16LeToUtf8UntilZero(first.units.data(), first.units.size() / 2, name);
    return SystemFileCodeOf(name) >= 0;
}

std::unique_ptr<CNTFSFileProperties> CreateNtfsProperties(int64_t recordSector, const FileRecordSet& record,
                                                          NtfsRecordFacts* facts) {
    RecordAttributes attributes;
    GatherAttributes(record, attributes);
    return CreateNtfsProperties(recordSector, record, attributes, facts);
}

std::unique_ptr<CNTFSFileProperties> CreateNtfsProperties(int64_t recordSector, const FileRecordSet& record,
                                                          const RecordAttributes& gathered,
                                                          NtfsRecordFacts* factsOut) {
    if (!record.IsValid()) return nullptr;
    FileNameView first;
    FileNameView second;
    const bool hasFirst = ViewFileName(gathered.names[0], first) ||
                          (!gathered.removedName.empty() && ViewFileNameValue(gathered.removedName, first));
    const bool hasSecond = ViewFileName(gathered.names[1], second);
    const FileNameView* chosen = nullptr;
    if (hasSecond && second.nameSpace == kNameWin32) {
        chosen = &second;
    } else if (hasFirst) {
        chosen = &first;
    }
    if (!chosen || chosen->units.empty()) return nullptr;

    NtfsRecordFacts facts;
    if (hasSecond && second.parent >= kFirstUserParent) {
        facts.parent = second.parent;
    } else if (hasFirst && first.parent >= kFirstUserParent) {
        facts.parent = first.parent;
    } else {
        facts.parent = chosen->parent;
    }

    NTFSPropertiesRecord p;
    if (chosen->flags & kFileNameFlagFolder) p.attributes |= kAttrFolder;
    std::string& name = t_scratch.name;
    platform::Utf16LeToUtf8UntilZero(chosen->units.data(), chosen->units.size() / 2, name);
    if (name.empty()) return nullptr;
    if (!PassesTypeFilter(name.c_str(), (p.attributes & kAttrFolder) != 0)) return nullptr;
    p.name = name;
    p.creationTime = chosen->creationTime;
    p.modificationTime = chosen->modificationTime;
    p.accessTime = chosen->accessTime;
    int64_t size = chosen->dataSize;

    const auto& si = gathered.standardInformation;
    StandardInformation info;
    if (si && si->Length() >= size_t{si->ValueOffset()} + kStandardInformationUsed &&
        ReadStandardInformation(*si, info)) {
        p.creationTime = info.creationTime;
        p.modificationTime = info.modificationTime;
        p.accessTime = info.accessTime;
        p.attributes |= static_cast<uint16_t>(
            info.fileAttributes & (kFileAttrReadOnly | kFileAttrHidden | kFileAttrSystem | kFileAttrArchive));
    }
    if (!record.IsInUse()) p.state |= kStateDeleted;
    p.recordSector = recordSector;

    DataFacts data = ReadData(record, gathered, facts);
    p.attributes |= data.attributes;
    if (data.haveSize) size = data.size;
    // A file is never both: the encrypted one is what the writer must know about.
    if ((p.attributes & kAttrCompressed) && (p.attributes & kAttrEncrypted)) p.attributes &= ~kAttrCompressed;
    // A data size past the clusters of the runs is damage: cut to them, and marked.
    const auto clusters = static_cast<uint64_t>(std::max<int64_t>(facts.dataClusters, 0));
    const auto clusterBytes = static_cast<uint64_t>(data.clusterBytes);
    const uint64_t limit = clusters == 0 || clusterBytes == 0 || clusters > UINT64_MAX / clusterBytes
                               ? UINT64_MAX
                               : clusters * clusterBytes;
    p.size = CapFileSize(static_cast<uint64_t>(size), limit, p.state);
    p.storedRuns = std::move(data.stored);
    if (!record.Extensions().empty()) {
        p.extensionRecords.reserve(record.Extensions().size());
        for (const ExtensionRecord& e : record.Extensions())
            p.extensionRecords.push_back({e.sector, static_cast<uint64_t>(e.recordNumber)});
    }
    auto properties = CNTFSFileProperties::InitFromRecord(p);
    if (properties && factsOut) *factsOut = facts;
    return properties;
}

void CreateStreamProperties(const CNTFSFileProperties& file, const FileRecordSet& record,
                            const RecordAttributes& gathered, int64_t clusterBytes,
                            std::vector<std::unique_ptr<CNTFSFileProperties>>& out) {
    if (!record.IsValid() || (!gathered.namedData && !gathered.searchData)) return;
    // One walk finds every piece of every stream; the records the views point into stay loaded
    // in the set.
    struct Piece {
        std::string name;
        Attribute attribute;
        int64_t sector;
    };
    std::vector<Piece> pieces;
    for (int index = 0;; ++index) {
        int64_t sector = -1;
        const auto a = record.FindAttribute(kAttrData, index, &sector);
        if (!a) break;
        if (!a->IsNamed()) continue;
        std::string name = a->Name();
        if (!name.empty()) pieces.push_back({std::move(name), *a, sector});
    }
    if (pieces.empty()) return;
    // Pieces of one stream together, the streams in the order they were first found.
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<size_t> firstOf(pieces.size());
    std::map<std::string_view, size_t> first;
    for (size_t i = 0; i < pieces.size(); ++i)
        firstOf[i] = first.try_emplace(pieces[i].name, i).first->second;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return firstOf[x] < firstOf[y]; });

    const bool hostFolder = IsFolder(&file);
    const std::string_view host = file.GetName();
    for (size_t at = 0; at < order.size();) {
        const std::string& stream = pieces[order[at]].name;
        NtfsRecordFacts facts;
        DataReader reader(facts);
        bool feeding = true;
        size_t next = at;
        for (; next < order.size() && pieces[order[next]].name == stream; ++next) {
            const Piece& piece = pieces[order[next]];
            if (feeding) feeding = reader.Feed(piece.attribute, piece.sector);
        }
        at = next;
        DataFacts data = reader.Finish();

        std::string name;
        name.reserve(host.size() + 1 + stream.size());
        name.append(host).append(1, ':').append(stream);
        if (hostFolder && !PassesTypeFilter(name.c_str(), false)) continue;
        size_t characters = 0;
        for (const char c : stream) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        NTFSPropertiesRecord p;
        p.name = name;
        p.streamCharacters = static_cast<uint8_t>(std::clamp<size_t>(characters, 1, UINT8_MAX));
        p.attributes = static_cast<uint16_t>(
            (file.GetAttributes() & ~(kAttrFolder | kAttrCompressed | kAttrEncrypted)) | data.attributes);
        if ((p.attributes & kAttrCompressed) && (p.attributes & kAttrEncrypted))
            p.attributes &= ~kAttrCompressed;
        int64_t size = data.haveSize ? data.size : 0;
        if (size < 0 && !facts.resident) {
            const int64_t clusters = std::max<int64_t>(facts.dataClusters, 0);
            size = clusterBytes > 0 && clusters <= INT64_MAX / clusterBytes ? clusters * clusterBytes : 0;
        }
        p.size = static_cast<uint64_t>(std::max<int64_t>(size, 0));
        p.creationTime = file.GetCreationTime();
        p.modificationTime = file.GetModificationTime();
        p.accessTime = file.GetAccessTime();
        p.state = file.GetState();
        p.recordSector = file.GetRecordSector();
        p.storedRuns = std::move(data.stored);
        const auto extensions = file.GetExtensionRecords();
        p.extensionRecords.assign(extensions.begin(), extensions.end());
        if (auto properties = CNTFSFileProperties::InitFromRecord(p)) out.push_back(std::move(properties));
    }
}

int64_t CreateOtherNameProperties(CNTFSFileProperties& file, int64_t shownParent, const FileRecordSet& record,
                                  const RecordAttributes& attributes, std::vector<OtherName>& out) {
    if (!record.IsValid() || IsFolder(&file) || file.IsStream()) return shownParent;
    // Most records hold one name, or a Win32 name and its DOS spelling: nothing to look for.
    if (record.Extensions().empty()) {
        if (attributes.nameCount < 2) return shownParent;
        FileNameView first;
        FileNameView second;
        if (attributes.nameCount == 2 && ViewFileName(attributes.names[0], first) &&
            ViewFileName(attributes.names[1], second) &&
            (first.nameSpace == kNameDos || second.nameSpace == kNameDos))
            return shownParent;
    }
    std::vector<std::pair<int64_t, std::string>> names;
    std::set<std::pair<int64_t, std::string>> seen;
    for (int index = 0;; ++index) {
        FileNameView view;
        const auto a = record.FindAttribute(kAttrFileName, index);
        if (!a) break;
        if (!ViewFileName(a, view) || view.nameSpace == kNameDos || view.parent < kFirstUserParent) continue;
        std::string name;
        platform::Utf16LeToUtf8UntilZero(view.units.data(), view.units.size() / 2, name);
        if (name.empty() || !seen.emplace(view.parent, name).second) continue;
        names.emplace_back(view.parent, std::move(name));
    }
    const std::string_view shownName = file.GetName();
    // The shown name is the one of its text in its folder, else the first of its text.
    auto shown = std::find_if(names.begin(), names.end(),
                              [&](const auto& n) { return n.first == shownParent && n.second == shownName; });
    if (shown == names.end())
        shown =
            std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.second == shownName; });
    if (shown == names.end() || names.size() < 2) return shownParent;
    const int64_t parent = shown->first;

    NTFSPropertiesRecord p;
    p.size = file.GetFileSize();
    p.attributes = file.GetAttributes();
    p.creationTime = file.GetCreationTime();
    p.modificationTime = file.GetModificationTime();
    p.accessTime = file.GetAccessTime();
    p.state = file.GetState();
    p.recordSector = file.GetRecordSector();
    const auto extensions = file.GetExtensionRecords();
    p.extensionRecords.assign(extensions.begin(), extensions.end());
    p.manyNames = true;
    for (auto n = names.begin(); n != names.end(); ++n) {
        if (n == shown || !PassesTypeFilter(n->second.c_str(), false)) continue;
        p.name = n->second;
        // Each copy holds the runs itself: they are a few bytes, and no two nodes share them.
        p.storedRuns = StoredRunList::FromBytes(file.GetStoredRunBytes(), file.GetStoredRunSize(),
                                                file.GetResidentOffset());
        if (auto properties = CNTFSFileProperties::InitFromRecord(p))
            out.push_back({n->first, std::move(properties)});
    }
    if (!out.empty()) file.SetManyNames();
    return parent;
}

namespace {

// Metadata files are known by name only in records of at least this size.
constexpr size_t kSystemFileMinBytes = 1024;

// The parent of the base record's second name when 5 or more, else of its first when 5 or more.
int64_t ParentOfNames(const std::optional<Attribute>& first, const std::optional<Attribute>& second) {
    FileNameView name;
    if (ViewFileName(second, name) && name.parent >= kFirstUserParent) return name.parent;
    if (ViewFileName(first, name) && name.parent >= kFirstUserParent) return name.parent;
    return kUnknownRecord;
}

}  // namespace

void AppendRecordEntries(const FileRecordSet& set, int64_t sector, int64_t number, size_t recordBytes,
                         int64_t clusterBytes, BuildRecordList& into) {
    if (into.IsFull()) return;
    const FileRecord& base = set.Base();
    RecordAttributes attributes;
    GatherAttributes(set, attributes);
    if (recordBytes >= kSystemFileMinBytes && IsMetadataFile(attributes)) return;

    NtfsRecordFacts facts;
    std::unique_ptr<CNTFSFileProperties> properties = CreateNtfsProperties(sector, set, attributes, &facts);
    // A record without properties is never placed: keeping it would only cost memory.
    if (!properties) return;
    if (static_cast<int64_t>(properties->GetFileSize()) < 0 && !facts.resident && clusterBytes > 0) {
        const int64_t clusters = std::max<int64_t>(facts.dataClusters, 0);
        properties->SetFileSize(
            static_cast<uint64_t>(clusters > INT64_MAX / clusterBytes ? INT64_MAX : clusters * clusterBytes));
    }
    CNTFSBuildRecord record;
    record.folder = base.GetFlags() & kRecordFlagFolder;
    // The parent is taken from the base record's own names; those of the set may lie elsewhere.
    // Without extensions they are the names the properties came from, and facts already holds the
    // parent they give.
    record.parent = set.Extensions().empty() ? facts.parent
                                             : ParentOfNames(base.FindAttribute(kAttrFileName, 0),
                                                             base.FindAttribute(kAttrFileName, 1));
    if (record.parent == kUnknownRecord) record.parent = facts.parent;
    // Each other name (a hard link) becomes an entry of its own in its folder.
    std::vector<OtherName> others;
    if (!record.folder)
        record.parent = CreateOtherNameProperties(*properties, record.parent, set, attributes, others);
    // Each named stream becomes an entry beside its file, in the same folder.
    std::vector<std::unique_ptr<CNTFSFileProperties>> streams;
    CreateStreamProperties(*properties, set, attributes, clusterBytes, streams);
    record.properties = std::move(properties);
    // Numbers come from $MFT offsets within the device, far below the field's 62 bits.
    record.recordNumber = number >= 0 && number < kMaxBuildRecordNumber ? number : kUnknownRecord;
    const CNTFSBuildRecord& file = into.Append(std::move(record));
    const int64_t parent = file.parent;
    const int64_t recordNumber = file.recordNumber;
    for (std::unique_ptr<CNTFSFileProperties>& stream : streams) {
        if (into.IsFull()) break;
        CNTFSBuildRecord entry;
        entry.parent = parent;
        entry.properties = std::move(stream);
        entry.recordNumber = recordNumber;
        into.Append(std::move(entry));
    }
    for (OtherName& other : others) {
        if (into.IsFull()) break;
        CNTFSBuildRecord entry;
        entry.parent = other.parent;
        entry.properties = std::move(other.properties);
        entry.recordNumber = recordNumber;
        into.Append(std::move(entry));
    }
}

}  // namespace keldrin::ntfs
