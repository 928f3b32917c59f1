// Saving and restoring the tree of a large scan in a scan-state file: 1,000,000 NTFS files with
// 12-character names and one extent each, in folders of 1000, a tenth of them deleted and every
// seventh checked. Prints the seconds of each way and the file's bytes per file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/devices/Volume.h"
#include "engine/model/FileTree.h"
#include "engine/ntfs/NTFSFileProperties.h"
#include "engine/state/RSData.h"
#include "engine/state/ScanStateFile.h"
#include "engine/state/TreeState.h"

using namespace keldrin;

namespace {

constexpr int kFiles = 1000000;
constexpr int kFilesPerFolder = 1000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The process's processor time: on a loaded machine the wall clock says more about the others.
double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

CNTFSFileProperties* MakeProperties(const char* name, uint16_t attributes, uint64_t size, uint8_t state,
                                    StoredRunList runs) {
    NTFSPropertiesRecord record;
    record.name = name;
    record.size = size;
    record.attributes = attributes;
    record.creationTime = 132000000000000000ull + size * 1000;
    record.modificationTime = record.creationTime + size;
    record.accessTime = record.modificationTime + 1;
    record.recordSector = 6291456 + 2 * static_cast<int64_t>(size);
    record.state = state;
    record.storedRuns = std::move(runs);
    return CNTFSFileProperties::InitFromRecord(record).release();
}

CFileSystemNode* BuildTree() {
    CFileSystemNode* root = CreateRootNode();
    CFileSystemNode* volume = CreateFileSystemNode();
    volume->SetFileSystemType(kFsNtfs);
    volume->SetVolumeLocation(2048, 8);
    volume->SetProperties(MakeProperties("1 NTFS", kAttrFolder, 0, 0, {}));
    root->AddChild(volume);
    char name[32];
    uint64_t cluster = 786432;
    for (int f = 0; f < kFiles / kFilesPerFolder; ++f) {
        CFileNode* folder = CreateFileNode();
        std::snprintf(name, sizeof(name), "Folder%06d", f);
        folder->SetProperties(MakeProperties(name, kAttrFolder, 0, 0, {}));
        volume->AddChild(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const int n = f * kFilesPerFolder + i;
            const uint64_t clusters = 1 + (f * 7 + i) % 48;
            std::snprintf(name, sizeof(name), "F%07d.jpg", n);
            CFileNode* file = CreateFileNode();
            file->SetProperties(MakeProperties(name, kAttrArchive, clusters * 4096 - 100,
                                               n % 10 == 0 ? kStateDeleted : 0,
                                               StoredRunList::FromExtents({{cluster, clusters}})));
            folder->AddChild(file);
            if (n % 7 == 0) root->ToggleCheck(file, true);
            cluster += clusters + 3;
        }
    }
    root->RefreshChecks();
    return root;
}

}  // namespace

int main() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("keldrin-state-bench-" + std::to_string(getpid()) + ".rdf"))
                                 .string();
    TreeOwner<CFileSystemNode> tree(BuildTree());

    auto start = std::chrono::steady_clock::now();
    double cpu = CpuSeconds();
    const bool saved = WriteStateFileAtomically(
        path, [&](IRSData& out) { return out.SetLastStep(2) && WriteTreeSection(out, tree.get(), nullptr); });
    const double saveSeconds = Seconds(start);
    const double saveCpu = CpuSeconds() - cpu;
    const auto bytes = saved ? std::filesystem::file_size(path) : 0;

    start = std::chrono::steady_clock::now();
    cpu = CpuSeconds();
    CRSDataEx in(IRSData::kReader);
    TreeOwner<CFileSystemNode> back;
    if (in.Open(path, false)) back = ReadTreeSection(in, nullptr);
    const double restoreSeconds = Seconds(start);
    const double restoreCpu = CpuSeconds() - cpu;
    const bool same = back && back->GetStatistics() == tree->GetStatistics();

    std::printf("files                %d in %d folders\n", kFiles, kFiles / kFilesPerFolder);
    std::printf("save                 %.3f s (processor %.3f s)%s\n", saveSeconds, saveCpu,
                saved ? "" : " (failed)");
    std::printf("restore              %.3f s (processor %.3f s)%s\n", restoreSeconds, restoreCpu,
                same ? "" : " (failed or different)");
    std::printf("file                 %llu bytes, %.1f bytes per file\n",
                static_cast<unsigned long long>(bytes), static_cast<double>(bytes) / kFiles);
    std::filesystem::remove(path);
    return saved && same ? 0 : 1;
}
