// The synthetic home folder the index benchmarks walk: files in nested
// folders of a hundred (a/b/c, ten entries a level), every twentieth a
// Person file with a group value. Used by the benchmarks only.
#pragma once

#include <string>

namespace bench_tree {

constexpr int kPersonEvery = 20;

// names: how many distinct group names the values use; 0 for the dozen
// of an ordinary address book.
bool Build(const std::string& home, int files, int names = 0);

// The value of the person-th Person file, as stored (with its NUL).
std::string GroupValue(int person, int names = 0);

} // namespace bench_tree
