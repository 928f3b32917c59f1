/*
 * Supplies the dynamic-disk set to the tests. DynamicSetDir unpacks the corpus archive on its
 * first call into a temporary folder that lives for the rest of the program, and returns that
 * folder's path, or an empty path when nothing was unpacked. DynamicSetImages names the ten
 * images, and ExpectedVolumes gives the six volumes with their kind, sector count, label and
 * member images.
 */
#include "tests/dynamic/DynamicCorpusSet.h"

#include <cstdlib>
#include <memory>

#include "tests/support/TestFiles.h"

namespace keldrin::testing {
namespace {

// Holds the temporary folder for as long as the static that owns it lives; path stays empty unless
// extraction succeeded.
struct Unpacked {
    ScopedTempDir dir;
    std::filesystem::path path;
};

}  // namespace

const std::filesystem::path& DynamicSetDir() {
    // The lambda runs only on the first call, so the archive is extracted once per test program.
    static const std::unique_ptr<Unpacked> unpacked = [] {
        auto u = std::make_unique<Unpacked>();
        const std::filesystem::path archive = CorpusDir() / "libldm" / "ldm-2003r2.tar.xz";
        // Without the corpus or the archive, path stays empty, and the tests skip themselves.
        if (CorpusDir().empty() || !std::filesystem::exists(archive)) return u;
        const std::string command =
            "tar -xSJf '" + archive.string() + "' -C '" + u->dir.path().string() + "' 2>/dev/null";
        // Success needs both a zero exit status and one known image present.
        if (std::system(command.c_str()) == 0 &&
            std::filesystem::exists(u->dir.path() / "ldm-2003r2-raid5-1.img"))
            u->path = u->dir.path();
        return u;
    }();
    return unpacked->path;
}

std::vector<std::string> DynamicSetImages() {
    return {"ldm-2003r2-mirrored-1.img", "ldm-2003r2-mirrored-2.img", "ldm-2003r2-raid5-1.img",
            "ldm-2003r2-raid5-2.img",    "ldm-2003r2-raid5-3.img",    "ldm-2003r2-simple-1.img",
            "ldm-2003r2-spanned-1.img",  "ldm-2003r2-spanned-2.img",  "ldm-2003r2-striped-1.img",
            "ldm-2003r2-striped-2.img"};
}

const std::vector<ExpectedVolume>& ExpectedVolumes() {
    static const std::vector<ExpectedVolume> volumes = {
        {"Raid1",
         "RAID-5",
         192512,
         "Raid5",
         {"ldm-2003r2-raid5-1.img", "ldm-2003r2-raid5-2.img", "ldm-2003r2-raid5-3.img"}},
        {"Stripe1", "Striped", 122880, "Striped", {"ldm-2003r2-striped-1.img", "ldm-2003r2-striped-2.img"}},
        {"Volume1", "Simple", 96256, "Simple", {"ldm-2003r2-simple-1.img"}},
        {"Volume2", "Spanned", 192512, "Spanned", {"ldm-2003r2-spanned-1.img", "ldm-2003r2-spanned-2.img"}},
        {"Volume3", "Mirror", 96256, "Mirrored", {"ldm-2003r2-mirrored-1.img", "ldm-2003r2-mirrored-2.img"}},
        {"Volume4", "Spanned", 69632, "Spanned2", {"ldm-2003r2-striped-1.img", "ldm-2003r2-striped-2.img"}},
    };
    return volumes;
}

}  // namespace keldrin::testing
