// The example scripts installed with the program are valid and find their formats: the first
// sector of real SQLite, 7-Zip, Matroska and WebM files, and nothing in files of other kinds.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/raw/custom/CCustomHeaderManage.h"
#include "engine/raw/custom/CScriptProcess.h"

namespace keldrin {
namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(KELDRIN_SOURCE_DIR) / "engine/raw/custom/CustomFileScript";

TEST(ShippedScripts, EveryScriptIsValid) {
    int scripts = 0;
    for (const auto& entry : fs::directory_iterator(kScripts)) {
        CScriptProcess script;
        ASSERT_TRUE(script.OpenScript(entry.path().string())) << entry.path();
        EXPECT_TRUE(script.ValidateScript()) << entry.path();
        ++scripts;
    }
    EXPECT_EQ(scripts, 3);
}

TEST(ShippedScripts, FindTheirFormatsInRealFiles) {
    const fs::path corpus = KELDRIN_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "needs the corpus";
    CCustomHeaderManage scripts;
    scripts.LoadFolder(kScripts.string());
    ASSERT_EQ(scripts.Headers().size(), 3u);
    const struct {
        const char* file;
        const char* extension;  // "" for none
    } cases[] = {
        {"mimetype/sqlite.sqlite", "SQLITE"},
        {"mimetype/7z.7z", "7Z"},
        {"magika/mitra/sevenzip/7-zip.7z", "7Z"},
        {"exiftool/Matroska.mkv", "MKV"},
        {"magika/mitra/webm/webm.webm", "MKV"},
        {"exiftool/Canon.jpg", ""},
        {"exiftool/DICOM.dcm", ""},
    };
    for (const auto& c : cases) {
        const fs::path path = corpus / c.file;
        if (!fs::exists(path)) {
            ADD_FAILURE() << "missing sample " << path;
            continue;
        }
        std::array<uint8_t, 512> sector{};
        std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(sector.data()), sector.size());
        std::string extension;
        const bool matched = scripts.MatchSector(sector, extension);
        EXPECT_EQ(matched ? extension : std::string(), c.extension) << c.file;
    }
}

}  // namespace
}  // namespace keldrin
