#include "engine/fat/OemCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/Utf16.h"

namespace keldrin::fat {
namespace {

// What iconv_open answers for a code page it does not know.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

// One converter per thread and code page: an iconv handle keeps a state, so threads cannot share
// it, and opening one costs more than converting a name.
class Converter {
  public:
    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { Close(); }

    // The handle for name, null when iconv does not know it.
    iconv_t For(std::string_view name) {
        if (!opened_ || name != name_) {
            Close();
            name_ = std::string(name);
            handle_ = iconv_open("UTF-8", name_.c_str());
            opened_ = true;
        }
        return handle_;
    }

  private:
    void Close() {
        if (handle_ != kNoConverter) iconv_close(handle_);
        handle_ = kNoConverter;
        opened_ = false;
    }

    std::string name_;
    iconv_t handle_ = kNoConverter;
    bool opened_ = false;
};

Converter& ThreadConverter() {
    thread_local Converter converter;
    return converter;
}

void AppendLatin1(std::string& out, std::span<const uint8_t> bytes) {
    for (const uint8_t c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            platform::AppendUtf8(out, c);
        }
    }
}

// Converts bytes through handle onto out.
void Convert(iconv_t handle, std::string& out, std::span<const uint8_t> bytes) {
    iconv(handle, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for each name
    // A byte of an OEM code page is at most 3 bytes of UTF-8 (a character of the Basic
    // Multilingual Plane); a pair of a double-byte page is no more.
    char buffer[3 * 16];
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t piece = std::min<size_t>(bytes.size() - at, 16);
        char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes.data() + at));
        size_t inLeft = piece;
        char* outAt = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(handle, &in, &inLeft, &outAt, &outLeft);
        out.append(buffer, static_cast<size_t>(outAt - buffer));
        const size_t used = piece - inLeft;
        at += used;
        if (done == static_cast<size_t>(-1) && (errno != E2BIG || used == 0)) {
            // A byte without a character, or a lead byte with no second one: one "_" for it.
            out.push_back('_');
            ++at;
            iconv(handle, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

}  // namespace

bool IsKnownCodePage(std::string_view name) {
    if (name.empty()) return false;
    const iconv_t handle = ThreadConverter().For(name);
    if (handle == kNoConverter) return false;
    static constexpr uint8_t kAscii[] = {'A', 'z', '0', '~', ' '};
    std::string text;
    Convert(handle, text, kAscii);
    return text == "Az0~ ";
}

void AppendOemText(std::string& out, std::span<const uint8_t> bytes, std::string_view codePage) {
    size_t plain = 0;
    while (plain < bytes.size() && bytes[plain] < 0x80) ++plain;
    out.append(reinterpret_cast<const char*>(bytes.data()), plain);
    if (plain == bytes.size()) return;
    const std::span<const uint8_t> rest = bytes.subspan(plain);
    const iconv_t handle = codePage.empty() ? kNoConverter : ThreadConverter().For(codePage);
    if (handle == kNoConverter) {
        AppendLatin1(out, rest);
        return;
    }
    Convert(handle, out, rest);
}

}  // namespace keldrin::fat
