// The SHA-256 checksums of the files a recovery writes, kept as the recovery goes in the list
// format that `sha256sum -c` reads, so a user can check later that the copies are unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "engine/output/FileRecoverWriter.h"

namespace keldrin::output {

// The SHA-256 of the file name below the open folder (AT_FDCWD: name is a path), read back from
// the destination, as 64 lower-case hex digits; empty when it cannot be read. Never follows a
// symbolic link at name's end.
std::string Sha256OfFile(int folder, const std::string& name);

// One "HASH  PATH" line; a path holding "\\" or a line break is escaped and the line starts with
// "\\", as sha256sum writes and reads such names.
std::string ChecksumLine(const std::string& hash, const std::string& path);

// Gathers the lines of one recovery into a hidden file of the destination and moves it into the
// recovery's folder at the end. Paths are relative to that folder.
class CChecksumList final : public IWrittenFileObserver {
  public:
    // destination: the folder the recovery's own folder is made in.
    explicit CChecksumList(std::string destination);
    ~CChecksumList();
    CChecksumList(const CChecksumList&) = delete;
    CChecksumList& operator=(const CChecksumList&) = delete;

    void FileWritten(const CFileNode* node, int folder, const std::string& name,
                     const std::string& path) override;
    // The line of a file whose checksum was taken already (empty: it could not be read back).
    void Add(const std::string& hash, const std::string& path);

    // Moves the list into recoveryFolder as "SHA256SUMS" ("SHA256SUMS.keldrin", then numbered,
    // when a recovered file took that name). The path written, or empty when the list could not
    // be kept (error then holds the errno) or no file was written.
    std::string Finish(const std::string& recoveryFolder, int& error);

    uint64_t Listed() const { return listed_; }
    // Files written but not read back for their checksum (and so not listed).
    uint64_t Unhashed() const { return unhashed_; }

  private:
    std::string destination_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
    uint64_t listed_ = 0;
    uint64_t unhashed_ = 0;
    std::string pending_;
};

}  // namespace keldrin::output
