// Random names: lowercase hex digits of random bytes, for tokens and
// temporary file names that must not clash.
#pragma once

#include <string>

// Sixteen digits for eight bytes.
std::string RandomHex(size_t byteCount = 8);
