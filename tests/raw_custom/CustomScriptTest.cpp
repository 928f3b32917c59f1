// The user's file-type scripts: the grammar line by line, whole scripts, folders and matching.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/raw/BuiltInAnalysers.h"
#include "engine/raw/RawFileType.h"
#include "engine/raw/custom/CCustomHeaderManage.h"
#include "engine/raw/custom/CScriptProcess.h"
#include "engine/raw/custom/CustomFileAnalyser.h"

namespace keldrin {
namespace {

namespace fs = std::filesystem;

struct LineCase {
    const char* line;
    bool valid;
    uint32_t offset = 0;
    std::string bytes = {};  // the signature, or the extension of a FILEINFO line
};

TEST(CustomScriptGrammarTest, EachLineIsCheckedAndParsed) {
    const std::string sixteen =
        "0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,0x10";
    const std::string fs16 = "FILESIGN: OFFSET=0X0 TYPE=BYTE VALUE=" + sixteen;
    const std::string fs17 = fs16 + ",0x11";
    const LineCase cases[] = {
        {"FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"MZ\"", true, 0, "MZ"},
        {"FILESIGN: OFFSET=0X1FE TYPE=BYTE VALUE=0X55,0XAA", false},  // past 0x1F0
        {"FILESIGN: OFFSET=0X1F0 TYPE=BYTE VALUE=0X55,0XAA", true, 0x1F0, "\x55\xAA"},
        {"FILESIGN: OFFSET=0X10 TYPE=byte VALUE=0x4D,0x5A", true, 16, "MZ"},
        {"filesign: OFFSET=0x10 TYPE=Char VALUE=\"PK\"", true, 16, "PK"},
        {"FILESIGN: offset=0X10 TYPE=BYTE VALUE=0x4D", false},  // keys are upper case
        {"FILESIGN: OFFSET=16 TYPE=CHAR VALUE=\"A\"", false},
        {"FILESIGN: OFFSET=0X TYPE=CHAR VALUE=\"A\"", false},
        {"FILESIGN: OFFSET=0XG TYPE=CHAR VALUE=\"A\"", false},
        {"FILESIGN: OFFSET=0X00000010 TYPE=CHAR VALUE=\"A\"", true, 16, "A"},
        {"FILESIGN: OFFSET=0X000000010 TYPE=CHAR VALUE=\"A\"", false},  // 11 characters
        {"FILESIGN: OFFSET = 0X4  TYPE = CHAR  VALUE = \"A B\"", true, 4, "A B"},
        {"FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"\"", true, 0, ""},  // length 0
        {"FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"0123456789ABCDEF\"", true, 0, "0123456789ABCDEF"},
        {"FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"0123456789ABCDEFG\"", false},
        {"FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=MZ", false},  // no quotes
        {"FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"", false},
        {fs16.c_str(), true, 0, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"},
        {fs17.c_str(), false},
        {"FILESIGN: OFFSET=0X0 TYPE=BYTE VALUE=0x4D,", false},
        {"FILESIGN: OFFSET=0X0 TYPE=BYTE VALUE=0x4D,,0x5A", true, 0, "MZ"},
        {"FILESIGN: OFFSET=0X0 TYPE=BYTE VALUE=0x4D,0x100", false},
        {"FILESIGN: OFFSET=0X0 TYPE=BYTE VALUE=0x4D,0x005A",
         false},  // the last item has 4 characters at most
        {"FILESIGN: OFFSET=0X0 TYPE=BYTE VALUE=4D", false},
        {"FILESIGN: OFFSET=0X0 TYPE=WORD VALUE=0x4D", false},
        {"FILESIGN: OFFSET=0X0 VALUE=0x4D", false},
        {"FILESIGN: TYPE=CHAR VALUE=\"MZ\"", false},
        {"FILEINFO: EXTNAME=\"raw5\"", true, 0, "RAW5"},
        {"  fileinfo :EXTNAME=\"raw5\"  ", true, 0, "RAW5"},
        {"FILEINFO: EXTNAME=\"0123456789abcdef\"", true, 0, "0123456789ABCDEF"},
        {"FILEINFO: EXTNAME=\"0123456789abcdefg\"", false},
        {"FILEINFO: EXTNAME=\"\"", false},
        {"FILEINFO: EXTNAME=raw5", false},  // unquoted: not cut to "AW"
        {"FILEINFO: EXTNAME=\"../x\"", false},
        {"FILEINFO: EXTNAME=\"a/b\"", false},
        {"FILEINFO: extname=\"raw\"", false},
        {"REMARK: anything = \"at all\", even FILESIGN: OFFSET=0X1FE", true},
        {"REMARK anything", false},  // no colon
        {"", false},
        {"COMMENT: x", false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CScriptProcess::CheckLine(c.line), c.valid);
        if (!c.valid) continue;
        const std::string keyword = CScriptProcess::GetKeyword(c.line);
        std::string extension;
        CustomSignature signature;
        if (CScriptProcess::ParseExtension(c.line, extension)) {
            EXPECT_EQ(extension, c.bytes);
        } else if (CScriptProcess::ParseSignature(c.line, signature)) {
            EXPECT_EQ(signature.offset, c.offset);
            EXPECT_EQ(std::string(signature.bytes.begin(), signature.bytes.begin() + signature.length),
                      c.bytes);
            EXPECT_TRUE(std::all_of(signature.bytes.begin() + signature.length, signature.bytes.end(),
                                    [](uint8_t b) { return b == 0; }));
        }
    }
}

// Damaged lines (bytes changed, cut short, quotes and commas moved) are refused or parsed within
// bounds, never read past: run under ASan this is the reader's fuzz smoke test.
TEST(CustomScriptGrammarTest, DamagedLinesStayWithinBounds) {
    const std::string seeds[] = {"FILESIGN: OFFSET=0X10 TYPE=BYTE VALUE=0x4D,,0x5A",
                                 "FILESIGN: OFFSET = 0X4  TYPE = CHAR  VALUE = \"A B\"",
                                 "FILEINFO: EXTNAME=\"raw5\""};
    const char alphabet[] = "\",=: \t\n0xXFILESIGNTYPECHARBYTEVALUEOFFSETEXTNAME\xff";
    std::mt19937 random(32);
    for (int round = 0; round < 20000; ++round) {
        std::string line = seeds[round % 3];
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
            const size_t at = random() % (line.size() + 1);
            switch (random() % 3) {
                case 0:
                    line.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                    break;
                case 1:
                    if (at < line.size()) line.erase(at, 1);
                    break;
                default:
                    line.resize(at);
                    break;
            }
        }
        CustomSignature signature;
        std::string extension;
        CScriptProcess::CheckLine(line);
        if (CScriptProcess::ParseSignature(line, signature)) {
            EXPECT_LE(signature.offset, kMaxCustomSignatureOffset) << line;
            EXPECT_LE(signature.length, kMaxCustomSignatureLength) << line;
        }
        if (CScriptProcess::ParseExtension(line, extension)) {
            EXPECT_TRUE(!extension.empty() && extension.size() <= 16) << line;
        }
    }
}

class CustomScriptFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("fhs-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
        RawFileType::ClearCustomTypes();
    }
    void TearDown() override {
        fs::remove_all(root_);
        RawFileType::ClearCustomTypes();
    }
    // Writes the lines joined by CR LF (no break after the last).
    void Script(const fs::path& path, const std::vector<std::string>& lines) {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
        std::ofstream(root_ / path, std::ios::binary) << text;
    }
    static std::array<uint8_t, 512> Sector(std::initializer_list<std::pair<size_t, std::string>> parts) {
        std::array<uint8_t, 512> sector{};
        for (const auto& [at, bytes] : parts) std::copy(bytes.begin(), bytes.end(), sector.begin() + at);
        return sector;
    }
    static std::string Match(const CCustomHeaderManage& scripts, const std::array<uint8_t, 512>& sector) {
        std::string extension;
        return scripts.MatchSector(sector, extension) ? extension : "-";
    }
    fs::path root_;
};

TEST_F(CustomScriptFolderTest, WholeScriptsAreCheckedLineByLine) {
    const std::vector<std::string> good{"REMARK: Keldrin test type", "FILEINFO: EXTNAME=\"kx1\"",
                                        "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"KX\"",
                                        "FILESIGN: OFFSET=0X8 TYPE=BYTE VALUE=0x01,0x02"};
    Script("a/good.fhs", good);
    std::vector<std::string> trailing = good;
    trailing.back() += "\r\n";  // the empty last line fails
    Script("a/trailing.fhs", {trailing});
    std::vector<std::string> bad = good;
    bad.insert(bad.begin() + 1, "");
    Script("a/empty-line.fhs", bad);
    const std::string padding(1024, 'x');  // a script of exactly 1024 bytes, then of 1025
    Script("a/at-limit.fhs", {"REMARK:" + padding.substr(0, 1024 - 7)});
    Script("a/over-limit.fhs", {"REMARK:" + padding.substr(0, 1024 - 6)});
    Script("a/no-info.fhs", {"FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"KX\""});
    Script("a/no-sign.fhs", {"FILEINFO: EXTNAME=\"kx2\""});

    const auto loads = [this](const char* name) {
        CCustomHeader header;
        return header.LoadScript((root_ / "a" / name).string());
    };
    EXPECT_TRUE(loads("good.fhs"));
    EXPECT_FALSE(loads("trailing.fhs"));
    EXPECT_FALSE(loads("empty-line.fhs"));
    EXPECT_TRUE(loads("at-limit.fhs"));
    EXPECT_FALSE(loads("over-limit.fhs"));
    EXPECT_FALSE(loads("missing.fhs"));

    CCustomHeader header;
    ASSERT_TRUE(header.LoadScript((root_ / "a" / "good.fhs").string()));
    EXPECT_EQ(header.GetExtension(), "KX1");
    ASSERT_EQ(header.Signatures().size(), 2u);
    EXPECT_EQ(header.Signatures()[1].offset, 8u);
    // Every signature must hold.
    EXPECT_TRUE(header.MatchSector(Sector({{0, "KX"}, {8, "\x01\x02"}})));
    EXPECT_FALSE(header.MatchSector(Sector({{0, "KX"}, {8, "\x01\x03"}})));
    EXPECT_FALSE(header.MatchSector(Sector({{0, "KY"}, {8, "\x01\x02"}})));

    // Loaded, but never a match: no extension to name the type, or nothing to look for.
    ASSERT_TRUE(header.LoadScript((root_ / "a" / "no-info.fhs").string()));
    EXPECT_EQ(header.GetExtension(), "");
    ASSERT_TRUE(header.LoadScript((root_ / "a" / "no-sign.fhs").string()));
    EXPECT_FALSE(header.MatchSector(Sector({})));
}

TEST_F(CustomScriptFolderTest, FirstMatchWinsInFolderOrder) {
    Script("a/20-second.fhs", {"FILEINFO: EXTNAME=\"two\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"AB\""});
    Script("a/10-first.FHS", {"FILEINFO: EXTNAME=\"one\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"A\""});
    Script("a/05-broken.fhs", {"FILEINFO: EXTNAME=\"bad\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=A"});
    Script("a/00-other.txt", {"FILEINFO: EXTNAME=\"txt\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"A\""});
    Script("a/01-no-name.fhs", {"FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"A\""});
    Script("b/00-installed.fhs", {"FILEINFO: EXTNAME=\"inst\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"\""});

    CCustomHeaderManage scripts;
    scripts.LoadFolders({(root_ / "a").string(), (root_ / "missing").string(), (root_ / "b").string()});
    EXPECT_EQ(scripts.Headers().size(), 4u);  // the broken script and the .txt are left out
    EXPECT_EQ(Match(scripts, Sector({{0, "AB"}})), "ONE");
    // Only the second folder's script, whose empty signature every sector matches, takes the rest.
    EXPECT_EQ(Match(scripts, Sector({{0, "BA"}})), "INST");
    scripts.LoadFolder((root_ / "a").string());
    EXPECT_EQ(Match(scripts, Sector({{0, "BA"}})), "-");
    scripts.LoadFolder((root_ / "missing").string());
    EXPECT_TRUE(scripts.Headers().empty());
}

TEST_F(CustomScriptFolderTest, AnalyserGivesTypesFromOneThousandByExtension) {
    Script("a/1.fhs", {"FILEINFO: EXTNAME=\"kxa\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"KA\""});
    Script("a/2.fhs", {"FILEINFO: EXTNAME=\"kxb\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"KB\""});
    Script("a/3.fhs", {"FILEINFO: EXTNAME=\"KXA\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"KC\""});
    Script("a/4.fhs", {"FILEINFO: EXTNAME=\"longname\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"KD\""});
    Script("a/5.fhs", {"FILEINFO: EXTNAME=\"longnamf\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"KE\""});
    CustomFileAnalyser analyser({(root_ / "a").string()});
    EXPECT_EQ(analyser.GetAnalyserId(), kCustomAnalyserId);

    const auto typeOf = [&analyser](const char* mark) {
        std::array<uint8_t, 512> sector = Sector({{0, mark}});
        CRawFileInfo candidate;
        if (!analyser.CheckSignature(sector.data(), candidate)) return -1;
        EXPECT_EQ(candidate.size, 0);
        EXPECT_EQ(analyser.FindFileSize(candidate, nullptr), 0);
        return candidate.type;
    };
    EXPECT_EQ(typeOf("KB"), 1000);  // in the order first met, not the scripts' order
    EXPECT_EQ(typeOf("KA"), 1001);
    EXPECT_EQ(typeOf("KC"), 1001);  // the same extension in another script
    EXPECT_EQ(typeOf("KB"), 1000);
    EXPECT_EQ(typeOf("ZZ"), -1);
    EXPECT_EQ(RawFileType::Extension(1000), std::string("KXB"));
    // Long extensions are kept whole: two that differ only at their end are two types, each found
    // again by its own name rather than given a new index per sector.
    EXPECT_EQ(typeOf("KD"), 1002);
    EXPECT_EQ(typeOf("KD"), 1002);
    EXPECT_EQ(typeOf("KE"), 1003);
    EXPECT_EQ(RawFileType::Extension(1002), std::string("LONGNAME"));
    EXPECT_EQ(RawFileType::Description(1002), std::string("LONGNAME file"));
    EXPECT_EQ(CustomTypeIndex("kxb"), 1000);
    EXPECT_EQ(CustomTypeIndex(""), -1);
}

TEST_F(CustomScriptFolderTest, ScanIsAskedOnlyAboutSectorsWithTheScriptsLeadingBytes) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> scripts;
        int offset;  // -1: every sector is asked about
        std::vector<uint16_t> values;
    };
    const std::string info = "FILEINFO: EXTNAME=\"kx\"";
    const auto sign = [](const char* offset, const char* value) {
        return std::string("FILESIGN: OFFSET=") + offset + " TYPE=CHAR VALUE=\"" + value + "\"";
    };
    const Case cases[] = {
        {"two at offset 0", {{info, sign("0X0", "MZ")}, {info, sign("0X0", "PK\x03")}}, 0, {0x4B50, 0x5A4D}},
        {"the bytes all share",
         {{info, sign("0X10", "ABCDEF")}, {info, sign("0X0", "Z"), sign("0X12", "CD")}},
         0x12,
         {0x4443}},
        {"no common place", {{info, sign("0X0", "MZ")}, {info, sign("0X8", "PK")}}, -1, {}},
        {"one byte only", {{info, sign("0X0", "M")}}, -1, {}},
        {"length 0 matches all", {{info, sign("0X0", "MZ")}, {info, sign("0X0", "")}}, -1, {}},
        // A script that cannot match does not hold the others back.
        {"no extension", {{info, sign("0X4", "MZ")}, {sign("0X0", "")}}, 4, {0x5A4D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "a");
        fs::create_directories(root_ / "a");
        for (size_t i = 0; i < c.scripts.size(); ++i) Script("a/" + std::to_string(i) + ".fhs", c.scripts[i]);
        const CustomFileAnalyser analyser({(root_ / "a").string()});
        EXPECT_TRUE(analyser.CanMatch());
        std::vector<uint16_t> values;
        EXPECT_EQ(analyser.GetLeadingBytes(values), c.offset >= 0);
        if (c.offset >= 0) {
            EXPECT_EQ(analyser.GetLeadingBytesOffset(), c.offset);
            EXPECT_EQ(values, c.values);
        }
    }
}

// Sets an environment variable for the life of the object.
class EnvSet {
  public:
    EnvSet(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvSet() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST_F(CustomScriptFolderTest, ScriptsAreLookedForInTheDataFolderFirst) {
    EnvSet home("KELDRIN_HOME", (root_ / "home").string());
    const std::vector<std::string> folders = CustomScriptFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front(), (root_ / "home" / "CustomFileScript").string());
    if (folders.size() > 1) {
        EXPECT_TRUE(folders[1].ends_with("share/keldrin/CustomFileScript")) << folders[1];
    }
}

TEST_F(CustomScriptFolderTest, FactoryAddsOneAnalyserWhenAScriptCanMatch) {
    EnvSet home("KELDRIN_HOME", (root_ / "home").string());
    const auto customCount = [](const RawAnalysers& list) {
        return std::count_if(list.begin(), list.end(),
                             [](const auto& a) { return a->GetAnalyserId() == kCustomAnalyserId; });
    };
    RawAnalysers chosen, all;
    BuildAnalyserList(1000, chosen);
    AppendAllAnalysers(all);
    EXPECT_EQ(customCount(chosen), 0);  // no scripts: nothing to ask about every sector
    EXPECT_EQ(customCount(all), 0);

    fs::create_directories(root_ / "home" / "CustomFileScript");
    Script("home/CustomFileScript/k.fhs",
           {"FILEINFO: EXTNAME=\"kx\"", "FILESIGN: OFFSET=0X0 TYPE=CHAR VALUE=\"KX\""});
    BuildAnalyserList(1000, chosen);
    BuildAnalyserList(33, chosen);
    BuildAnalyserList(1001, chosen);
    EXPECT_EQ(customCount(chosen), 1);  // one reads every script, however many user types are chosen
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen.front()->GetAnalyserId(), kCustomAnalyserId);
    AppendAllAnalysers(all);
    EXPECT_EQ(all.back()->GetAnalyserId(), kCustomAnalyserId);
    EXPECT_EQ(customCount(all), 1);
}

}  // namespace
}  // namespace keldrin
