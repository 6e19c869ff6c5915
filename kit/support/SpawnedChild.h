// Starting a program whose standard output the caller reads: its standard
// input is /dev/null, its standard output a pipe, and its signals are as
// from a shell (none blocked or ignored), whatever this process blocks
// for itself. Reading, waiting and killing are the caller's.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "FileDescriptor.h"

namespace SpawnedChild {

enum class Search { kPath, kExactFile };

// 0 with the child's id and the pipe's reading end; else the errno value.
// With input, the child's standard input is a pipe too, whose writing end
// it gets.
int Start(const std::vector<std::string>& argv, Search search, pid_t* child, FileDescriptor* output,
    FileDescriptor* input = nullptr);

// The child's exit status as waitpid gives it, waited for.
int Wait(pid_t child);

} // namespace SpawnedChild
