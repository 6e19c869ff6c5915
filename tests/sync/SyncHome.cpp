/*
 * Lays out one machine's folders in a scratch folder, writes its sync.conf and starts people-zem
 * with HOME and the XDG variables pointing there. Every start goes through Run; Sync only adds the
 * check that it succeeded. Contacts are made, edited and read in the test's own process, straight
 * on the files, so a test sees what is on disk and not what the program reports. Configure has to
 * come before a sync, since the constructor makes only empty folders.
 */
#include "sync/SyncHome.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>

#include <storage/AttributeTransaction.h>

#include "base/PersonFields.h"
#include "cards/PersonIcons.h"
#include "icon/PeopleBitmapCreator.h"
#include "vcard/ContactFile.h"
#include "vcard/VCardImporter.h"

namespace {

// Sorted, because readdir gives no fixed order and tests compare whole lists. A folder that does
// not exist gives an empty list, the same as an empty one.
std::vector<std::string>
Names(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return names;
	while (struct dirent* entry = readdir(dir)) {
		if (entry->d_name[0] != '.')
			names.push_back(entry->d_name);
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

SyncHome::SyncHome(const std::string& name)
    : fFolder("zem-sync-" + name)
{
	for (const char* folder : { "home/people", "config/People.zem", "state", "data" })
		fFolder.MakeFolder(folder);
}

void
SyncHome::Configure(const std::string& url, const std::string& user, const std::string& password,
    const std::string& extra)
{
	std::string text = "url = " + url + "\nfolder = ~/people\n";
	// Without a user both lines are left out. extra follows as whole lines, each with its own line
	// end.
	if (!user.empty())
		text += "user = " + user + "\npassword-command = echo " + password + "\n";
	fFolder.MakeFile("config/People.zem/sync.conf", text + extra);
}

ChildResult
SyncHome::Run(const std::vector<std::string>& words, const std::vector<std::string>& extra) const
{
	std::vector<std::string> argv = { std::string(ZEM_BINARY_DIR) + "/people-zem" };
	argv.insert(argv.end(), words.begin(), words.end());
	std::vector<std::string> environment
	    = { "HOME=" + (fFolder / "home"), "XDG_CONFIG_HOME=" + (fFolder / "config"),
		      "XDG_STATE_HOME=" + (fFolder / "state"), "XDG_DATA_HOME=" + (fFolder / "data") };
	environment.insert(environment.end(), extra.begin(), extra.end());
	return ChildProcess::Run(argv, ChildProcess::EnvironmentWith(environment));
}

ChildResult
SyncHome::Sync() const
{
	ChildResult result = Run({ "--sync" });
	// EXPECT and not ASSERT, which cannot be used in a function that returns a value.
	EXPECT_EQ(result.status, 0) << result.out << result.errors;
	return result;
}

std::string
SyncHome::Add(const std::string& card)
{
	VCardImporter importer(People(), PersonIcons::DefaultIndices(PeopleBitmapCreator::kLargeIcon),
	    PersonIcons::DefaultIndices(PeopleBitmapCreator::kSmallIcon));
	EXPECT_EQ(importer.Scan(), B_OK);
	std::string path;
	// Each outcome overwrites path, so a text of several cards returns the path of the last.
	importer.Import(card, [&](const ImportOutcome& outcome) {
		EXPECT_NE(outcome.kind, ImportOutcome::Kind::kSkipped) << outcome.reason;
		path = outcome.path;
	});
	return path;
}

std::string
SyncHome::Field(const std::string& file, int32_t field) const
{
	SidecarEntries attributes;
	// Text of its own, so that a missing file is not taken for an empty field.
	if (ContactFile::ReadAll(Path(file), &attributes) != B_OK)
		return "(no file)";
	return ContactFile::FromAttributes(attributes).fields[size_t(field)];
}

std::string
SyncHome::Uid(const std::string& file) const
{
	return ContactFile::ReadUid(Path(file));
}

void
SyncHome::SetField(const std::string& file, int32_t field, const std::string& value) const
{
	AttributeTransaction transaction;
	// The null byte is stored as part of the string attribute: "ACME" takes 5 bytes.
	transaction.Set(kPersonAttributes[field], B_STRING_TYPE, value + '\0');
	// A failure here leaves only this method; the calling test goes on.
	ASSERT_EQ(transaction.Commit(Path(file)), B_OK) << file;
}

std::vector<std::string>
SyncHome::Files() const
{
	return Names(People());
}

std::vector<std::string>
SyncHome::Trashed() const
{
	return Names(TrashFiles());
}
