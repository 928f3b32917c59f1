// Flash movies: the header states the uncompressed length, which is the file's for a plain movie;
// a compressed one is inflated to the end of its zlib stream.
#pragma once

#include "engine/raw/RawFileAnalyser.h"

namespace keldrin {

class FileSWFAnalyser final : public IRawFileAnalyser {
  public:
    FileSWFAnalyser() : IRawFileAnalyser(58) {}
    int CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) override;
    int FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) override;
    bool GetLeadingBytes(std::vector<uint16_t>& values) const override;
};

}  // namespace keldrin
