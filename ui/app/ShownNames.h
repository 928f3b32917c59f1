// Names of found files and folders as the window shows them. The engine names the RAW branch's
// folders after the catalogue's English type descriptions; the window shows those in the chosen
// language and every other name as found.
#pragma once

#include <QString>
#include <vector>

#include "engine/model/FileNode.h"
#include "ui/app/Prompts.h"

namespace keldrin::ui {

// A RAW type's description in the chosen language: built-in types translated, the user's own
// types as their scripts name them, "" for an unknown index.
QString RawTypeName(int type);
// The English descriptions that have a translation (all built-in types but the placeholder).
std::vector<const char*> TranslatedRawTypeDescriptions();
// The node's name: a RAW type folder (and "Raw Files") translated, anything else as found.
QString ShownName(const CFileNode* node);
// The names from below the tree's top down to node, joined by '/'.
QString ShownPath(const CFileNode* node);
// How the partition search recognised a partition ("NTFS boot sector", "backup GPT entry 2 (...)",
// parts joined by ", "), its fixed words in the chosen language; numbers and type names stay.
QString ShownFoundHow(const QString& how);

}  // namespace keldrin::ui
