// A text naming one process for as long as the machine runs: the boot, the
// process-number namespace, the process number and the moment the process
// started. Unlike a bare process number it is never reused, so a stamp left
// on a file tells for certain whether the process that left it has ended.
// It knows nothing of what the stamp is put on.
#pragma once

#include <string>
#include <sys/types.h>

namespace ProcessStamp {

// The calling process's stamp; empty when /proc cannot tell.
std::string Current();
// The stamp of another process now running, or empty.
std::string Of(pid_t pid);
// True only when the stamp is well formed and its process has certainly
// ended: another boot, or (in this boot and namespace) no process of that
// number started at that moment, or only its zombie is left. A stamp from
// another namespace, or any doubt, gives false.
bool HasEnded(const std::string& stamp);
// True only when the stamp's process certainly runs now: this boot and
// namespace, the number started at that moment, and not a zombie. Any
// doubt gives false.
bool IsRunning(const std::string& stamp);

} // namespace ProcessStamp
