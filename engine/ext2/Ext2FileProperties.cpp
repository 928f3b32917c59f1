/*
 * Holds the properties of one ext2/3/4 file: name, size, times, inode number, link kind and stored
 * runs. For symlinks kept in the inode and for inline files, the stored runs hold raw bytes
 * instead of extents. Instances come from the shared tree pool. Copies made for hard-link names
 * own their own runs. Save and Load write and read the fields in one fixed order, which both must
 * keep.
 */
#include "engine/ext2/Ext2FileProperties.h"

#include <new>
#include <string>

#include "engine/ext2/Ext2DataRunList.h"
#include "engine/model/FileTime.h"
#include "engine/model/SmallBlockPool.h"

namespace keldrin::ext2 {

// Trees hold one of these per file: a new field must not grow the block unnoticed.
static_assert(sizeof(CExt2FileProperties) <= 112);

void* CExt2FileProperties::operator new(size_t size) {
    void* block = TreePool().Allocate(size);
    // Throwing here means new never hands back null from an exhausted pool.
    if (!block) throw std::bad_alloc();
    return block;
}

// The pool needs the size to return the block to the right list.
void CExt2FileProperties::operator delete(void* block, size_t size) noexcept {
    if (block) TreePool().Free(block, size);
}

// The runs are rebuilt from the other's bytes, so each copy frees its own storage.
CExt2FileProperties::CExt2FileProperties(const CExt2FileProperties& other)
    : FileSystemProperties(other),
      link_(other.link_),
      manyNames_(other.manyNames_),
      name_(other.name_),
      runs_(StoredRunList::FromBytes(other.runs_.GetBytes(), other.runs_.GetSize(),
                                     other.runs_.GetResidentOffset())),
      inode_(other.inode_) {}

std::unique_ptr<CExt2FileProperties> CExt2FileProperties::AnotherName(std::string name) {
    // This is set before the copy, so both the original and the new name report the inode from
    // GetLinkKey.
    manyNames_ = true;
    auto copy = std::make_unique<CExt2FileProperties>(*this);
    copy->name_ = std::move(name);
    return copy;
}

std::unique_ptr<IDataRunList> CExt2FileProperties::GetDataRunList() const {
    // For these two kinds, runs_ holds file bytes rather than extents, so there is nothing to
    // decode.
    if (link_ == kLinkInInode || link_ == kInlineFile) return nullptr;
    std::unique_ptr<IDataRunList> decoded = runs_.GetDataRunList();
    if (!decoded) return nullptr;
    auto list = std::make_unique<CExt2DataRunList>();
    for (const Extent& e : decoded->GetExtents()) list->AddRun(e);
    return list;
}

void CExt2FileProperties::Save(std::vector<uint8_t>& bytes) const {
    StateAppender out(bytes);
    // The length is cut to 16 bits, matching the U16 that Load reads first.
    out.U16(static_cast<uint16_t>(name_.size()));
    out.Bytes(name_.data(), static_cast<uint16_t>(name_.size()));
    out.U64(size_);
    out.U16(attributes_);
    out.U64(creationTime_);
    out.U64(modificationTime_);
    out.U64(accessTime_);
    out.U8(state_);
    out.U32(runs_.IsEmpty() ? 0 : 1);
    if (!runs_.IsEmpty()) runs_.Save(out);
    out.U8(checkState_);
    out.U32(inode_);
    out.U8(link_);
    out.U8(manyNames_ ? 1 : 0);
}

std::unique_ptr<CExt2FileProperties> CExt2FileProperties::Load(StateSource& in) {
    auto p = std::unique_ptr<CExt2FileProperties>(new CExt2FileProperties);
    p->name_ = in.String(in.U16());
    p->size_ = in.U64();
    p->attributes_ = in.U16();
    p->creationTime_ = in.U64();
    p->modificationTime_ = in.U64();
    p->accessTime_ = in.U64();
    p->state_ = in.U8();
    // Any nonzero flag means runs follow; a failed run load gives null.
    if (in.U32() != 0 && !StoredRunList::Load(in, p->runs_)) return nullptr;
    p->checkState_ = in.U8();
    p->inode_ = in.U32();
    const uint8_t link = in.U8();
    p->manyNames_ = in.U8() != 0;
    // A link kind above kInlineFile or a short read marks the source failed and gives null.
    if (!in.Ok() || link > kInlineFile) {
        in.Fail();
        return nullptr;
    }
    p->link_ = link;
    return p;
}

uint64_t Ext2TimeToFileTime(uint32_t seconds) {
    // The on-disk field is signed; times before 1970 count as none.
    const auto value = static_cast<int32_t>(seconds);
    // Worked example: 0xFFFFFFFF is -1 here and gives 0; 86400 gives kFileTimeUnixEpoch + 86400 ×
    // kFileTimeTicksPerSecond.
    if (value <= 0) return 0;
    return kFileTimeUnixEpoch + static_cast<uint64_t>(value) * kFileTimeTicksPerSecond;
}

}  // namespace keldrin::ext2
