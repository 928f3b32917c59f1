// Choosing where a recovered file or folder goes: names that never clash with what is there. Each
// name is made below an open folder (see FolderHandle), so paths may grow past the system's limit.
#pragma once

#include <string>
#include <string_view>

namespace keldrin::output {

// Creates the folder name below the open folder parent; while something of that name exists,
// tries name + "_000", "_001", ... and writes the name it made back into name. 0 or the errno.
int CreateUniqueDirectoryAt(int parent, std::string& name);
// The same for a path: the folder at path, the name it made written back into path.
bool CreateUniqueDirectory(std::string& path);

// Creates the empty file name (already made safe) below the open folder, or, when the name is
// taken, base_NNN.ext for the first NNN from 000 to 999 that is free; made receives the name
// created. 0, else the errno of the first failure other than "exists", or EEXIST when all are.
int CreateUniqueFileAt(int folder, const std::string& name, std::string& made);
// The same below a folder given by path; outPath receives the path of the file created.
int CreateUniqueFile(const std::string& folder, const std::string& name, std::string& outPath);

// Splits path into its folder ("." when it names none) and its last name.
void SplitPath(std::string_view path, std::string& folder, std::string& name);

}  // namespace keldrin::output
