// The last step of `recover` and `carve`: the checked files of a tree copied into a destination,
// after checking that it may take them, with progress and the summary line.
#pragma once

#include <string>
#include <vector>

#include "engine/devices/StorageDevice.h"
#include "engine/model/FileSystemNode.h"

namespace keldrin::cli {

struct Destination {
    std::string folder;                    // --out
    std::string sourcePath;                // the SOURCE argument, for the same-device check
    bool force = false;                    // write even onto the source
    std::vector<std::string> moreSources;  // the other disks of a disk set (--disk), checked alike
    bool hashes = true;                    // write SHA256SUMS into the recovery's folder
    std::string report;                    // --report: a DFXML report of the files written
};

// The checks that need no sizes, for a command to run before a long scan: the folder on the source
// (unless forced), or below something that is not a folder. Prints why and answers
// kExitUnreadable when refused, else kExitOk. Creates nothing.
int CheckDestinationPlace(const Destination& destination);

// Refuses a folder on the source (unless forced), one that cannot be made, or one without room
// for the checked bytes (a file larger than the whole free space is left out and named instead),
// all before anything is created; then makes the folder, runs the recovery and prints "Recovered N
// of M files (X bytes) to DIR", naming the files written with a damaged size cut. With hashes, the
// recovery's folder gets the SHA-256 of every file written, read back, as "SHA256SUMS". The exit status:
// kExitOk, kExitPartly when some files were not written or not whole, kExitUnreadable when nothing
// could start.
int RecoverCheckedFiles(IStorageDevice* device, CFileSystemNode* root, const Destination& destination);

}  // namespace keldrin::cli
