// Arbitrary files through the scan-state reader: the header, every section of a scan and of a
// tree, and the bundle import. None may crash, hang, leak, read outside a buffer or allocate far
// more than the input holds.
//
// The input is the state file itself. To reach past the block decoding, an input whose first byte
// is 0xFF is taken as a plain section body instead: the rest is wrapped, block by block, into a
// file holding it as each section in turn. An input whose first byte is 0xFE is an analyser's
// checkpoint: the next byte picks the analyser, the rest is taken up after a begun scan, which
// then scans a block and ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/raw/RawFileStore.h"
#include "engine/state/DeviceSections.h"
#include "engine/state/RSData.h"
#include "engine/state/StateBundle.h"
#include "engine/state/StateSections.h"
#include "engine/state/TreeState.h"
#include "tests/support/MemoryDevice.h"

namespace {

using namespace keldrin;

const std::string& Folder() {
    static const std::string folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("keldrin-state-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// body as every section the readers look for, stored plain.
std::vector<uint8_t> Wrap(const uint8_t* body, size_t size) {
    const std::string path = Folder() + "/wrap.rdf";
    CRSDataEx out(IRSData::kWriter);
    out.Open(path, true);
    out.SetLastStep(1);
    for (const StateGuid& guid :
         {kChainSection, kSourceIdentitySection, kAnalysersSection, kRawCandidatesSection, kCandidatesSection,
          kFileTreeSection, kVolumeEntrySection, kDiskRecordSection, kLostPartitionsSection}) {
        out.BeginSection(guid);
        out.Write(body, size);
    }
    out.Close();
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void TakeUpCheckpoint(const uint8_t* data, size_t size) {
    if (size < 1) return;
    std::unique_ptr<IFileSystemSearchController> analyser = MakeAnalyserOfKind(data[0] % 4);
    if (!analyser) return;
    keldrin::test::MemoryDevice device(2048);
    CRawFileStore store;
    // The RAW scanner ties the store's candidates to its signature analysers: give it some.
    for (int64_t i = 0; i < 3; ++i) store.AddRawFile({i * 7, 0, 1, 0});
    analyser->SetDevice(&device);
    analyser->SetBlockSize(1000);
    analyser->SetRawFileStore(&store);
    analyser->BeginSearch();
    SearchCounters counters;
    if (analyser->LoadCheckpoint({data + 1, size - 1})) {
        analyser->AnalyzeSectors(1000, 1000, counters);
        std::vector<uint8_t> again;
        analyser->SaveCheckpoint(again);
    }
    analyser->EndSearch();
    CandidateList results;
    analyser->GetResults(results);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == 0xFE) {
        TakeUpCheckpoint(data + 1, size - 1);
        return 0;
    }
    std::vector<uint8_t> file(data, data + size);
    if (size > 0 && data[0] == 0xFF) file = Wrap(data + 1, size - 1);
    const std::string path = Folder() + "/input.rdf";
    WriteFile(path, file.data(), file.size());

    keldrin::test::MemoryDevice device(64);
    CRSDataEx in(IRSData::kReader);
    if (in.Open(path, false)) {
        in.IsValid();
        in.GetLastStep();
        std::string description;
        in.Open(path, false);
        in.GetDescription(description);
        std::vector<int> kinds;
        in.Open(path, false);
        ReadChainSection(in, kinds);
        SourceIdentity identity;
        in.Open(path, false);
        ReadSourceSection(in, identity);
        ScanResults results;
        in.Open(path, false);
        ReadScanSections(in, &device, results);
        in.Open(path, false);
        TreeOwner<CFileSystemNode> tree = ReadTreeSection(in, nullptr);
        SavedVolumeEntry volume;
        in.Open(path, false);
        ReadVolumeEntrySection(in, volume);
        SavedDiskRecord disk;
        in.Open(path, false);
        ReadDiskRecordSection(in, disk);
        std::vector<FoundPartition> partitions;
        uint32_t chosen = 0;
        in.Open(path, false);
        ReadLostPartitionsSection(in, &device, partitions, chosen);
    }

    // The same bytes as a bundle, unpacked into a folder of their own and cleared after.
    const std::string bundle = Folder() + "/input.rsf";
    const std::string target = Folder() + "/unpacked";
    std::filesystem::create_directories(target);
    WriteFile(bundle, data, size);
    ImportStateFile(bundle, target);
    std::filesystem::remove_all(target);
    return 0;
}
