/*
 * Finds the people folder, reads a card file or standard input into memory, and judges file names
 * and save panel answers. The functions share no state and can be called in any order.
 */
#include "cards/CardFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <app/Message.h>
#include <storage/EntryRef.h>
#include <storage/FindDirectory.h>
#include <storage/Path.h>
#include <storage/StorageIO.h>
#include <support/FileDescriptor.h>

#include "vcard/VCardReader.h"

std::string
CardFiles::PeopleFolder()
{
	BPath home;
	if (find_directory(B_USER_DIRECTORY, &home, false) != B_OK)
		return std::string();
	return std::string(home.Path()) + "/people";
}

status_t
CardFiles::Read(const std::string& name, std::string* bytes)
{
	FileDescriptor owned;
	int fd = STDIN_FILENO;
	if (name != "-") {
		owned.Reset(StorageIO::Open(name.c_str(), O_RDONLY));
		if (!owned.IsValid())
			return BStatusFromErrno(errno);
		fd = owned.Get();
	}
	bytes->clear();
	char buffer[65536];
	// The last chunk is kept whole, so bytes may end up to 65536 past the limit; a larger file is
	// not read to its end.
	while (bytes->size() <= VCardReader::kMaxFileBytes) {
		ssize_t got = StorageIO::Read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return BStatusFromErrno(errno);
		if (got == 0)
			return B_OK;
		bytes->append(buffer, size_t(got));
	}
	// Passing the limit is no error here: the caller tells it by the size of bytes.
	return B_OK;
}

bool
CardFiles::IsCardFileName(const std::string& name)
{
	for (const char* ending : { ".vcf", ".vcard" }) {
		size_t length = strlen(ending);
		// Strictly longer, so a file named just ".vcf" does not count, while "a.VCF" does.
		if (name.size() > length && strcasecmp(name.c_str() + name.size() - length, ending) == 0)
			return true;
	}
	return false;
}

bool
CardFiles::ChosenPath(const BMessage& answer, std::string* path)
{
	entry_ref folder;
	const char* name = answer.GetString("name");
	std::string folderPath;
	if (answer.FindRef("directory", &folder) != B_OK || name == nullptr
	    || get_path_for_ref(folder, &folderPath) != B_OK)
		return false;
	*path = folderPath + "/" + name;
	return true;
}
