/*
 * Checks that each NTFS reader writes exactly one trace line for a damaged structure and none for
 * bytes of another kind. The test builds a FILE record with an oversized attribute, and a memory
 * device holding two boot sectors. It runs every reader while the trace log goes to a per-process
 * temp folder, then reads the log back and counts the expected lines.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/ntfs/FileRecord.h"
#include "engine/ntfs/IndexRecord.h"
#include "engine/ntfs/NTFSDBR.h"
#include "engine/ntfs/NtfsLayout.h"
#include "engine/ntfs/Rejection.h"
#include "shared/Log.h"
#include "tests/ntfs/NtfsBuilders.h"

namespace keldrin::ntfs {
namespace {

using test::Bytes;

// Each search restarts one byte past the last match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each damaged structure leaves exactly one trace line naming it and the byte where it broke;
// bytes of another kind leave none, whatever reads them.
TEST(Rejection, DamageIsTracedOnceAndOtherFormatsNot) {
    test::RecordBuilder builder;
    builder.Number(77).AddStandardInformation(0);
    // The spoilt attribute starts at this offset, and the expected trace line names it as the byte
    // of rejection.
    const size_t spoilt = builder.NextOffset();
    Bytes tooLong = test::ResidentAttribute(0x80, Bytes(8));
    // A length of 4000 bytes reaches beyond the built record.
    test::Put32(tooLong, attribute_header::kLength, 4000);
    const Bytes damagedRecord = builder.Add(tooLong).Build();

    test::MemoryDevice device(8);
    // 8192 is outside the accepted sector sizes, so this sector is damaged NTFS.
    device.Write(2, test::BootSector({.bytesPerSector = 8192}));
    // A FAT OEM name marks bytes of another format, which must leave no trace.
    device.Write(4, test::BootSector({.oem = "MSDOS5.0"}));

    struct Case {
        const char* what;
        std::function<void()> read;
        std::string line;  // empty: nothing may be written
    } cases[] = {
        {"damaged FILE record",
         [&] {
             Bytes r = damagedRecord;
             FileRecord view(r, false);
         },
         "NTFS: FILE record 77 rejected at byte " + std::to_string(spoilt) +
             " of it: an attribute runs past the record's end"},
        {"damaged boot sector",
         [&] {
             CNTFSDBR boot;
             ReadBootSector(device, 2, boot);
         },
         "NTFS: boot sector at sector 2 rejected at byte 11 of it: bytes per sector not 512, 1024, 2048 or "
         "4096"},
        {"empty MFT slot",
         [] {
             Bytes zeros(1024);
             IsValidFileRecord(zeros);
             FileRecord view(zeros, false);
         },
         ""},
        {"FAT boot sector",
         [&] {
             CNTFSDBR boot;
             ReadBootSector(device, 4, boot);
         },
         ""},
        {"no INDX signature",
         [] {
             Bytes r(4096);
             IsValidIndexRecord(r);
         },
         ""},
    };

    const auto dir = std::filesystem::temp_directory_path() / ("ntfs-rejection-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto log = dir / "trace.log";
    InitLog(log.c_str(), LOGLEVEL_TRACE, LOGTYPE_NORMAL);
    for (const Case& c : cases) c.read();
    // Logging is moved off the trace file before the file is read and its folder removed.
    InitLog("", LOGLEVEL_TRACE, LOGTYPE_NORMAL);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove_all(dir);

    size_t damaged = 0;
    for (const Case& c : cases) {
        if (c.line.empty()) continue;
        ++damaged;
        EXPECT_EQ(Count(text.str(), c.line), 1u) << c.what << "\n" << text.str();
    }
    // The total number of rejection lines must equal the number of damaged cases, so the silent
    // cases added none.
    EXPECT_EQ(Count(text.str(), " rejected at byte "), damaged) << text.str();
}

}  // namespace
}  // namespace keldrin::ntfs
