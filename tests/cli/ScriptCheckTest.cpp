// carve --check-scripts names every script of the data folder's CustomFileScript as accepted, or
// refused with the failing line and why; a refused script makes the status 3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

TEST(ScriptCheck, AcceptedOrTheFailingLine) {
    ScopedTempDir dir;
    const fs::path scripts = dir.path() / "CustomFileScript";
    fs::create_directories(scripts);
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(scripts / name, std::ios::binary) << text;
    };
    write("a-good.fhs", "FILEINFO: EXTNAME=\"kdb\"\r\nFILESIGN: OFFSET=0x0 TYPE=CHAR VALUE=\"KDB1\"");
    write("b-offset.fhs", "FILEINFO: EXTNAME=\"kdb\"\r\nFILESIGN: OFFSET=0x1F1 TYPE=CHAR VALUE=\"K\"");
    write("c-trailing.fhs", "FILEINFO: EXTNAME=\"kdb\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x4B\r\n");
    write("d-keyword.fhs", "FILEINFO: EXTNAME=\"kdb\"\r\nSIGN: OFFSET=0x0\r\nREMARK: x");
    write("notes.txt", "not a script");
    const char* saved = std::getenv("KELDRIN_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("KELDRIN_HOME", dir.path().c_str(), 1);
    const CliRun run = RunCli({"carve", "--check-scripts"});
    if (saved) {
        ::setenv("KELDRIN_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("KELDRIN_HOME");
    }
    EXPECT_EQ(run.status, 3) << run.err;
    const std::string folder = scripts.string() + "/";
    const std::string expected[] = {
        "accepted " + folder + "a-good.fhs (.KDB, 1 signature)\n",
        "refused " + folder +
            "b-offset.fhs: line 2: \"FILESIGN: OFFSET=0x1F1 TYPE=CHAR VALUE=\"K\"\": needs OFFSET",
        "refused " + folder + "c-trailing.fhs: line 3: \"\": an empty last line",
        "refused " + folder +
            "d-keyword.fhs: line 2: \"SIGN: OFFSET=0x0\": not a FILEINFO, FILESIGN or REMARK line",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = run.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << run.out;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(run.out.find("notes.txt"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace keldrin::testing
