#include "cli/SectorSizeOption.h"

#include <CLI/CLI.hpp>

namespace keldrin::cli {
namespace {

// One source per run, so one value serves every command that reads its tables.
int g_sectorSize = 0;

}  // namespace

void AddSectorSizeOption(CLI::App* sub) {
    sub->add_option("--sector-size",
                    "Sector size the source's partition tables count in: 512 or 4096 (default: the "
                    "device's, or told from the tables of an image file)")
        ->check(CLI::IsMember({"512", "4096"}))
        ->each([](const std::string& text) { g_sectorSize = std::stoi(text); });
}

int SectorSizeOption() {
    return g_sectorSize;
}

}  // namespace keldrin::cli
