// The folder and the leaf of a path, read from its text alone: nothing is
// looked up on disk, links are not followed and "." or ".." are not
// resolved. Trailing slashes are ignored, as dirname and basename do, and a
// path without a slash lies in ".". The root's folder is itself; its leaf
// is empty.
#pragma once

#include <string>

namespace PathParts {

// "/a/b" -> "/a", "/a" -> "/", "a" -> ".", "/" -> "/", "a/b/" -> "a".
std::string Folder(const std::string& path);
// "/a/b" -> "b", "a" -> "a", "a/b/" -> "b", "/" -> "".
std::string Leaf(const std::string& path);
// The leaf's path in folder, with one slash between them.
std::string Join(const std::string& folder, const std::string& leaf);

} // namespace PathParts
