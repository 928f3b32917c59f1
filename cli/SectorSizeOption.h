// --sector-size 512|4096: the unit the source's partition tables count in, for a disk the
// detection (or the kernel's size) gets wrong: one partitioned in a USB enclosure that presented
// 4 KiB sectors and read bare, or the reverse.
#pragma once

namespace CLI {
class App;
}  // namespace CLI

namespace keldrin::cli {

void AddSectorSizeOption(CLI::App* sub);
// The size given, 0 when none was.
int SectorSizeOption();

}  // namespace keldrin::cli
