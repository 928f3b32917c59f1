// Which files the preview refuses, and how a copied file is told to be rich text or a Word or Excel
// document: small fixtures made here, and the corpus samples of each kind when the corpus exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/model/FileNode.h"
#include "engine/model/MyFileProperties.h"
#include "engine/preview/PreviewChecks.h"
#include "tests/support/TestFiles.h"

namespace keldrin::preview {
namespace {

namespace fs = std::filesystem;
using testing::ScopedTempDir;

TEST(PreviewChecks, CanPreviewRefusesWhatCannotBeShown) {
    constexpr uint32_t kKnown = kHasSize | kHasAttributes;
    const struct {
        const char* label;
        bool properties;
        uint64_t size;
        uint16_t attributes;
        uint32_t typeCode;
        PreviewCheck expected;
    } cases[] = {
        {"no properties", false, 0, 0, kKnown, PreviewCheck::kNoContent},
        {"empty", true, 0, 0, kKnown, PreviewCheck::kNoContent},
        {"folder", true, 4096, kAttrFolder, kKnown, PreviewCheck::kFolder},
        {"encrypted", true, 10, kAttrEncrypted, kKnown, PreviewCheck::kEncrypted},
        {"attributes not known", true, 10, kAttrFolder | kAttrEncrypted, kHasSize, PreviewCheck::kCanPreview},
        {"100 MiB", true, kMaxPreviewBytes, 0, kKnown, PreviewCheck::kCanPreview},
        {"one byte more", true, kMaxPreviewBytes + 1, 0, kKnown, PreviewCheck::kTooBig},
        {"size not known", true, kMaxPreviewBytes + 1, 0, kHasAttributes, PreviewCheck::kCanPreview},
        {"plain file", true, 1, kAttrArchive, kTypeCodeFileSystem, PreviewCheck::kCanPreview},
    };
    for (const auto& c : cases) {
        MyFileRecord record;
        record.size = c.size;
        record.attributes = c.attributes;
        record.typeCode = c.typeCode;
        CMyFileProperties properties(record);
        CFileNode node;
        if (c.properties) node.SetProperties(&properties);
        EXPECT_EQ(CanPreview(&node), c.expected) << c.label;
        EXPECT_EQ(std::string(PreviewCheckMessage(CanPreview(&node))).empty(),
                  c.expected == PreviewCheck::kCanPreview)
            << c.label;
    }
    EXPECT_EQ(CanPreview(nullptr), PreviewCheck::kNoContent);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PreviewChecks, IsRtfFileLooksAtTheStartAndTheClosingBrace) {
    ScopedTempDir dir;
    const std::string filler(600, 'x');
    const struct {
        const char* label;
        std::string bytes;
        bool expected;
    } cases[] = {
        {"minimal", "{\\rtf}", true},
        {"upper case", "{\\RTF1 x}", true},
        {"four bytes", "{\\rt", false},
        {"five bytes, no brace", "{\\rtf", false},
        {"trailing CR LF NUL", std::string("{\\rtf1 x}\r\n\0\0\r\n", 15), true},
        {"missing brace", "{\\rtf1 x\r\n", false},
        {"text after the brace", "{\\rtf1 x} y", false},
        {"not rtf", "hello world}", false},
        {"long, brace at the end", "{\\rtf1 " + filler + "}\n", true},
        // Only the last 512 bytes are looked at: a brace before them does not count.
        {"trailing zeros past 512", "{\\rtf1 }" + std::string(600, '\0'), false},
    };
    for (const auto& c : cases) {
        const fs::path path = dir.path() / "file";
        WriteFile(path, c.bytes);
        EXPECT_EQ(IsRtfFile(path.string()), c.expected) << c.label;
    }
    EXPECT_FALSE(IsRtfFile((dir.path() / "missing").string()));
    EXPECT_FALSE(IsRtfFile(dir.path().string()));
}

// A compound file with 512-byte sectors: sector 0 the allocation table, then the directory sectors
// (chained in order); entries is one name and type per 128-byte entry after the root.
struct CompoundEntry {
    std::u16string name;
    uint8_t type;
};

std::vector<uint8_t> MakeCompound(const std::vector<std::vector<CompoundEntry>>& directorySectors,
                                  bool loopChain = false) {
    const size_t sectors = 1 + directorySectors.size();
    std::vector<uint8_t> file(512 * (sectors + 1), 0);
    auto put16 = [&](size_t at, uint16_t v) {
        file[at] = static_cast<uint8_t>(v);
        file[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(magic), std::end(magic), file.begin());
    put16(28, 0xFFFE);
    put16(30, 9);
    put32(44, 1);
    put32(48, 1);
    put32(68, 0xFFFFFFFE);
    for (size_t i = 0; i < 109; ++i) put32(76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    const size_t fat = 512;
    for (size_t i = 0; i < 128; ++i) put32(fat + 4 * i, 0xFFFFFFFF);
    put32(fat, 0xFFFFFFFD);
    for (size_t s = 1; s < sectors; ++s)
        put32(fat + 4 * s, s + 1 < sectors ? static_cast<uint32_t>(s + 1) : loopChain ? 1 : 0xFFFFFFFE);
    for (size_t s = 0; s < directorySectors.size(); ++s) {
        std::vector<CompoundEntry> entries = directorySectors[s];
        if (s == 0) entries.insert(entries.begin(), {u"Root Entry", 5});
        for (size_t e = 0; e < entries.size() && e < 4; ++e) {
            const size_t at = 512 * (s + 2) + 128 * e;
            for (size_t k = 0; k < entries[e].name.size(); ++k) put16(at + 2 * k, entries[e].name[k]);
            put16(at + 64, static_cast<uint16_t>(2 * (entries[e].name.size() + 1)));
            file[at + 66] = entries[e].type;
        }
    }
    return file;
}

std::vector<uint8_t> HeaderOnly(std::vector<uint8_t> file) {
    file.resize(512);
    return file;
}

TEST(PreviewChecks, IsOfficeDocumentFindsTheStreamsInTheDirectory) {
    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
        bool expected;
    } cases[] = {
        {"Word", MakeCompound({{{u"WordDocument", 2}}}), true},
        {"Excel 5", MakeCompound({{{u"Book", 2}}}), true},
        {"Excel 97, any case", MakeCompound({{{u"\x05SummaryInformation", 2}, {u"WORKBOOK", 2}}}), true},
        {"a storage of that name", MakeCompound({{{u"WordDocument", 1}}}), false},
        {"other streams", MakeCompound({{{u"PowerPoint Document", 2}, {u"Pictures", 2}}}), false},
        {"in the second directory sector",
         MakeCompound({{{u"a", 2}, {u"b", 2}, {u"c", 2}}, {{u"d", 2}, {u"Workbook", 2}}}), true},
        {"a looping chain", MakeCompound({{{u"a", 2}}, {{u"b", 2}}}, true), false},
        {"header only", HeaderOnly(MakeCompound({{{u"WordDocument", 2}}})), false},
        {"plain text", std::vector<uint8_t>(2048, 'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOfficeDocumentBytes(c.bytes), c.expected) << c.label;

    ScopedTempDir dir;
    const fs::path path = dir.path() / "word.tmp";
    const std::vector<uint8_t> word = MakeCompound({{{u"WordDocument", 2}}});
    WriteFile(path, std::string(word.begin(), word.end()));
    EXPECT_TRUE(IsOfficeDocument(path.string()));
    EXPECT_FALSE(IsOfficeDocument((dir.path() / "missing").string()));
}

// The corpus documents are told apart as their kinds are.
TEST(PreviewChecks, CorpusDocuments) {
    const fs::path corpus = testing::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    const struct {
        const char* path;
        bool rtf;
        bool office;
    } cases[] = {
        {"mimetype/rtf.rtf", true, false},    {"textract/rtf/raw_text.rtf", true, false},
        {"mimetype/doc.doc", false, true},    {"textract/doc/raw_text.doc", false, true},
        {"mimetype/xls.xls", false, true},    {"textract/xls/raw_text.xls", false, true},
        {"mimetype/docx.docx", false, false}, {"exiftool/PNG.png", false, false},
    };
    for (const auto& c : cases) {
        const fs::path path = corpus / c.path;
        if (!fs::exists(path)) continue;
        EXPECT_EQ(IsRtfFile(path.string()), c.rtf) << c.path;
        EXPECT_EQ(IsOfficeDocument(path.string()), c.office) << c.path;
    }
}

}  // namespace
}  // namespace keldrin::preview
