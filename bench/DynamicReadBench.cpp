// Reads every dynamic volume of a set of disk images end to end through its device, in 1 MiB
// requests, and prints the best of RUNS (default 3) seconds and MB/s per volume. With --extents it
// prints each volume's member extents instead ("NAME PATH FIRST COUNT"), for dynamic-bench.sh to
// read the same sectors with dd.
//   DynamicReadBench [--extents] IMAGE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/LDMDataBase.h"

int main(int argc, char** argv) {
    using namespace keldrin;
    bool extents = false;
    std::vector<std::unique_ptr<CImageFileDevice>> disks;
    std::map<IStorageDevice*, std::string> paths;
    std::vector<IStorageDevice*> list;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--extents") == 0) {
            extents = true;
            continue;
        }
        auto disk = std::make_unique<CImageFileDevice>(argv[i]);
        if (!disk->Open()) {
            std::fprintf(stderr, "%s: cannot be opened\n", argv[i]);
            return 2;
        }
        paths[disk.get()] = argv[i];
        list.push_back(disk.get());
        disks.push_back(std::move(disk));
    }
    std::vector<DynamicVolumeRecord> volumes;
    CLDMDataBase database;
    database.ReadDynamicVolumes(list, volumes);
    const int runs = std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 3;
    std::vector<uint8_t> buffer(2048 * kSectorSize);
    for (DynamicVolumeRecord& v : volumes) {
        if (extents) {
            std::vector<DynamicExtent> list;
            v.device->GetExtents(list);
            for (const DynamicExtent& e : list)
                if (e.disk)
                    std::printf("%s %s %lld %lld\n", v.volumeName.c_str(), paths[e.disk].c_str(),
                                static_cast<long long>(e.start), static_cast<long long>(e.sectorCount));
            continue;
        }
        const int64_t size = v.device->GetTotalSectors();
        double best = 1e30;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            for (int64_t at = 0; at < size; at += 2048)
                v.device->ReadSectors(buffer.data(), at, std::min<int64_t>(2048, size - at));
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = std::min(best, seconds);
        }
        const double mb = static_cast<double>(size) * kSectorSize / 1e6;
        std::printf("%-10s %-8s%-20s %8.1f MB %8.3f s %8.1f MB/s\n", v.volumeName.c_str(), v.kindName.c_str(),
                    v.memberMissing ? " (member missing)" : "", mb, best, mb / best);
    }
    return 0;
}
