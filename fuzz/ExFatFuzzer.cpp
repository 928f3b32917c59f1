// Arbitrary boot regions, FATs, bitmaps, up-case tables and entry sets over an in-memory device,
// through the quick build, the sector-scan analyser and the complete build.
// The input is XORed onto a small valid volume, so zero bytes keep a working structure and every
// other byte breaks one field. With the first input byte even, the boot region's sum is made
// right again afterwards, so that damaged geometry reaches the reader rather than the sum check.
// Inputs reach the folders only when long (the root lies some 13 KiB in): run with -len_control=0,
//   ./build/fuzz/fuzz/ExFatFuzzer -len_control=0 -max_len=64000 fuzz/corpus/ExFatFuzzer
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/exfat/ExFatCompleteBuilder.h"
#include "engine/exfat/ExFatFileSystem.h"
#include "engine/exfat/ExFatLayout.h"
#include "engine/exfat/ExFatSearchController.h"
#include "engine/exfat/ExFatVolumeEntry.h"
#include "engine/model/FileTree.h"
#include "tests/exfat/ExFatTestImage.h"
#include "tests/support/MemoryDevice.h"

namespace {

using keldrin::exfat::test::TinyExFat;
using keldrin::test::MemoryDevice;

std::vector<uint8_t> Template() {
    TinyExFat v(96);
    v.PutEntries(4, 3, TinyExFat::EntrySet("dir", 0x10, 10, 1024, false));
    v.Chain({10, 12});
    v.PutEntries(10, 0, TinyExFat::EntrySet("inner.txt", 0x20, 20, 1500, true));
    v.Chain({20, 21, 22});
    v.PutEntries(12, 0, TinyExFat::EntrySet("chained.bin", 0x20, 30, 1300, false));
    v.Chain({30, 35, 31});
    v.PutEntries(4, 6,
                 TinyExFat::EntrySet("a deleted file with a long name.bin", 0x20, 40, 2000, true, true));
    v.PutEntries(4, 10, TinyExFat::EntrySet("gonechain", 0x20, 50, 1536, false, true));
    v.SetFat(50, 51);
    v.SetFat(51, 52);
    v.PutEntries(4, 13, TinyExFat::EntrySet("olddir", 0x10, 60, 512, true, true));
    v.PutEntries(60, 0, TinyExFat::EntrySet("old.txt", 0x20, 61, 100, true, true));
    return v.Finish();
}

void ResumBootRegion(std::vector<uint8_t>& image) {
    using namespace keldrin::exfat;
    const uint32_t sum = BootChecksum({image.data(), 11 * 512});
    for (size_t at = 0; at < 512; at += 4)
        for (int i = 0; i < 4; ++i) image[11 * 512 + at + i] = static_cast<uint8_t>(sum >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = Template();
    if (size == 0) return 0;
    std::vector<uint8_t> image = base;
    for (size_t i = 1; i < size && i - 1 < image.size(); ++i) image[i - 1] ^= data[i];
    if (data[0] % 2 == 0) ResumBootRegion(image);
    MemoryDevice device(std::move(image));
    (void)keldrin::exfat::AnalyzeExFatVolume(&device, 0)->GetFileSystemType();
    // Refused volumes are the expected answer to most inputs; nothing below may throw or loop.
    keldrin::TreeOwner<keldrin::CFileSystemNode> root =
        keldrin::exfat::BuildExFatVolumeTree(&device, 0, nullptr);
    std::vector<keldrin::CFileNode*> pending{root.get()};
    // The sector scan over the whole device, and the complete build of what it found.
    keldrin::exfat::CExFatSearchController analyser;
    analyser.SetDevice(&device);
    analyser.BeginSearch();
    keldrin::SearchCounters counters;
    analyser.AnalyzeSectors(0, device.GetTotalSectors(), counters);
    analyser.EndSearch();
    keldrin::CandidateList candidates;
    analyser.GetResults(candidates);
    std::vector<keldrin::TreeOwner<keldrin::CFileSystemNode>> trees;
    for (const auto& c : candidates)
        trees.push_back(keldrin::exfat::BuildCompleteExFatTree(*c, &device, 0, nullptr));
    for (const auto& tree : trees) pending.push_back(tree.get());
    while (!pending.empty()) {
        keldrin::CFileNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (auto runs = node->GetProperties()->GetDataRunList()) (void)runs->GetRunCount();
        for (keldrin::CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) pending.push_back(c);
    }
    return 0;
}
