#include "cli/Examples.h"

#include <CLI/CLI.hpp>
#include <string>
#include <utility>

namespace keldrin::cli {
namespace {

// Subcommand path, then its examples.
const std::pair<const char*, const char*> kExamples[] = {
    {"info", "  keldrin-cli info disk.img\n  keldrin-cli info --disk d1.img --disk d2.img --disk d3.img"},
    {"ls",
     "  keldrin-cli ls disk.img --partition 1 --ext '.jpg;.png'\n"
     "  keldrin-cli ls /dev/sdb1 --all --format bodyfile > body.txt && mactime -b body.txt"},
    {"recover",
     "  keldrin-cli recover disk.img --partition 1 --out /mnt/rescue\n"
     "  keldrin-cli recover disk.img --all --path Documents --out /mnt/rescue --report rescue.xml"},
    {"devices", "  keldrin-cli devices --json"},
    {"carve", "  keldrin-cli carve disk.img --types jpg,png,pdf --out /mnt/rescue"},
    {"scan", "  keldrin-cli scan formatted.img --raw --save formatted.rdf"},
    {"partitions", "  keldrin-cli partitions /dev/sdb --format json"},
    {"image", "  keldrin-cli image create /dev/sdb /mnt/backup/sdb.kdi --compress zlib"},
    {"image create", "  keldrin-cli image create /dev/sdb /mnt/backup/sdb.kdi --compress zlib"},
    {"image info", "  keldrin-cli image info /mnt/backup/sdb.kdi"},
    {"image check", "  keldrin-cli image check /mnt/backup/sdb.kdi"},
    {"cat", "  keldrin-cli cat disk.img Pictures/holiday.jpg --partition 1 | display -"},
};

}  // namespace

void AddExamples(CLI::App& app) {
    for (const auto& [path, text] : kExamples) {
        CLI::App* at = &app;
        std::string rest = path;
        while (at && !rest.empty()) {
            const size_t space = rest.find(' ');
            const std::string name = rest.substr(0, space);
            rest = space == std::string::npos ? std::string() : rest.substr(space + 1);
            try {
                at = at->get_subcommand(name);
            } catch (const CLI::OptionNotFound&) {
                at = nullptr;
            }
        }
        if (at) at->footer(std::string("\nExample:\n") + text);
    }
}

}  // namespace keldrin::cli
