#include "tests/support/ImageTools.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace keldrin::testing {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> TabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

std::string LeafName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

bool MakeToolImages(const fs::path& dir, const std::string& only, const std::string& options) {
    const fs::path script = fs::path(KELDRIN_CORPUS_DIR).parent_path() / "tools" / "make-images.sh";
    if (::geteuid() != 0 || !fs::is_regular_file(script)) return false;
    const fs::path lock = fs::temp_directory_path() / "keldrin-image-tools.lock";
    return Shell("flock " + Quoted(lock) + " " + Quoted(script) + " " + Quoted(dir) + " --only " + only +
                 (options.empty() ? "" : " " + options) + " >" + Quoted(dir / "make-images.log") + " 2>&1");
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string Capture(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    if (::pclose(pipe) != 0) return {};
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool HaveTool(const std::string& name) {
    return Shell("command -v " + name + " >/dev/null 2>&1");
}

std::vector<ManifestFile> ReadManifest(const fs::path& manifest) {
    std::vector<ManifestFile> files;
    std::ifstream in(manifest);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = TabFields(line);
        // An empty note is the last field, which the split leaves out.
        if (f.size() < 4 || f[2].size() != 64) continue;
        files.push_back({f[0], f[2], f[3] == "yes", f.size() > 4 ? f[4] : std::string()});
    }
    return files;
}

std::optional<int64_t> LayoutStart(const fs::path& layout, const std::string& fs) {
    std::ifstream in(layout);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = TabFields(line);
        if (f.size() >= 5 && f[4] == fs) return std::stoll(f[1]);
    }
    return std::nullopt;
}

std::set<std::pair<std::string, std::string>> WrittenFiles(const fs::path& dir) {
    std::set<std::pair<std::string, std::string>> written;
    std::istringstream sums(
        Capture("cd " + Quoted(dir) + " && find . -type f -print0 | xargs -0 -r sha256sum"));
    for (std::string line; std::getline(sums, line);) {
        if (line.size() < 67) continue;
        written.emplace(line.substr(0, 64), LeafName(line.substr(66)));
    }
    return written;
}

std::set<std::string> FlsNames(const fs::path& image) {
    std::set<std::string> names;
    std::istringstream lines(Capture("fls -r -p " + Quoted(image) + " 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) names.insert(LeafName(line.substr(tab + 1)));
    }
    return names;
}

}  // namespace keldrin::testing
