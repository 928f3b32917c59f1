// The recovered attributes and times put on a written file.
#pragma once

#include <string>

#include "engine/model/FileProperties.h"

namespace keldrin::output {

// Sets the modification and access times that the properties' type code marks (Linux keeps no
// settable creation time) on name below the open folder (AT_FDCWD: name is a path), then clears
// the write bits for a read-only file. Hidden and system have no Linux form. A symbolic link gets
// its own times, never its target's, and keeps its permissions (Linux ignores a link's). False,
// logged, when the times could not be set.
bool ApplyAttributesAndTimes(int folder, const std::string& name, const IFileProperties& properties);

}  // namespace keldrin::output
