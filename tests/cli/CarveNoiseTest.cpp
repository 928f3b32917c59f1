// Carving where files lie between the remains of others: each corpus sample is followed by random
// bytes or by text instead of zeros, and every file whose end its format states or its data show
// must still come out byte for byte, with the check result the listing gives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

constexpr int64_t kWhole = -1;  // the sample's own length

enum class After { kNoise, kText, kNothing };  // kNothing: the source ends in the sample's last sector

struct Row {
    const char* path;    // under the corpus
    const char* sha256;  // of the sample, so that a changed corpus is told apart from a fault
    int64_t size;        // kWhole, or where the format ends the file when the sample holds more
    const char* check;   // the listing's check column
    After after;
};

// One row per type, and for the kinds whose end is only found in their data, the variants that
// end it differently (progressive JPEG, MP3 without a tag, RTF and PDF of other writers).
const Row kRows[] = {
    {"exiftool/Canon.jpg", "98c290283dbff10950bd0eac63bf95804fd09661de727df4f2946d203ca9e7a2", kWhole,
     "whole", After::kNoise},
    {"hachoir/formats/usa_railroad.jpg", "73880146a681e49b90cf0b9189430ef45533c474b10ff6dfa5d7f5310ca9bd40",
     kWhole, "whole", After::kText},
    {"hachoir/formats/jpeg.exif.photoshop.jpg",
     "23d143231525a7f12d44de00f557410a270b3fcfddc950355ec29a07e75bd600", kWhole, "whole", After::kNoise},
    {"textract/jpg/standardized_text.jpg", "afc7da6fd2680c0c088bcb2cc4ead18f444581521d8ab56a69baaf64dc2ce880",
     kWhole, "whole", After::kText},
    {"exiftool/PNG.png", "45f0bd6bd3c85cf8c79028dee8f0de5cd470eb3b0124d2c7559f0dd3de24a288", kWhole, "whole",
     After::kNoise},
    // Cut inside IDAT: the chunk's CRC is not there, so the file is known to be cut.
    {"hachoir/formats/png_331x90x8_truncated.png",
     "c3510834c60cb82bf97bb9b8d689493a213ce5e611ed557e8ffdea2f8ed4fa8b", 91 + 12 + 0x2000, "truncated",
     After::kText},
    {"exiftool/GIF.gif", "55f8d30ea6fac980f35d5af11a90b10ddc0186d961b0273e66df2f8b7c5aa6be", kWhole, "whole",
     After::kText},
    {"hachoir/formats/kde_haypo_corner.bmp",
     "cceb4561e9c88fcc99a11af050984076bf59e66c84657474461c66d5777012ce", kWhole, "unchecked", After::kNoise},
    {"magika/basic/pdf/magika_test.pdf", "6d12a41eb0a142fd78231da0e9cadf2380f3ced40ff18127c436c4077560f25c",
     kWhole, "whole", After::kNoise},
    {"exiftool/PDF2.pdf", "77ccc84e027d4392f48f0ccd4db01db1b0cc5f56224b8e7ffdac513e88e0e938", kWhole, "whole",
     After::kText},
    {"textract/pdf/raw_text.pdf", "dda9cbcea6f88f6d3eb94b97fd823bb40b13809e4381f526e31196527e68aae3", kWhole,
     "whole", After::kNoise},
    {"magika/mitra/zip/filecomment.zip", "1ef164c0801d78ff0fb2e6f75098db8fc601f1c0b7d8199df41ff20c7d611124",
     kWhole, "whole", After::kNoise},
    {"exiftool/RIFF.wav", "9cb1dcc30bd66f13642d39bea9b29d2c763480b1600bcc3a5b6c73cb3de61b8c", 208,
     "unchecked", After::kText},  // 16 bytes follow the RIFF form
    {"mimetype/doc.doc", "76aac2cd71c58665c730916e13de28d5ef9127783c909de8ac4793d6f892862e", kWhole,
     "unchecked", After::kNoise},
    {"textract/xls/standardized_text.xls", "71d6c12ebdc83154345d793bc9df26843131406664ca273dabdab8eb945879b7",
     kWhole, "unchecked", After::kText},
    {"mimetype/3gp.3gp", "9dfe29eac0055af8e524e3474d9fb262e4cb4dc057e41f6cd253b532a5f40e29", kWhole,
     "unchecked", After::kNoise},
    {"mimetype/asf.asf", "a0e7267e0145ef5d38dca3f5ef7b5e03587a7765b0cdccc4477e771000410624", 877327,
     "unchecked", After::kText},  // the length its header states: 56 bytes follow
    {"mimetype/au.au", "4231a79ebb74be0858a07dad9bbe3c2b34c196c88e08ef0224361d7f495a410b", kWhole,
     "unchecked", After::kNoise},
    {"hachoir/formats/georgia.cab", "fd1e9b42d0bbfdfa056c43f6ea97c84971922a1caf2f3f8e4c263b01b40c852c",
     kWhole, "unchecked", After::kText},
    {"hachoir/formats/grasslogo_vector.emf",
     "1d1612203a319fdc2ea9d191d3c671d4025592127dd0d10146c6af2af7161f03", kWhole, "unchecked", After::kNoise},
    {"mimetype/gz.gz", "0b7c86d23bd9f4baa73dde77261dbe73469b2adcfd57086cd132da73c532d58e", kWhole, "whole",
     After::kText},
    {"dftt/4-kwsrch-ext3/index.html", "3dc4d91bb62cec3a02e6e4b78e0492166404d2d99a9bd39e3687487ee9d8f883",
     kWhole, "unchecked", After::kNoise},
    {"exiftool/ICO.ico", "add7cc0e5425d3e6c9173c6252aa05a1b37bf6bac26ba01e30ac200f00cebf1d", kWhole,
     "unchecked", After::kText},
    {"magika/mitra_candidates/lha.lzh", "7602ce8438cd512e7bbcb795e3f3baeee2575961e8cc2f989a702827305fa0e6",
     kWhole, "unchecked", After::kNoise},
    {"hachoir/formats/indiana.mid", "3e0e874af94eb6a863cf5c69a49f1124d546dc0575297c0ebb35b652ca695fe2",
     kWhole, "unchecked", After::kText},
    {"mimetype/mdb.mdb", "5514d4fb05aed25b1ae3417bc680dac9a4481f904e53f55f2a056e04149bc00b", kWhole,
     "unchecked", After::kNoise},
    {"exiftool/QuickTime.mov", "eea529609b6026e0cd7b3d9188b997889f905cd89a93421ad7a9063c670449ec", kWhole,
     "unchecked", After::kText},
    {"mimetype/mp3.mp3", "7e2ff94a87ec49018844d915832acc9bffce3138688a9f2913a69316441fcb7e", kWhole,
     "unchecked", After::kNoise},
    // Its first frame's VBR header states the length: the walk reached it.
    {"mimetype/mp3.v1.notag.mp3", "8251ed28f2ba2a335b5c9c096ee9946f7bc1acfa6125127b147724153ae618b5", kWhole,
     "whole", After::kText},
    // The sample's last frame is cut short: its stated length runs on into what follows.
    {"mimetype/mp3.v2.notag.mp3", "b088c25be71297ea139be5f9fd2ae3e2ebeae2bb2bb8860fdfdebdc742aaed3c",
     40334 + 209, "unchecked", After::kNoise},
    {"mimetype/mp4.mp4", "1d720916a831c45454925dea707d477bdd2368bc48f3715bb5464c2707ba9859", kWhole,
     "unchecked", After::kText},
    {"magika/basic/psd/MagikaTest.psd", "3d00456bc3372e848376395fac4b28f928d74cecefee0668df848b41c92761d1",
     kWhole, "unchecked", After::kNoise},
    {"exiftool/PSP.psp", "13f0bc542c167f3e886b3708cb82f8f0880af09c230b63e62a9dd0096362ba13", kWhole,
     "unchecked", After::kText},
    {"hachoir/formats/hachoir-core.rar", "3f8f1325502e9ded10fa71b9a59f9a3c3acd012ceb00eee13719eed88047e220",
     kWhole, "unchecked", After::kNoise},
    {"mimetype/rtf.rtf", "a5fd556610a5719f1b00f3f80e1fe279a465a7cb1a9855da25fb867509500a3d", kWhole, "whole",
     After::kText},
    {"magika/basic/rtf/doc.rtf", "5fe41d6f72477b55ed69e61622d9cc76b9ba3f9b29dc3f90fc78bd04e389dfc6", kWhole,
     "whole", After::kNoise},
    {"textract/rtf/raw_text.rtf", "3942c565f1d0e84340ddc6e0f35703d8ddd5c7ad6187cd62117d8207e852a0fa", kWhole,
     "whole", After::kText},
    {"hachoir/formats/claque-beignet.swf", "6d7bbbd5cde34493cd08759ef76622d86844c7f420eed7c1e9f7aa678ae84b1a",
     kWhole, "unchecked", After::kNoise},
    {"mimetype/tiff.tiff", "120ad0814f207c45d968b05f7435034ecfee8ac1a0958cd984a070dad31f66f3", kWhole,
     "unchecked", After::kText},
    // The last file of the source, whole up to the last sector.
    {"exiftool/Canon.jpg", "98c290283dbff10950bd0eac63bf95804fd09661de727df4f2946d203ca9e7a2", kWhole,
     "whole", After::kNothing},
};

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Noise(Bytes& out, size_t count, uint32_t& seed) {
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(static_cast<char>(seed >> 16));
    }
}

// Text of the kind other documents leave: words, braces, percent signs and line breaks.
void Text(Bytes& out, size_t count) {
    static const char kWords[] =
        "Lorem ipsum dolor sit amet, {consectetur} adipiscing elit. 100% of it\r\n"
        "%%EOF } ]]> </html> IEND trailer startxref 0 obj endobj\n";
    for (size_t i = 0; i < count; ++i) out.push_back(kWords[i % (sizeof kWords - 1)]);
}

void PadToSector(Bytes& image, uint32_t& seed) {
    Noise(image, (512 - image.size() % 512) % 512, seed);
}

struct Listed {
    std::string check;
    int64_t size = 0;
    std::string path;
};

// The listing's lines by start sector: check, size, start sector, path.
std::map<int64_t, Listed> ReadListing(const std::string& text) {
    std::map<int64_t, Listed> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Listed l;
        std::string size, start;
        if (!std::getline(fields, l.check, '\t') || !std::getline(fields, size, '\t') ||
            !std::getline(fields, start, '\t') || !std::getline(fields, l.path) || start == "-")
            continue;
        l.size = std::stoll(size);
        lines[std::stoll(start)] = l;
    }
    return lines;
}

class CarveNoiseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        corpus_ = CorpusDir();
        if (corpus_.empty()) GTEST_SKIP() << "no corpus";
        uint32_t seed = 11;
        for (const Row& row : kRows) {
            samples_.push_back(ReadAll(corpus_ / row.path));
            Noise(image_, 3 * 512, seed);
            sectors_.push_back(static_cast<int64_t>(image_.size() / 512));
            image_ += samples_.back();
            if (row.after == After::kNoise) {
                Noise(image_, 1500, seed);
            } else if (row.after == After::kText) {
                Text(image_, 1500);
            }
            PadToSector(image_, seed);
        }
        imagePath_ = dir_.path() / "noise.img";
        std::ofstream(imagePath_, std::ios::binary)
            .write(image_.data(), static_cast<std::streamsize>(image_.size()));
    }

    fs::path corpus_;
    ScopedTempDir dir_;
    Bytes image_;
    fs::path imagePath_;
    std::vector<Bytes> samples_;
    std::vector<int64_t> sectors_;
};

TEST_F(CarveNoiseTest, EveryFileComesOutWholeWithItsCheckResult) {
    const CliRun list = RunCli({"carve", imagePath_.string(), "--list"});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::map<int64_t, Listed> listed = ReadListing(list.out);

    const fs::path out = dir_.path() / "out";
    const CliRun carve = RunCli({"carve", imagePath_.string(), "--out", out.string()});
    EXPECT_EQ(carve.status, 0) << carve.err;
    const auto written = WrittenFiles(out);
    std::set<std::string> writtenSums;
    for (const auto& [sum, name] : written) writtenSums.insert(sum);

    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.path);
        const auto found = listed.find(sectors_[i]);
        ASSERT_NE(found, listed.end()) << "nothing listed at sector " << sectors_[i];
        const Listed& l = found->second;
        const Bytes& sample = samples_[i];
        const int64_t size = row.size == kWhole ? static_cast<int64_t>(sample.size()) : row.size;
        EXPECT_EQ(l.size, size);
        EXPECT_EQ(l.check, row.check);
        const Bytes carved = ReadAll(out / "Raw Files" / l.path);
        const size_t common = std::min<size_t>(sample.size(), static_cast<size_t>(size));
        EXPECT_EQ(carved.size(), static_cast<size_t>(size));
        EXPECT_TRUE(carved.substr(0, common) == sample.substr(0, common)) << "the bytes differ";
        if (row.size == kWhole) {
            EXPECT_TRUE(writtenSums.count(row.sha256)) << "sha256 differs";
        }
    }
    // Nothing but the samples and the members of archives that are files of their own.
    EXPECT_EQ(listed.size(), std::size(kRows));
}

// The result line counts the chosen files by check result; --valid-only copies the whole ones alone.
TEST_F(CarveNoiseTest, ValidOnlyCopiesTheWholeFiles) {
    size_t whole = 0, truncated = 0;
    for (const Row& row : kRows) {
        whole += std::string(row.check) == "whole";
        truncated += std::string(row.check) == "truncated";
    }
    const size_t unchecked = std::size(kRows) - whole - truncated;
    const auto line = [](size_t w, size_t t, size_t u) {
        return "Chosen files: " + std::to_string(w) + " whole, " + std::to_string(t) + " truncated, " +
               std::to_string(u) + " unchecked";
    };

    const fs::path all = dir_.path() / "all";
    const CliRun carve = RunCli({"carve", imagePath_.string(), "--out", all.string()});
    EXPECT_EQ(carve.status, 0) << carve.err;
    EXPECT_NE(carve.out.find(line(whole, truncated, unchecked)), std::string::npos) << carve.out;

    const fs::path valid = dir_.path() / "valid";
    const CliRun validOnly =
        RunCli({"carve", imagePath_.string(), "--valid-only", "--no-hashes", "--out", valid.string()});
    EXPECT_EQ(validOnly.status, 0) << validOnly.err;
    EXPECT_NE(validOnly.out.find(line(whole, 0, 0)), std::string::npos) << validOnly.out;
    EXPECT_EQ(WrittenFiles(valid).size(), whole);
}

// A file whose second part lies further on, behind noise, is joined again: a baseline and a
// progressive JPEG, each cut inside its scan data on a sector boundary, PNGs, a ZIP, PDFs and GIFs.
TEST(CarveJoinTest, FilesInTwoPiecesAreJoined) {
    const fs::path corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    struct Piece {
        const char* path;
        int64_t firstSectors;  // the first piece's length
        int64_t gapSectors;
    };
    const Piece pieces[] = {
        {"hachoir/formats/usa_railroad.jpg", 100, 40},     {"textract/jpg/standardized_text.jpg", 8, 300},
        {"magika/basic/png/magika_test.png", 17, 2},       {"mimetype/png.png", 12, 900},
        {"dftt/5-fat-daylight/5-fat-daylight.zip", 6, 25}, {"textract/pdf/raw_text.pdf", 60, 30},
        {"magika/basic/pdf/magika_test.pdf", 9, 500},      {"textract/pdf/two_column.pdf", 20, 7}};
    ScopedTempDir dir;
    Bytes image;
    uint32_t seed = 23;
    std::vector<int64_t> starts;
    std::vector<Bytes> samples;
    for (const Piece& piece : pieces) {
        samples.push_back(ReadAll(corpus / piece.path));
        const Bytes& sample = samples.back();
        Noise(image, 3 * 512, seed);
        starts.push_back(static_cast<int64_t>(image.size() / 512));
        const size_t cut = static_cast<size_t>(piece.firstSectors * 512);
        image += sample.substr(0, cut);
        Noise(image, static_cast<size_t>(piece.gapSectors * 512), seed);
        image += sample.substr(cut);
        Noise(image, 700, seed);
        PadToSector(image, seed);
    }
    const fs::path imagePath = dir.path() / "split.img";
    std::ofstream(imagePath, std::ios::binary)
        .write(image.data(), static_cast<std::streamsize>(image.size()));

    const CliRun list = RunCli({"carve", imagePath.string(), "--types", "jpg,png,zip,pdf,gif", "--list"});
    ASSERT_EQ(list.status, 0) << list.err;
    const fs::path out = dir.path() / "out";
    ASSERT_EQ(
        RunCli({"carve", imagePath.string(), "--types", "jpg,png,zip,pdf,gif", "--out", out.string()}).status,
        0);
    for (size_t i = 0; i < std::size(pieces); ++i) {
        SCOPED_TRACE(pieces[i].path);
        const int64_t second = starts[i] + pieces[i].firstSectors + pieces[i].gapSectors;
        const std::string line = "whole\t" + std::to_string(samples[i].size()) + "\t" +
                                 std::to_string(starts[i]) + "," + std::to_string(second) + "\t";
        const size_t at = list.out.find(line);
        ASSERT_NE(at, std::string::npos) << list.out;
        const size_t pathStart = at + line.size();
        const std::string path = list.out.substr(pathStart, list.out.find('\n', pathStart) - pathStart);
        EXPECT_TRUE(ReadAll(out / "Raw Files" / path) == samples[i]) << "the joined bytes differ";
    }
}

}  // namespace
}  // namespace keldrin::testing
