#include "engine/output/ChecksumList.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

namespace keldrin::output {
namespace {

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct DigestRelease {
    void operator()(EVP_MD* type) const { EVP_MD_free(type); }
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The path below the recovery's folder: what follows the destination and the folder's own name.
std::string RelativePath(const std::string& destination, const std::string& path) {
    std::string rest = path;
    if (!destination.empty() && path.compare(0, destination.size(), destination) == 0)
        rest = path.substr(destination.size());
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    const size_t slash = rest.find('/');
    return slash == std::string::npos ? rest : rest.substr(slash + 1);
}

}  // namespace

std::string Sha256OfFile(int folder, const std::string& name) {
    // Reading back must leave the access time the recovery restored.
    int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    // Fetched and made once per thread: OpenSSL 3 looks the digest up again on every
    // EVP_sha256() initialisation, which costs more than hashing a small file.
    thread_local const std::unique_ptr<EVP_MD, DigestRelease> digestType(
        EVP_MD_fetch(nullptr, "SHA256", nullptr));
    thread_local const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    bool ok = digestType && context && EVP_DigestInit_ex2(context.get(), digestType.get(), nullptr) == 1;
    // One buffer per thread for every file: most recovered files are small, and a fresh megabyte
    // each (zeroed, mapped and unmapped) cost four times the copying itself.
    thread_local std::vector<unsigned char> buffer(size_t{1} << 18);
    while (ok) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n)) == 1;
    }
    ::close(fd);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xF];
    }
    return text;
}

std::string ChecksumLine(const std::string& hash, const std::string& path) {
    std::string escaped;
    bool escapes = false;
    for (const char c : path) {
        if (c == '\\') {
            escaped += "\\\\";
            escapes = true;
        } else if (c == '\n') {
            escaped += "\\n";
            escapes = true;
        } else {
            escaped += c;
        }
    }
    return (escapes ? "\\" : "") + hash + "  " + escaped + "\n";
}

CChecksumList::CChecksumList(std::string destination) : destination_(std::move(destination)) {
    if (!destination_.empty() && destination_.back() != '/') destination_ += '/';
}

CChecksumList::~CChecksumList() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void CChecksumList::FileWritten(const CFileNode* node, int folder, const std::string& name,
                                const std::string& path) {
    (void)node;
    Add(Sha256OfFile(folder, name), path);
}

void CChecksumList::Add(const std::string& hash, const std::string& path) {
    if (hash.empty()) {
        ++unhashed_;
        return;
    }
    if (fd_ < 0 && error_ == 0) {
        // Beside the recovery's folder, not in it: the folder holds only what was recovered until
        // the list is complete.
        std::string pattern = destination_ + ".keldrin-sums-XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
        } else {
            temporary_ = pattern;
        }
    }
    pending_ += ChecksumLine(hash, RelativePath(destination_, path));
    ++listed_;
    if (fd_ >= 0 && pending_.size() >= (size_t{1} << 16)) {
        if (!WriteAll(fd_, pending_)) error_ = errno ? errno : EIO;
        pending_.clear();
    }
}

std::string CChecksumList::Finish(const std::string& recoveryFolder, int& error) {
    error = 0;
    if (fd_ >= 0 && !pending_.empty() && !WriteAll(fd_, pending_)) error_ = errno ? errno : EIO;
    pending_.clear();
    if (fd_ >= 0 && ::fsync(fd_) != 0 && error_ == 0) error_ = errno;
    if (fd_ >= 0) ::fchmod(fd_, 0644);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (error_ != 0) {
        error = error_;
        return {};
    }
    if (temporary_.empty()) return {};
    std::string folder = recoveryFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // A recovered file may carry the name; the list never replaces it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string target = folder + "SHA256SUMS";
        if (attempt == 1) target += ".keldrin";
        if (attempt > 1) target += ".keldrin-" + std::to_string(attempt);
        int moved = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        // Some file systems (FAT through FUSE among them) do not know the flag: look first there.
        if (moved != 0 && errno == EINVAL) {
            if (::faccessat(AT_FDCWD, target.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
            } else {
                moved = ::rename(temporary_.c_str(), target.c_str());
            }
        }
        if (moved == 0) {
            temporary_.clear();
            return target;
        }
        if (errno != EEXIST) break;
    }
    error = errno;
    return {};
}

}  // namespace keldrin::output
