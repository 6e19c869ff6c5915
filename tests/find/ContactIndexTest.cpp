/*
 * Runs the contact index and the command-line queries against people made in a scratch home.
 * MakePerson writes empty files whose attributes carry the data, an AttributeIndex or FindCommand
 * reads them, and Ask captures the status and the output of a command. The index tests cover
 * slots, change listeners and counted names. The command tests cover output forms, exit codes and
 * the cache file, which a query may read but must leave untouched.
 */
#include "find/ContactIndex.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <storage/IndexStore.h>

#include "app/FindCommand.h"
#include "common/ScratchHome.h"
#include "common/Wait.h"

namespace {

void
SetField(const std::string& path, const char* attribute, const std::string& text)
{
	std::string name = std::string("user.") + attribute;
	std::string value = text + '\0';
	ASSERT_EQ(setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << path;
}

// Makes an empty file under people in the home and gives it four attributes. The result of mkdir
// is ignored because the second person of a test finds the folder already there.
std::string
MakePerson(const ScratchHome& home, const std::string& file, const std::string& name,
    const std::string& email, const std::string& phone, const std::string& group)
{
	std::string folder = home.Home() + "/people";
	mkdir(folder.c_str(), 0755);
	std::string path = folder + "/" + file;
	std::ofstream(path).close();
	SetField(path, "META:name", name);
	SetField(path, "META:email", email);
	SetField(path, "META:hphone", phone);
	SetField(path, "META:group", group);
	return path;
}

struct Answer {
	int status = -1;
	std::string out;
};

// Runs the command within the test process, with the program name put in as the first word. The
// output goes to a memory stream instead of the terminal.
Answer
Ask(std::vector<const char*> words)
{
	words.insert(words.begin(), "people-zem");
	char* buffer = nullptr;
	size_t size = 0;
	FILE* out = open_memstream(&buffer, &size);
	Answer answer;
	answer.status = FindCommand::Run(int(words.size()), words.data(), out);
	// The buffer and its size are only final once the stream is closed, so they are read after
	// this. The buffer then belongs to the caller, who has to free it.
	fclose(out);
	answer.out.assign(buffer, size);
	free(buffer);
	return answer;
}

TEST(ContactIndexTest, FieldsHaveSlotsOfTheirOwnAndTheGroupComesFirst)
{
	std::vector<std::string> attributes = ContactIndex::Attributes();
	// One slot for each person field and one more for the mini icon, which comes last.
	ASSERT_EQ(attributes.size(), size_t(kPersonFieldCount) + 1);
	EXPECT_EQ(attributes[0], "META:group");
	for (int32 field = 0; field < kPersonFieldCount; field++)
		EXPECT_EQ(
		    attributes[ContactIndex::FieldSlot(person_field(field))], kPersonAttributes[field]);
	EXPECT_EQ(attributes.back(), ContactIndex::kMiniIconAttribute);
	// With the group in slot 0, a count of one covers the group and no other field.
	EXPECT_EQ(ContactIndex::Config().namedAttributes, 1u);
}

TEST(ContactIndexTest, ListenersHearOfChangesAndTheFilesShowThem)
{
	ScratchHome home;
	std::string jane = MakePerson(home, "jane", "Jane", "jane@x.org", "1", "Work");
	AttributeIndexConfig config = ContactIndex::Config();
	// Without a cache path the index has no file to load from or to save to, so the test sees only
	// what the scan finds.
	config.cacheFile.clear();
	AttributeIndex index(config);
	// Atomic because the listener may be called on another thread than the one that reads the
	// count here.
	std::atomic<int32> told { 0 };
	int32 listener = index.AddChangeListener([&] { told++; });
	ASSERT_EQ(index.Start(), B_OK);
	ASSERT_TRUE(index.WaitForState(IndexState::kComplete, 30000000));
	// Both baselines are read before the file is touched, so an increase can be told from what the
	// first scan caused.
	int32 before = told.load();
	uint64 generation = index.ContentGeneration();
	SetField(jane, "META:name", "Janet");
	ASSERT_TRUE(WaitUntil([&] {
		std::vector<IndexedFile> files;
		index.Files(&files);
		// The length is given because a plain literal would end at the NUL: five letters and the
		// stored NUL make 6 bytes.
		return files.size() == 1
		    && files[0].second.values[ContactIndex::FieldSlot(kFieldName)]
		    == std::string("Janet\0", 6);
	}));
	// The new value may show in the index before the listener has been called, so the call gets a
	// wait of its own.
	EXPECT_TRUE(WaitUntil([&] { return told.load() > before; }));
	EXPECT_GT(index.ContentGeneration(), generation);
	index.RemoveChangeListener(listener);
	// Read after the removal. The next change must reach the index while this count stays as it
	// is.
	int32 removed = told.load();
	SetField(jane, "META:name", "Jan");
	ASSERT_TRUE(WaitUntil([&] {
		std::vector<IndexedFile> files;
		index.Files(&files);
		return files[0].second.values[ContactIndex::FieldSlot(kFieldName)]
		    == std::string("Jan\0", 4);
	}));
	EXPECT_EQ(told.load(), removed);
	index.Stop();
}

TEST(ContactIndexTest, OnlyTheGroupsNamesAreCounted)
{
	ScratchHome home;
	MakePerson(home, "jane", "Jane", "jane@x.org", "1", "Work,Chess");
	AttributeIndexConfig config = ContactIndex::Config();
	config.cacheFile.clear();
	AttributeIndex index(config);
	ASSERT_EQ(index.Start(), B_OK);
	ASSERT_TRUE(index.WaitForState(IndexState::kComplete, 30000000));
	AttributeIndex::NameList names;
	index.Names("META:name", &names);
	EXPECT_TRUE(names->empty());
	// The person is in two groups, yet there is one entry: "Work,Chess" is not split at the comma
	// here.
	index.Names("META:group", &names);
	EXPECT_EQ(names->size(), 1u);
	index.Stop();
}

TEST(FindCommandTest, ListPrintsMatchesSortedAndSaysWhetherAnyMatched)
{
	ScratchHome home;
	MakePerson(home, "z", "Zoë Adams", "zoe@example.org", "555 2", "Work");
	MakePerson(home, "j", "José Núñez", "jose@example.org", "555 1", "Friends,Work");
	std::string people = home.Home() + "/people";
	Answer all = Ask({ "--list" });
	EXPECT_EQ(all.status, 0);
	EXPECT_EQ(all.out,
	    "José Núñez\tjose@example.org\t555 1\tFriends,Work\t" + people
	        + "/j\n"
	          "Zoë Adams\tzoe@example.org\t555 2\tWork\t"
	        + people + "/z\n");
	// Both words have to match, and neither case nor accents matter: "JOSE" finds José and "nunez"
	// finds Núñez.
	Answer jose = Ask({ "--list", "JOSE", "nunez" });
	EXPECT_EQ(jose.status, 0);
	EXPECT_EQ(jose.out, "José Núñez\tjose@example.org\t555 1\tFriends,Work\t" + people + "/j\n");
	// Finding nobody is status 1 with no output, so a script can tell it from a match by the
	// status alone.
	Answer none = Ask({ "--list", "nobody" });
	EXPECT_EQ(none.status, 1);
	EXPECT_EQ(none.out, "");
}

TEST(FindCommandTest, MuttQueryAnswersInTheAddressBookForm)
{
	ScratchHome home;
	MakePerson(home, "z", "Zoë Adams", "zoe@example.org", "555 2", "Work");
	MakePerson(home, "n", "No Mail", "", "555 3", "Work");
	Answer zoe = Ask({ "--mutt-query", "zoe" });
	EXPECT_EQ(zoe.status, 0);
	EXPECT_EQ(zoe.out, "people-zem: 1 address found\nzoe@example.org\tZoë Adams\tWork\n");
	// The person matches by name but has no address to offer, so the answer counts as empty:
	// status 1, though the header line is still printed. Leaving out the search text altogether
	// gives status 2.
	Answer noMail = Ask({ "--mutt-query", "no mail" });
	EXPECT_EQ(noMail.status, 1);
	EXPECT_EQ(noMail.out, "people-zem: 0 addresses found\n");
	EXPECT_EQ(Ask({ "--mutt-query" }).status, 2);
}

TEST(FindCommandTest, AQueryNeverWritesTheCache)
{
	ScratchHome home;
	MakePerson(home, "z", "Zoe", "zoe@example.org", "555 2", "Work");
	std::string cache = ContactIndex::Config().cacheFile;
	EXPECT_EQ(Ask({ "--list" }).status, 0);
	struct stat info;
	// A failing lstat shows that the query on a fresh home left no cache behind.
	EXPECT_NE(lstat(cache.c_str(), &info), 0) << cache;
	// A cache the program wrote is read, and left as it was.
	{
		AttributeIndex writer(ContactIndex::Config());
		ASSERT_EQ(writer.Start(), B_OK);
		ASSERT_TRUE(writer.WaitForState(IndexState::kComplete, 30000000));
		// The cache is expected on disk once the writer has stopped, and the block ends the writer
		// before any query runs.
		writer.Stop();
	}
	ASSERT_EQ(lstat(cache.c_str(), &info), 0);
	struct stat before = info;
	EXPECT_EQ(Ask({ "--list", "zoe" }).status, 0);
	ASSERT_EQ(lstat(cache.c_str(), &info), 0);
	// A new inode would give away a file replaced by renaming, a new modification time one written
	// in place.
	EXPECT_EQ(info.st_ino, before.st_ino);
	EXPECT_EQ(info.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(FindCommandTest, AQueryFromTheCacheSeesWhatChangedSinceItWasWritten)
{
	ScratchHome home;
	std::string ann = MakePerson(home, "ann", "Ann", "ann@example.org", "555 1", "Work");
	std::string bob = MakePerson(home, "bob", "Bob", "bob@example.org", "555 2", "Work");
	MakePerson(home, "cid", "Cid", "cid@example.org", "555 3", "Work");
	std::string cache = ContactIndex::Config().cacheFile;
	{
		AttributeIndex writer(ContactIndex::Config());
		ASSERT_EQ(writer.Start(), B_OK);
		ASSERT_TRUE(writer.WaitForState(IndexState::kComplete, 30000000));
		writer.Stop();
	}
	// Taken well after the files' change times, so only those tell what
	// changed; and one entry reached through a link to its folder, which
	// must not be served.
	IndexSnapshot snapshot;
	ASSERT_EQ(IndexStore::Load(cache, &snapshot), B_OK);
	snapshot.takenAt += 10000000000;
	// This folder lies beside the home, not in it, so the link made below is the only way from the
	// home to eve.
	std::string elsewhere = home.Root() + "/elsewhere";
	mkdir(elsewhere.c_str(), 0755);
	std::ofstream(elsewhere + "/eve").close();
	SetField(elsewhere + "/eve", "META:name", "Eve");
	ASSERT_EQ(symlink(elsewhere.c_str(), (home.Home() + "/link").c_str()), 0);
	// Borrows the record of the first entry and changes only the path, which gives the cache a
	// well-formed entry that lies behind the link.
	IndexedFile linked = snapshot.files.front();
	linked.first = home.Home() + "/link/eve";
	snapshot.files.push_back(linked);
	ASSERT_EQ(IndexStore::Save(cache, snapshot), B_OK);

	// Both changes come after the cache was saved. Ann must show her new name, Bob must vanish,
	// Cid is unchanged, and the linked entry must not appear.
	SetField(ann, "META:name", "Anne");
	ASSERT_EQ(unlink(bob.c_str()), 0);
	std::string people = home.Home() + "/people";
	Answer all = Ask({ "--list" });
	EXPECT_EQ(all.status, 0);
	EXPECT_EQ(all.out,
	    "Anne\tann@example.org\t555 1\tWork\t" + people
	        + "/ann\nCid\tcid@example.org\t555 3\tWork\t" + people + "/cid\n");
}

} // namespace
