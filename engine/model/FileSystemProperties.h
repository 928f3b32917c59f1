// The fields that the NTFS, FAT and Ext2/3 properties share (size, attributes, three times, state,
// check state and an 8-bit mark) and the accessors that answer from them, written once. A reader's
// class derives from it and adds its own name storage, extents and record numbers; it declares its
// narrowest field first, so that field fills the tail of these instead of growing every file's block.
#pragma once

#include <cstdint>

#include "engine/model/FileProperties.h"

namespace keldrin {

template <PropertiesKind Kind>
class FileSystemProperties : public IFileProperties {
  public:
    uint64_t GetFileSize() const final { return size_; }
    uint16_t GetAttributes() const final { return attributes_; }
    uint64_t GetCreationTime() const final { return creationTime_; }
    uint64_t GetModificationTime() const final { return modificationTime_; }
    uint64_t GetAccessTime() const final { return accessTime_; }
    uint8_t GetState() const final { return state_; }
    uint8_t GetCheckState() const final { return checkState_; }
    void SetCheckState(uint8_t state) final { checkState_ = state; }
    uint32_t GetTypeCode() const final { return kTypeCodeFileSystem; }
    uint32_t GetMark() const final { return mark_; }
    int GetPropertiesKind() const final { return Kind; }

    void SetFileSize(uint64_t size) { size_ = size; }
    void SetAttributes(uint16_t attributes) { attributes_ = attributes; }
    void SetTimes(uint64_t creation, uint64_t modification, uint64_t access) {
        creationTime_ = creation;
        modificationTime_ = modification;
        accessTime_ = access;
    }
    void SetState(uint8_t state) { state_ = state; }
    void AddState(uint8_t bits) { state_ |= bits; }

  protected:
    FileSystemProperties() = default;
    FileSystemProperties(uint64_t size, uint16_t attributes) : size_(size), attributes_(attributes) {}
    ~FileSystemProperties() override = default;

    uint64_t size_ = 0;
    uint64_t creationTime_ = 0;
    uint64_t modificationTime_ = 0;
    uint64_t accessTime_ = 0;
    uint16_t attributes_ = 0;
    uint8_t state_ = 0;
    uint8_t checkState_ = 0;
    uint8_t mark_ = 0;
};

}  // namespace keldrin
