/*
 * Checks the user file-type scripts in a list of folders. Each folder's ".fhs" files, with the
 * extension matched in any case, are sorted by path and opened and validated through
 * CScriptProcess. An accepted script reports its extension and the number of signatures, counted
 * by calling ReadNextSign until it fails. A refused script is explained first by its size, then by
 * the first line CheckLine rejects, which Why turns into the grammar rule it breaks. CheckScripts
 * returns the number of refused scripts and notes when no folder held any.
 */
#include "cli/ScriptCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "cli/TreeListing.h"
#include "engine/raw/custom/CScriptProcess.h"

namespace keldrin::cli {
namespace {

bool IsScriptName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // Lowercased so that ".FHS" or ".Fhs" also counts as a script.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".fhs";
}

// A path for one line of output: each name escaped as listings escape them, joined by "/".
std::string PrintablePath(const std::string& path) {
    std::string out;
    size_t start = 0;
    for (;;) {
        // Split on '/' first because EscapeName escapes '/' itself: escaping the whole path at
        // once would turn every separator into "\x2f".
        const size_t slash = path.find('/', start);
        out += EscapeName(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return out;
        out += '/';
        start = slash + 1;
    }
}

// Why a line the script reader refuses is refused, in the words of the script's grammar.
std::string Why(const std::string& line, bool last) {
    if (line.empty())
        return last ? "an empty last line (the script must not end with a line break)" : "an empty line";
    // The keyword is compared in upper case, so "filesign" gets the same explanation as
    // "FILESIGN".
    const std::string keyword = CScriptProcess::GetKeyword(line);
    std::string upper = keyword;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "FILEINFO") return "EXTNAME must be a quoted text of 1 to 16 characters";
    if (upper == "FILESIGN")
        return "needs OFFSET=0x... (at most 0x1F0), TYPE=CHAR or BYTE and a VALUE of at most 16 bytes "
               "(a quoted text, or bytes like 0x4D,0x5A)";
    return "not a FILEINFO, FILESIGN or REMARK line (keyword, colon, rest)";
}

}  // namespace

int CheckScripts(const std::vector<std::string>& folders, std::ostream& out) {
    int refused = 0;
    int seen = 0;
    for (const std::string& folder : folders) {
        std::error_code error;
        std::vector<std::filesystem::path> scripts;
        // With the error_code overload, a missing or unreadable folder adds no scripts and does
        // not throw; iteration stops at the first error.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (IsScriptName(it->path())) scripts.push_back(it->path());
        // Directory order is unspecified, so sorting gives the same output order on every run.
        std::sort(scripts.begin(), scripts.end());
        for (const std::filesystem::path& path : scripts) {
            ++seen;
            const std::string name = PrintablePath(path.string());
            CScriptProcess script;
            if (!script.OpenScript(path.string())) {
                out << "refused " << name << ": cannot be read\n";
                ++refused;
                continue;
            }
            if (script.ValidateScript()) {
                std::string extension;
                script.ReadFileInfo(extension);
                int signatures = 0;
                CustomSignature signature;
                for (int index = 0; script.ReadNextSign(index, signature);) ++signatures;
                out << "accepted " << name << " (." << extension << ", " << signatures
                    << (signatures == 1 ? " signature)\n" : " signatures)\n");
                continue;
            }
            ++refused;
            std::error_code sizeError;
            // The size is tested before the lines, because a script that is too long can have only
            // valid lines.
            if (std::filesystem::file_size(path, sizeError) > CScriptProcess::kMaxScriptBytes) {
                out << "refused " << name << ": longer than " << CScriptProcess::kMaxScriptBytes
                    << " bytes\n";
                continue;
            }
            std::string line;
            int n = 0;
            while (script.GetLine(n, line) && CScriptProcess::CheckLine(line)) ++n;
            std::string next;
            // When there is no line after n, the refused line is the last one. Why uses this to
            // tell a trailing line break from an empty line in the middle.
            const bool last = !script.GetLine(n + 1, next);
            out << "refused " << name << ": line " << (n + 1) << ": \"" << EscapeName(line)
                << "\": " << Why(line, last) << "\n";
        }
    }
    // Counted over all folders, so the note appears only when none of them held a script.
    if (seen == 0) {
        out << "no scripts (*.fhs) in";
        for (const std::string& folder : folders) out << " " << PrintablePath(folder);
        out << "\n";
    }
    return refused;
}

}  // namespace keldrin::cli
