// Saving and restoring the tree of a large scan in a scan-state file: 1,000,000 NTFS files with
// 12-character names and one extent each, in folders of 1000, a tenth of them deleted and every
// seventh checked. Prints the seconds of each way and the file's bytes per file.
//
//   StateFileBench [FILES [COPY.rdf]]
//
// FILES (a multiple of 1000) makes a smaller tree, for valgrind; COPY keeps the state file, so that
// the files of two builds can be compared byte for byte.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

constexpr int kFilesPerFolder = 1000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The process's processor time, all threads, in user space and in the kernel. On a loaded machine
// the wall clock says more about the others; the kernel's part is mostly fresh pages being zeroed,
// which costs many times more on some virtual machines than on others.
struct Cpu {
    double user = 0;
    double system = 0;
    static Cpu Now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
    }
    Cpu operator-(const Cpu& other) const { return {user - other.user, system - other.system}; }
};

void Report(const char* what, double seconds, Cpu cpu, const char* note) {
    std::printf("%-20s %.3f s (processor %.3f s: user %.3f, kernel %.3f)%s\n", what, seconds,
                cpu.user + cpu.system, cpu.user, cpu.system, note);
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

CFileSystemNode* BuildTree(int files) {
    CFileSystemNode* root = CreateRootNode();
    CFileSystemNode* volume = CreateFileSystemNode();
    volume->SetFileSystemType(kFsNtfs);
    volume->SetVolumeLocation(2048, 8);
    volume->SetProperties(MakeProperties("1 NTFS", kAttrFolder, 0, 0, {}));
    root->AddChild(volume);
    char name[32];
    uint64_t cluster = 786432;
    for (int f = 0; f < files / kFilesPerFolder; ++f) {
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

int main(int argc, char** argv) {
    const int files =
        argc > 1 ? std::max(1, std::atoi(argv[1]) / kFilesPerFolder) * kFilesPerFolder : 1000000;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("keldrin-state-bench-" + std::to_string(getpid()) + ".rdf"))
                                 .string();
    auto start = std::chrono::steady_clock::now();
    Cpu cpu = Cpu::Now();
    TreeOwner<CFileSystemNode> tree(BuildTree(files));
    const double buildSeconds = Seconds(start);
    const Cpu buildCpu = Cpu::Now() - cpu;

    start = std::chrono::steady_clock::now();
    cpu = Cpu::Now();
    const bool saved = WriteStateFileAtomically(
        path, [&](IRSData& out) { return out.SetLastStep(2) && WriteTreeSection(out, tree.get(), nullptr); });
    const double saveSeconds = Seconds(start);
    const Cpu saveCpu = Cpu::Now() - cpu;
    const auto bytes = saved ? std::filesystem::file_size(path) : 0;

    start = std::chrono::steady_clock::now();
    cpu = Cpu::Now();
    CRSDataEx in(IRSData::kReader);
    TreeOwner<CFileSystemNode> back;
    if (in.Open(path, false)) back = ReadTreeSection(in, nullptr);
    const double restoreSeconds = Seconds(start);
    const Cpu restoreCpu = Cpu::Now() - cpu;
    const bool same = back && back->GetStatistics() == tree->GetStatistics();

    std::printf("files                %d in %d folders\n", files, files / kFilesPerFolder);
    Report("tree built", buildSeconds, buildCpu, "");
    Report("save", saveSeconds, saveCpu, saved ? "" : " (failed)");
    Report("restore", restoreSeconds, restoreCpu, same ? "" : " (failed or different)");
    std::printf("file                 %llu bytes, %.1f bytes per file\n",
                static_cast<unsigned long long>(bytes), static_cast<double>(bytes) / files);
    if (saved && argc > 2)
        std::filesystem::copy_file(path, argv[2], std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(path);
    return saved && same ? 0 : 1;
}
