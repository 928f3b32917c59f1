#include "platform/Utf16.h"

namespace keldrin::platform {
namespace {

template <typename Unit>
void Append(std::string& out, size_t count, Unit unitAt) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = unitAt(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            const uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back('_');
            continue;
        }
        AppendUtf8(out, u);
    }
}

template <typename Unit>
std::string Convert(size_t count, Unit unitAt) {
    std::string out;
    out.reserve(count);
    Append(out, count, unitAt);
    return out;
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf16LeToUtf8(const uint8_t* bytes, size_t count) {
    return Convert(count,
                   [bytes](size_t i) { return uint32_t{bytes[2 * i]} | uint32_t{bytes[2 * i + 1]} << 8; });
}

void Utf16LeToUtf8UntilZero(const uint8_t* bytes, size_t count, std::string& out) {
    const auto unitAt = [bytes](size_t i) {
        return uint32_t{bytes[2 * i]} | uint32_t{bytes[2 * i + 1]} << 8;
    };
    out.clear();
    // Most names are ASCII and no longer than an NTFS name may be: gathered here, they go over in
    // one piece.
    char ascii[256];
    if (count <= sizeof ascii) {
        size_t n = 0;
        while (n < count && unitAt(n) != 0 && unitAt(n) < 0x80) {
            ascii[n] = static_cast<char>(unitAt(n));
            ++n;
        }
        if (n == count || unitAt(n) == 0) {
            out.assign(ascii, n);
            return;
        }
    }
    size_t length = 0;
    while (length < count && unitAt(length) != 0) ++length;
    Append(out, length, unitAt);
}

std::string Utf16ToUtf8(const char16_t* units, size_t count) {
    return Convert(count, [units](size_t i) { return uint32_t{units[i]}; });
}

}  // namespace keldrin::platform
