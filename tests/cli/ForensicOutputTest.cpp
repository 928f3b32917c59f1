// What other tools read from us: the bodyfile listing (mactime makes the same timeline of it as of
// fls -m), the SHA256SUMS of a recovery (sha256sum -c passes) and the DFXML report (well-formed,
// its hashes those of the files written, its byte runs the files' bytes in the image).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "tests/cli/RunCli.h"
#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    return fields;
}

// mactime's comma-separated rows of bodyfile as name -> the set of "date letters" it shows, the
// "c" letter left out (the readers keep no record-change time, so ours carry none).
std::map<std::string, std::set<std::string>> Timeline(const fs::path& bodyfile) {
    std::map<std::string, std::set<std::string>> rows;
    std::istringstream in(Capture("TZ=UTC mactime -b '" + bodyfile.string() + "' -d -y -z UTC 2>/dev/null"));
    std::string line, date;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line, ',');
        if (f.size() < 8 || f[0] == "Date") continue;
        if (!f[0].empty()) date = f[0];
        std::string letters;
        for (const char c : f[2]) letters += c == 'c' ? '.' : c;
        if (letters.find_first_not_of('.') == std::string::npos) continue;
        std::string name = f[7];
        for (size_t i = 8; i < f.size(); ++i) name += "," + f[i];
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        rows[name].insert(date + " " + letters);
    }
    return rows;
}

TEST(ForensicOutput, BodyfileGivesTheTimelineOfFls) {
    if (!HaveTool("fls") || !HaveTool("mactime")) GTEST_SKIP() << "needs The Sleuth Kit";
    ScopedTempDir dir;
    std::vector<fs::path> images{UnpackSample(dir.path())};
    ASSERT_FALSE(images.front().empty());
    const fs::path corpus = CorpusDir();
    if (!corpus.empty() && fs::exists(corpus / "colinfinck-ntfs" / "testfs1"))
        images.push_back(corpus / "colinfinck-ntfs" / "testfs1");
    for (const fs::path& image : images) {
        const CliRun run = RunCli({"ls", image.string(), "--all", "--format", "bodyfile"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::ofstream(dir.path() / "ours.body") << run.out;
        ASSERT_TRUE(
            Shell("fls -r -m / '" + image.string() + "' > '" + (dir.path() / "fls.body").string() + "'"));
        const auto ours = Timeline(dir.path() / "ours.body");
        const auto theirs = Timeline(dir.path() / "fls.body");
        // Every file and folder we list is in fls's timeline at the same times; fls adds the
        // system files and its $FILE_NAME rows.
        for (const auto& [name, times] : ours) {
            const auto found = theirs.find(name);
            if (found == theirs.end()) {
                ADD_FAILURE() << image << ": not in fls's timeline: " << name;
                continue;
            }
            EXPECT_EQ(times, found->second) << image << ": " << name;
        }
        EXPECT_GE(ours.size(), 19u) << image;
    }
    const CliRun sample = RunCli({"ls", images.front().string(), "--all", "--format", "bodyfile"});
    for (const char* name :
         {"/Pictures/harbour.bmp (deleted)", "/Documents/Letters (deleted)", "/readme.txt"})
        EXPECT_NE(sample.out.find(std::string("0|") + name + "|"), std::string::npos) << name;
}

TEST(ForensicOutput, RecoveryWritesChecksumsAndADfxmlReport) {
    ScopedTempDir dir;
    const fs::path image = UnpackSample(dir.path());
    ASSERT_FALSE(image.empty());
    const fs::path out = dir.path() / "out";
    const fs::path report = dir.path() / "report.xml";
    const CliRun run =
        RunCli({"recover", image.string(), "--out", out.string(), "--report", report.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The one folder the recovery made, named after the volume.
    fs::path volume;
    for (const auto& entry : fs::directory_iterator(out)) volume = entry.path();
    ASSERT_TRUE(fs::is_regular_file(volume / "SHA256SUMS")) << run.err;
    // One line per file written: the sample's five deleted files.
    const std::string sums = Slurp(volume / "SHA256SUMS");
    EXPECT_EQ(std::count(sums.begin(), sums.end(), '\n'), 5) << sums;
    if (HaveTool("sha256sum")) {
        EXPECT_TRUE(Shell("cd '" + volume.string() + "' && sha256sum --quiet -c SHA256SUMS")) << sums;
    }
    if (HaveTool("python3")) {
        EXPECT_TRUE(Shell("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' '" +
                          report.string() + "'"));
    }

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(report.c_str())) << Slurp(report);
    const pugi::xml_node root = document.child("dfxml");
    ASSERT_TRUE(root);
    EXPECT_STREQ(root.child("creator").child_value("program"), "keldrin-cli");
    std::ifstream source(image, std::ios::binary);
    size_t objects = 0;
    size_t withRuns = 0;
    for (const pugi::xml_node object : root.children("fileobject")) {
        ++objects;
        const std::string name = object.child_value("filename");
        EXPECT_STREQ(object.child_value("alloc"), "0") << name;
        const fs::path written = volume / name;
        ASSERT_TRUE(fs::is_regular_file(written)) << name;
        const std::string bytes = Slurp(written);
        EXPECT_EQ(std::stoull(object.child_value("filesize")), bytes.size()) << name;
        EXPECT_NE(sums.find(std::string(object.child("hashdigest").text().get()) + "  " + name),
                  std::string::npos)
            << name;
        // The runs put the file together again from the image.
        std::string joined;
        for (const pugi::xml_node run : object.child("byte_runs").children("byte_run")) {
            EXPECT_EQ(run.attribute("file_offset").as_ullong(), joined.size()) << name;
            std::string piece(run.attribute("len").as_ullong(), '\0');
            source.seekg(static_cast<std::streamoff>(run.attribute("img_offset").as_ullong()));
            source.read(piece.data(), static_cast<std::streamsize>(piece.size()));
            joined += piece;
        }
        // A file kept inside its record has no runs of its own.
        if (object.child("byte_runs")) {
            EXPECT_TRUE(joined == bytes) << name;
            ++withRuns;
        }
    }
    EXPECT_EQ(objects, 5u);
    EXPECT_GE(withRuns, 3u);

    // --no-hashes writes no list.
    const CliRun plain =
        RunCli({"recover", image.string(), "--out", (dir.path() / "plain").string(), "--no-hashes"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(fs::exists(dir.path() / "plain" / volume.filename() / "SHA256SUMS"));
}

// Every listing subcommand's --format json is read by a JSON parser, line by line where it writes
// lines, and all of them name their keys the same way (snake_case), so one schema covers them.
TEST(ForensicOutput, EveryListingWritesJsonWithOneKeyStyle) {
    if (!HaveTool("python3")) GTEST_SKIP() << "needs python3";
    ScopedTempDir dir;
    const fs::path image = UnpackSample(dir.path());
    ASSERT_FALSE(image.empty());
    const std::string checker = R"(
import json, re, sys
text = open(sys.argv[1]).read()
whole = sys.argv[2] == "object"
docs = [json.loads(text)] if whole else [json.loads(l) for l in text.splitlines() if l]
assert docs, "no JSON"
def keys(v):
    if isinstance(v, dict):
        for k, x in v.items():
            yield k
            yield from keys(x)
    elif isinstance(v, list):
        for x in v:
            yield from keys(x)
bad = sorted({k for d in docs for k in keys(d) if not re.fullmatch("[a-z][a-z0-9_]*", k)})
assert not bad, bad
)";
    std::ofstream(dir.path() / "check.py") << checker;
    const struct {
        std::vector<std::string> arguments;
        const char* shape;
    } cases[] = {
        {{"info", image.string(), "--format", "json"}, "object"},
        {{"devices", "--format", "json"}, "object"},
        {{"ls", image.string(), "--all", "--format", "json"}, "lines"},
        {{"carve", image.string(), "--list", "--format", "json"}, "lines"},
        {{"scan", image.string(), "--format", "json"}, "lines"},
        {{"partitions", image.string(), "--all", "--format", "json"}, "lines"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments);
        const std::string what = c.arguments[0];
        EXPECT_EQ(run.status, 0) << what << ": " << run.err;
        const fs::path out = dir.path() / (what + ".json");
        std::ofstream(out) << run.out;
        // devices may list nothing here, but still writes its object.
        EXPECT_TRUE(
            Shell("python3 '" + (dir.path() / "check.py").string() + "' '" + out.string() + "' " + c.shape))
            << what << ":\n"
            << run.out;
    }
}

}  // namespace
}  // namespace keldrin::testing
