// The corpus's dynamic-disk set of ten 50 MiB disks (six volumes of every kind), unpacked once per
// test program into a temporary folder, holes kept.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace keldrin::testing {

// The folder holding the ten images; empty when the corpus or tar is missing.
const std::filesystem::path& DynamicSetDir();

// The image names of the set ("ldm-2003r2-raid5-1.img", ...), in name order.
std::vector<std::string> DynamicSetImages();

struct ExpectedVolume {
    const char* name;  // in the database
    const char* kind;  // DynamicVolumeKindName
    long long sectors;
    const char* label;                // the NTFS volume name
    std::vector<std::string> images;  // the member images
};

// The six volumes, as the oracle listing of the set describes them.
const std::vector<ExpectedVolume>& ExpectedVolumes();

}  // namespace keldrin::testing
