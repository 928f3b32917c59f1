// The RAW analyser of the user's own file types: a sector that one of the scripts matches is a
// candidate of that script's type, numbered from 1000 in the order the extensions are first met.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/raw/RawFileAnalyser.h"
#include "engine/raw/custom/CCustomHeaderManage.h"

namespace keldrin {

class CustomFileAnalyser final : public IRawFileAnalyser {
  public:
    // Reads the scripts of CustomScriptFolders().
    CustomFileAnalyser();
    explicit CustomFileAnalyser(const std::vector<std::string>& folders);

    // Decides nothing: a script states no size.
    int FindFileSize(CRawFileInfo& candidate, IStorageDevice* device) override;
    int CheckSignature(const uint8_t* sector, CRawFileInfo& candidate) override;
    // The two bytes at one offset that every script able to match names (from a signature of at
    // least two bytes), so that the scan asks about those sectors only. False when the scripts share
    // no such offset (or one has a signature of length 0): then every sector is asked about.
    bool GetLeadingBytes(std::vector<uint16_t>& values) const override;
    int GetLeadingBytesOffset() const override { return leadingOffset_; }

    // False when no script can match (none has both an extension and a signature).
    bool CanMatch() const { return canMatch_; }
    const CCustomHeaderManage& Scripts() const { return scripts_; }

  private:
    void FindLeadingBytes();

    CCustomHeaderManage scripts_;
    bool canMatch_ = false;
    int leadingOffset_ = -1;
    std::vector<uint16_t> leadingValues_;
};

// The script folders, first match first: "CustomFileScript" in the data folder, then the installed
// share/keldrin/CustomFileScript beside the program's bin folder (read-only).
std::vector<std::string> CustomScriptFolders();

// The type index of a user's extension, from 1000 on: the index already given to it (in any case),
// or the next free one. Extensions longer than the type table holds are kept by their first
// characters. -1 when the extension is empty or all indices are taken.
int CustomTypeIndex(std::string_view extension);

// Gives every script of CustomScriptFolders() its type index now, so that settings and type
// lists can name the user's types before a scan; the number of types registered in all.
int RegisterCustomTypes();

// Appends one CustomFileAnalyser to list unless it holds one already (one reads every script) or no
// script can match: an analyser asked about every sector for nothing would slow every RAW scan.
void AppendCustomAnalyser(std::vector<std::unique_ptr<IRawFileAnalyser>>& list);

}  // namespace keldrin
