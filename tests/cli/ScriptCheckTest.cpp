// The user's file-type scripts from the command line: carve --check-scripts names every script of
// the data folder's CustomFileScript as accepted, or refused with the failing line and why (a
// refused script makes the status 3); carve finds files of a user type and recovers each from its
// start to the next file found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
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

// KELDRIN_HOME set for one run of the program.
CliRun RunWithHome(const fs::path& home, const std::vector<std::string>& arguments) {
    const char* saved = std::getenv("KELDRIN_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("KELDRIN_HOME", home.c_str(), 1);
    CliRun run = RunCli(arguments);
    if (saved) {
        ::setenv("KELDRIN_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("KELDRIN_HOME");
    }
    return run;
}

TEST(ScriptCheck, UserTypeFilesRunToTheNextFileFound) {
    ScopedTempDir dir;
    fs::create_directories(dir.path() / "CustomFileScript");
    std::ofstream(dir.path() / "CustomFileScript" / "kdb.fhs", std::ios::binary)
        << "FILEINFO: EXTNAME=\"kdbase\"\r\nFILESIGN: OFFSET=0x0 TYPE=CHAR VALUE=\"KDB1\"";
    // Two files of the type in zeros: at sector 100 (20 sectors of data) and at 160 (30 sectors).
    std::string image(400 * 512, '\0');
    std::mt19937 random(7);
    for (const auto [start, sectors] : {std::pair{100, 20}, std::pair{160, 30}}) {
        std::string data = "KDB1";
        while (data.size() < static_cast<size_t>(sectors) * 512)
            data.push_back(static_cast<char>(random() & 0xFF));
        image.replace(static_cast<size_t>(start) * 512, data.size(), data);
    }
    const fs::path path = dir.path() / "user.img";
    std::ofstream(path, std::ios::binary) << image;

    const CliRun list = RunWithHome(dir.path(), {"carve", path.string(), "--list"});
    ASSERT_EQ(list.status, 0) << list.err;
    // The first runs to the second; the last to the image's end. The whole extension names them.
    EXPECT_NE(list.out.find("unchecked\t30720\t100\tKDBASE file/FILE001.KDBASE\n"), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("unchecked\t122880\t160\tKDBASE file/FILE002.KDBASE\n"), std::string::npos)
        << list.out;
    // The largest RAW size caps a file that has nothing after it.
    const CliRun capped = RunWithHome(dir.path(), {"carve", path.string(), "--list", "--max-size", "4096"});
    EXPECT_NE(capped.out.find("unchecked\t4096\t160\t"), std::string::npos) << capped.out;
    // --types names the user's type; recovered byte for byte from the image.
    const fs::path out = dir.path() / "out";
    const CliRun recovered =
        RunWithHome(dir.path(), {"carve", path.string(), "--types", "kdbase", "--out", out.string()});
    ASSERT_EQ(recovered.status, 0) << recovered.err;
    std::ifstream in(out / "Raw Files" / "KDBASE file" / "FILE001.KDBASE", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE(bytes.str() == image.substr(100 * 512, 60 * 512)) << bytes.str().size();
}

}  // namespace
}  // namespace keldrin::testing
