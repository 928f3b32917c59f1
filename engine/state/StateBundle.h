// The exported bundle (".rsf"): every state file of the data folder packed into one file with a
// checksum, to be imported on another occasion or machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace keldrin {

inline constexpr size_t kBundleHeaderSize = 24;
inline constexpr size_t kBundleEntrySize = 280;
inline constexpr size_t kBundleNameSize = 260;
inline constexpr uint64_t kMaxBundleFiles = 10;

enum class BundleResult {
    kOk,
    kInvalid,  // wrong magic, too many files, a hostile name or a checksum that differs
    kFailed,   // a file that cannot be read or written, an entry past the bundle's end
};

// The bundle's CRC: polynomial 0x1770, most significant bit first, from 0, no final inversion.
uint32_t BundleCrc(std::span<const uint8_t> bytes);

// Packs the "*.rdf" files of folder into path; a bundle that cannot be completed is deleted.
BundleResult ExportStateFile(const std::string& path, const std::string& folder);
// Unpacks path into folder. Entry names with a folder part, "." or "..", or that are not "*.rdf"
// are refused before anything is written, so nothing lands outside folder. The files written
// before a checksum failure stay (the caller then promotes nothing).
BundleResult ImportStateFile(const std::string& path, const std::string& folder);

// The name offered for an export: "YYYY-MM-DD_HH_MM_KPX_CR.rsf" (mode 1) or "..._PR.rsf".
std::string DefaultBundleName(int mode, int year, int month, int day, int hour, int minute);

}  // namespace keldrin
