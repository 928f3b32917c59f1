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

    const CCustomHeaderManage& Scripts() const { return scripts_; }

  private:
    CCustomHeaderManage scripts_;
};

// The script folders, first match first: "CustomFileScript" in the data folder, then the installed
// share/keldrin/CustomFileScript beside the program's bin folder (read-only).
std::vector<std::string> CustomScriptFolders();

// The type index of a user's extension, from 1000 on: the index already given to it (in any case),
// or the next free one. Extensions longer than the type table holds are kept by their first
// characters. -1 when the extension is empty or all indices are taken.
int CustomTypeIndex(std::string_view extension);

// Appends one CustomFileAnalyser to list unless it holds one already: one reads every script.
void AppendCustomAnalyser(std::vector<std::unique_ptr<IRawFileAnalyser>>& list);

}  // namespace keldrin
