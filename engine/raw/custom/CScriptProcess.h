// Reads and checks one user file-type script (".fhs"): CR LF separated lines of
//   FILEINFO: EXTNAME="ext"
//   FILESIGN: OFFSET=0x10 TYPE=CHAR VALUE="text"   or   TYPE=BYTE VALUE=0x4D,0x5A
//   REMARK: any text
// at most 1024 bytes in all. Every line must pass, or the script is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/raw/custom/CustomSignature.h"

namespace keldrin {

class CScriptProcess {
  public:
    static constexpr size_t kMaxScriptBytes = 1024;

    // Reads the file (read-only; scripts of the installed folder are not writable); false when it
    // cannot be read. A script already open is closed first.
    bool OpenScript(const std::string& path);
    void CloseScript();

    // True when a script is open, at most 1024 bytes long, and every line passes CheckLine.
    bool ValidateScript() const;
    // Line n (from 0) without the spaces and tabs at its ends; false when the script has fewer
    // than n line breaks.
    bool GetLine(int n, std::string& line) const;
    // The first FILEINFO line's extension, upper case; false when there is none or it is not valid.
    bool ReadFileInfo(std::string& extension) const;
    // From line index on, the next FILESIGN line, parsed; index moves past it. False when no
    // FILESIGN line is left or the one found is not valid.
    bool ReadNextSign(int& index, CustomSignature& signature) const;

    // The text before the first colon, without surrounding spaces and tabs; empty when there is no colon.
    static std::string GetKeyword(std::string_view line);
    // The value of key=...: quoted (both quotes kept, to the line's last quote) or up to the next
    // space, tab or line feed. Empty when the key is not there or is not followed by "=".
    static std::string GetValue(std::string_view line, std::string_view key);
    static bool CheckLine(std::string_view line);
    static bool ParseExtension(std::string_view line, std::string& extension);
    static bool ParseSignature(std::string_view line, CustomSignature& signature);

  private:
    int LineCount() const;

    bool open_ = false;
    bool tooLong_ = false;
    std::string text_;  // up to the first zero byte
};

}  // namespace keldrin
