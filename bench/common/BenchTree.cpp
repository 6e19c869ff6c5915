/*
 * Fills a home with a repeatable tree of empty files, some of them made persons by extended
 * attributes. Build spreads the files over nested folders and takes each person's group text from
 * GroupValue, which depends on the numbers alone, so equal arguments give equal trees.
 */
#include "BenchTree.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/xattr.h>
#include <unistd.h>

namespace bench_tree {

namespace {

	constexpr int kFilesPerFolder = 100;
	constexpr const char* kGroupXattr = "user.META:group";

	const char* const kGroups[] = { "Friends", "Work", "Family", "Club", "Neighbours", "Band",
		"School", "Old colleagues", "Doctors", "Suppliers", "customers", "Ürgroup" };

} // namespace

std::string
GroupValue(int person, int names)
{
	std::string value;
	if (names > 0) {
		value = "Group " + std::to_string(person % names);
	} else {
		const size_t count = sizeof(kGroups) / sizeof(kGroups[0]);
		value = kGroups[size_t(person) % count];
		// Every third person gets a second group: person 3 becomes "Club, Work", from entries 3
		// and 1.
		if (person % 3 == 0)
			value += std::string(", ") + kGroups[size_t(person / 3) % count];
	}
	// The closing zero byte is stored as part of the attribute, as it is for the name.
	return value + std::string(1, '\0');
}

bool
Build(const std::string& home, int files, int names)
{
	for (int i = 0; i < files; i++) {
		int folder = i / kFilesPerFolder;
		// File 12345 is in folder 123, whose digits give d1/e2/f3.
		std::string path = home + "/d" + std::to_string(folder / 100) + "/e"
		    + std::to_string(folder / 10 % 10) + "/f" + std::to_string(folder % 10);
		if (i % kFilesPerFolder == 0)
			std::filesystem::create_directories(path);
		path += "/file" + std::to_string(i);
		int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
		if (fd < 0)
			return false;
		bool ok = true;
		if (i % kPersonEvery == 0) {
			std::string value = GroupValue(i / kPersonEvery, names);
			std::string name = "Person " + std::to_string(i);
			ok = fsetxattr(fd, kGroupXattr, value.data(), value.size(), 0) == 0
			    && fsetxattr(fd, "user.META:name", name.c_str(), name.size() + 1, 0) == 0;
		}
		// Closed before the result is looked at, so a failed attribute leaves no descriptor open.
		close(fd);
		if (!ok)
			return false;
	}
	return true;
}

} // namespace bench_tree
