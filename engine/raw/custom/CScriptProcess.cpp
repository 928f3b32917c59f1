#include "engine/raw/custom/CScriptProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <vector>

namespace keldrin {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "0X" and 1 to 8 hexadecimal digits, in any case.
bool ParseHex(std::string_view text, uint32_t& value) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    value = 0;
    for (char c : text.substr(2)) {
        const int u = std::toupper(static_cast<unsigned char>(c));
        uint32_t digit = 0;
        if (u >= '0' && u <= '9') {
            digit = static_cast<uint32_t>(u - '0');
        } else if (u >= 'A' && u <= 'F') {
            digit = static_cast<uint32_t>(u - 'A' + 10);
        } else {
            return false;
        }
        value = value << 4 | digit;
    }
    return true;
}

// The items between runs of separators; empty items are not kept.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> items;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(separators, at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        items.push_back(text.substr(start, end - start));
        at = end;
    }
    return items;
}

}  // namespace

bool CScriptProcess::OpenScript(const std::string& path) {
    CloseScript();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[kMaxScriptBytes + 1];
    size_t got = 0;
    while (ok && got < sizeof buffer) {
        const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (!ok) return false;
    tooLong_ = got > kMaxScriptBytes;
    const std::string_view read(buffer, std::min(got, kMaxScriptBytes));
    text_.assign(read.substr(0, read.find('\0')));
    open_ = true;
    return true;
}

void CScriptProcess::CloseScript() {
    open_ = false;
    tooLong_ = false;
    text_.clear();
}

int CScriptProcess::LineCount() const {
    int breaks = 0;
    for (size_t at = text_.find("\r\n"); at != std::string::npos; at = text_.find("\r\n", at + 2)) ++breaks;
    return breaks + 1;  // the text after the last break is a line too, even when empty
}

bool CScriptProcess::GetLine(int n, std::string& line) const {
    line.clear();
    if (!open_ || n < 0) return false;
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t at = text_.find("\r\n", start);
        if (at == std::string::npos) return false;
        start = at + 2;
    }
    const size_t end = std::min(text_.find("\r\n", start), text_.size());
    line.assign(Trim(std::string_view(text_).substr(start, end - start)));
    return true;
}

bool CScriptProcess::ValidateScript() const {
    if (!open_ || tooLong_) return false;
    std::string line;
    for (int i = 0, count = LineCount(); i < count; ++i)
        if (!GetLine(i, line) || !CheckLine(line)) return false;
    return true;
}

bool CScriptProcess::ReadFileInfo(std::string& extension) const {
    extension.clear();
    std::string line;
    for (int i = 0; GetLine(i, line); ++i)
        if (EqualsNoCase(GetKeyword(line), "FILEINFO")) return ParseExtension(line, extension);
    return false;
}

bool CScriptProcess::ReadNextSign(int& index, CustomSignature& signature) const {
    std::string line;
    for (; GetLine(index, line); ++index) {
        if (!EqualsNoCase(GetKeyword(line), "FILESIGN")) continue;
        ++index;
        return ParseSignature(line, signature);
    }
    return false;
}

std::string CScriptProcess::GetKeyword(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    return std::string(Trim(line.substr(0, colon)));
}

std::string CScriptProcess::GetValue(std::string_view line, std::string_view key) {
    const size_t at = line.find(key);
    if (key.empty() || at == std::string_view::npos) return {};
    const size_t equals = line.find('=', at);
    if (equals == std::string_view::npos) return {};
    std::string_view name = line.substr(at, equals - at);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    if (name != key) return {};
    size_t start = equals + 1;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start < line.size() && line[start] == '"') {
        const size_t last = line.rfind('"');
        return std::string(line.substr(start, last - start + 1));
    }
    const size_t end = std::min(line.find_first_of(" \t\n", start), line.size());
    return std::string(line.substr(start, end - start));
}

bool CScriptProcess::CheckLine(std::string_view line) {
    const std::string keyword = GetKeyword(line);
    if (EqualsNoCase(keyword, "FILEINFO")) {
        std::string extension;
        return ParseExtension(line, extension);
    }
    if (EqualsNoCase(keyword, "FILESIGN")) {
        CustomSignature signature;
        return ParseSignature(line, signature);
    }
    return EqualsNoCase(keyword, "REMARK");
}

bool CScriptProcess::ParseExtension(std::string_view line, std::string& extension) {
    const std::string value = GetValue(line, "EXTNAME");
    // Quoted: an unquoted name would lose its first and last characters with the quotes.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
    const std::string_view name = std::string_view(value).substr(1, value.size() - 2);
    if (name.empty() || name.size() > 16) return false;
    // The extension ends up in file and folder names: nothing that leaves a folder or breaks a line.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '.')
            return false;
    extension.clear();
    for (char c : name) extension.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return true;
}

bool CScriptProcess::ParseSignature(std::string_view line, CustomSignature& signature) {
    line = Trim(line);
    if (line.empty()) return false;
    CustomSignature parsed;
    if (!ParseHex(GetValue(line, "OFFSET"), parsed.offset) || parsed.offset > kMaxCustomSignatureOffset)
        return false;
    const std::string type = GetValue(line, "TYPE");
    const std::string value = GetValue(line, "VALUE");
    if (type.empty() || value.empty() || value.back() == ',') return false;

    if (EqualsNoCase(type, "CHAR")) {
        // Between the first and the last double quote; "" is a signature of length 0.
        const size_t first = value.find('"');
        const size_t last = value.rfind('"');
        if (first == std::string::npos || last == first) return false;
        const std::string_view text = std::string_view(value).substr(first + 1, last - first - 1);
        if (text.size() > kMaxCustomSignatureLength) return false;
        parsed.length = static_cast<uint32_t>(text.size());
        for (size_t i = 0; i < text.size(); ++i) parsed.bytes[i] = static_cast<uint8_t>(text[i]);
    } else if (EqualsNoCase(type, "BYTE")) {
        const size_t lastComma = value.rfind(',');
        if (lastComma != std::string::npos && value.size() - lastComma - 1 > 4) return false;
        const std::vector<std::string_view> items = Split(value, ", \t");
        if (items.empty() || items.size() > kMaxCustomSignatureLength) return false;
        for (size_t i = 0; i < items.size(); ++i) {
            uint32_t byte = 0;
            if (!ParseHex(items[i], byte) || byte > 0xFF) return false;
            parsed.bytes[i] = static_cast<uint8_t>(byte);
        }
        parsed.length = static_cast<uint32_t>(items.size());
    } else {
        return false;
    }
    signature = parsed;
    return true;
}

}  // namespace keldrin
