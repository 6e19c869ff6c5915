// Where a file installed with the program lies, found from the running
// executable, so that an installation moved to another prefix and the
// build folder (which holds such files as an installation would) both work.
// It finds files; it does not open or load them.
#pragma once

#include <string>

namespace InstalledFile {

// The folder of the running executable; empty when it cannot be read.
std::string ExecutableFolder();

// The first regular file among folder/../relative/name (an installation's
// bin/..), folder/relative/name (the build folder) and full/name (where the
// program was installed to); empty when there is none. relative is below
// the prefix ("libexec/people-zem"); an absolute one is only tried as full.
std::string Find(const std::string& relative, const std::string& full, const std::string& name);

} // namespace InstalledFile
