// The contacts window over a scratch home's index: rows in order, the
// search and group filters, live updates that keep the selection, the
// keys, opening, the trash with its question, and files that lost fields.
#include "contacts/ContactsWindow.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/xattr.h>

#include <app/AppDefs.h>
#include <app/Looper.h>
#include <app/Message.h>
#include <interface/Alert.h>
#include <interface/ColumnListView.h>
#include <interface/FilePanel.h>
#include <interface/StringView.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <server/HeadlessBackend.h>
#include <storage/AttributeIndex.h>
#include <storage/EntryRef.h>
#include <storage/IndexStore.h>
#include <support/KeyCodes.h>

#include "PeopleWindowTestSupport.h"
#include "common/Headless.h"
#include "common/MessageLog.h"
#include "common/ReferenceImage.h"
#include "common/ScopedVariable.h"
#include "common/Wait.h"
#include "find/ContactIndex.h"
#include "find/ContactTrash.h"
#include "person/ContactLossAlert.h"
#include "person/GroupNames.h"
#include "person/PeopleWindow.h"

using namespace person_test;

namespace {

// Keeps what the window sends where it opens contacts.
class OpenRecorder : public BLooper {
public:
	OpenRecorder()
	    : BLooper("open recorder")
	{
		Run();
	}
	void MessageReceived(BMessage* message) override { log.Add(message); }

	MessageLog log;
};

class ContactsWindowTest : public PersonFixture {
protected:
	void SetUp() override
	{
		PersonFixture::SetUp();
		ASSERT_TRUE(AttributeIndex::Default()->WaitForState(IndexState::kComplete, 30000000));
	}

	void TearDown() override
	{
		if (fRecorder != nullptr && fRecorder->Lock())
			fRecorder->Quit();
		PersonFixture::TearDown();
	}

	ContactsWindow* Open()
	{
		ContactsWindow* window = new ContactsWindow(nullptr, Home() + "/people");
		fRecorder = new OpenRecorder();
		window->SetOpenTarget(BMessenger(fRecorder));
		window->Show();
		headless::Flush(window);
		return window;
	}

	std::string Person(const std::string& name, const std::map<std::string, std::string>& fields)
	{
		return MakePersonFile("people/" + name, fields);
	}

	static std::vector<std::string> Names(ContactsWindow* window)
	{
		return Locked(window, [&] {
			std::vector<std::string> names;
			for (int32 i = 0; i < window->List()->CountRows(); i++)
				names.push_back(window->List()->RowAt(i).cells[0]);
			return names;
		});
	}

	static bool ShowsNames(ContactsWindow* window, const std::vector<std::string>& names)
	{
		return WaitUntil([&] { return Names(window) == names; });
	}

	static void Type(ContactsWindow* window, const std::string& bytes, uint32 modifiers = 0)
	{
		headless::Start()->InjectKey(headless::Surface(window), bytes, modifiers);
		// The field posts its modification message while the key is
		// handled, after the first flush's marker: the second waits for it.
		headless::Flush(window);
		headless::Flush(window);
	}

	// An index cache of the home folder as it is now, in a file of its own.
	void WriteCache(AttributeIndexConfig* config)
	{
		*config = ContactIndex::Config();
		config->cacheFile = Home() + "/../contacts-window-cache";
		WriteCacheFile(*config);
	}

	// The same for config as it is.
	static void WriteCacheFile(const AttributeIndexConfig& config)
	{
		{
			AttributeIndex writer(config);
			ASSERT_EQ(writer.Start(), B_OK);
			ASSERT_TRUE(writer.WaitForState(IndexState::kComplete, 30000000));
			writer.Stop();
		}
		// Taken well after the files' change times, so only those tell.
		IndexSnapshot snapshot;
		ASSERT_EQ(IndexStore::Load(config.cacheFile, &snapshot), B_OK);
		snapshot.takenAt += 10000000000;
		ASSERT_EQ(IndexStore::Save(config.cacheFile, snapshot), B_OK);
	}

	OpenRecorder* fRecorder = nullptr;
};

TEST_F(ContactsWindowTest, ListsEveryContactSortedWithItsColumns)
{
	Person("b",
	    { { "META:name", "Zoë Adams" }, { "META:email", "zoe@example.org" },
	        { "META:wphone", "555 2" }, { "META:group", "Work" } });
	Person("a", { { "META:name", "Émile Zola" }, { "META:hphone", "555 1" } });
	Person("c", { { "META:name", "anna" } });
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "anna", "Émile Zola", "Zoë Adams" }));
	Locked(window, [&] {
		const ListRow& zoe = window->List()->RowAt(2);
		EXPECT_EQ(zoe.cells,
		    (std::vector<std::string> { "Zoë Adams", "zoe@example.org", "555 2", "Work" }));
		EXPECT_EQ(zoe.key, Home() + "/people/b");
		EXPECT_TRUE(window->SearchField()->TextView()->IsFocus());
		return 0;
	});
}

// The window makes its contacts from the cache file while the index checks
// it; what the check finds changed must be in the very first frame.
TEST_F(ContactsWindowTest, TheFirstListFromACacheShowsWhatChangedSinceItWasWritten)
{
	std::string ann = Person("ann", { { "META:name", "Ann" } });
	Person("bob", { { "META:name", "Bob" } });
	AttributeIndexConfig config;
	ASSERT_NO_FATAL_FAILURE(WriteCache(&config));
	std::string name = std::string("Anne") + '\0';
	ASSERT_EQ(setxattr(ann.c_str(), "user.META:name", name.data(), name.size(), 0), 0);

	// No walk: nothing but the check may mend what the cache says.
	config.walkAtStart = false;
	auto index = std::make_shared<AttributeIndex>(config);
	ASSERT_EQ(index->Start(), B_OK);
	ContactsWindow* window = new ContactsWindow(index, Home() + "/people");
	window->Show();
	EXPECT_EQ(Names(window), (std::vector<std::string> { "Anne", "Bob" }));
	headless::Quit(window);
	index->Stop();
}

// A start with --find makes the first list ahead, from the cache as it was
// written, with only its first rows in order: the first frame must show
// exactly the first rows and the count of the whole list the cache holds,
// the list must be whole and in order before anything else is done with
// it, and what changed since the cache was written must follow.
TEST_F(ContactsWindowTest, TheFirstListMadeAheadShowsTheSettledListsFirstRows)
{
	std::vector<std::string> sorted;
	for (int i = 0; i < 90; i++) {
		char name[32];
		std::snprintf(name, sizeof(name), "Person %02d", 89 - i);
		std::map<std::string, std::string> fields = { { "META:name", name } };
		if (i == 80)
			fields["META:group"] = "Chess";
		Person("p" + std::to_string(i), fields);
	}
	std::string changed = Home() + "/people/p0";
	for (int i = 0; i < 90; i++) {
		char name[32];
		std::snprintf(name, sizeof(name), "Person %02d", i);
		sorted.push_back(name);
	}
	AttributeIndexConfig config;
	ASSERT_NO_FATAL_FAILURE(WriteCache(&config));
	config.walkAtStart = false;

	const std::vector<std::string> written = sorted;
	for (bool stale : { false, true }) {
		SCOPED_TRACE(stale ? "a file changed after the cache was written" : "an unchanged cache");
		if (stale) {
			// "Person 89" becomes the first.
			std::string name = std::string("Person 0") + '\0';
			ASSERT_EQ(setxattr(changed.c_str(), "user.META:name", name.data(), name.size(), 0), 0);
			sorted.pop_back();
			sorted.insert(sorted.begin(), "Person 0");
		}
		auto preload = std::make_unique<ContactsPreload>(config);
		// Started once the first frame was looked at, as the program does.
		auto index = std::make_shared<AttributeIndex>(config);
		ContactsWindow* window = new ContactsWindow(index, Home() + "/people", std::move(preload));
		// What the first frame draws, before the window handled anything:
		// the rows that fit, and the count for the scroll bar.
		std::vector<std::string> first;
		int32 count = Locked(window, [&] {
			ColumnListView* list = window->List();
			int32 seen = int32(std::ceil(list->Bounds().Height() / list->RowHeight()));
			for (int32 i = 0; i <= seen && i < list->CountRows(); i++)
				first.push_back(list->RowAt(i).cells.at(0));
			return list->CountRows();
		});
		ASSERT_EQ(size_t(count), written.size());
		ASSERT_LT(first.size(), written.size());
		EXPECT_EQ(first,
		    std::vector<std::string>(written.begin(), written.begin() + ptrdiff_t(first.size())));
		ASSERT_EQ(index->Start(), B_OK);
		window->Show();
		headless::Flush(window);
		EXPECT_TRUE(ShowsNames(window, sorted));
		// The group menu, which the first frame does without, is there too.
		Locked(window, [&] {
			window->SetGroup("Chess");
			return 0;
		});
		EXPECT_EQ(Names(window), (std::vector<std::string> { "Person 09" }));
		headless::Quit(window);
		index->Stop();
	}
}

// The program's own start with --find: the first frame shows the list made
// ahead as the cache file has it, and only then does the index start, so
// that its check does not compete with the window; what the check finds
// changed follows, and so does every later change.
TEST_F(ContactsWindowTest, AListMadeAheadIsShownBeforeTheIndexStartsAndThenFollowsIt)
{
	std::string ann = Person("ann", { { "META:name", "Ann" } });
	Person("bob", { { "META:name", "Bob" } });
	StopIndex();
	AttributeIndexConfig config = GroupNames::IndexConfig();
	ASSERT_NO_FATAL_FAILURE(WriteCacheFile(config));
	std::string name = std::string("Anne") + '\0';
	ASSERT_EQ(setxattr(ann.c_str(), "user.META:name", name.data(), name.size(), 0), 0);

	ContactsWindow* window = new ContactsWindow(
	    nullptr, Home() + "/people", std::make_unique<ContactsPreload>(config));
	EXPECT_EQ(Names(window), (std::vector<std::string> { "Ann", "Bob" }));
	EXPECT_EQ(AttributeIndex::Default(), nullptr);
	window->Show();
	EXPECT_TRUE(ShowsNames(window, { "Anne", "Bob" }));
	EXPECT_NE(AttributeIndex::Default(), nullptr);
	Person("cy", { { "META:name", "Cy" } });
	EXPECT_TRUE(ShowsNames(window, { "Anne", "Bob", "Cy" }));
	headless::Quit(window);
}

TEST_F(ContactsWindowTest, TypingFiltersAtOnceAndTheGroupNarrows)
{
	Person("jose", { { "META:name", "José Núñez" }, { "META:group", "Friends,Work" } });
	Person("anna", { { "META:name", "Anna Berg" }, { "META:group", "Work" } });
	Person("kim", { { "META:name", "Kim Lee" }, { "META:city", "San José" } });
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "Anna Berg", "José Núñez", "Kim Lee" }));
	Type(window, "jose");
	EXPECT_EQ(Names(window), (std::vector<std::string> { "José Núñez", "Kim Lee" }));
	Type(window, " nun");
	EXPECT_EQ(Names(window), (std::vector<std::string> { "José Núñez" }));
	Locked(window, [&] {
		window->SetSearchText("");
		window->SetGroup("Work");
		return 0;
	});
	EXPECT_EQ(Names(window), (std::vector<std::string> { "Anna Berg", "José Núñez" }));
	// The row chosen while filtering stays chosen.
	EXPECT_EQ(Locked(window, [&] { return window->SelectedPaths(); }),
	    (std::vector<std::string> { Home() + "/people/jose" }));
}

// A key changes the field and the list; both reach the screen in one
// present, not the field first and the list a turn later.
TEST_F(ContactsWindowTest, AKeyInTheSearchFieldIsPresentedOnce)
{
	Person("anna", { { "META:name", "Anna" } });
	Person("kim", { { "META:name", "Kim" } });
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "Anna", "Kim" }));
	// A clock that stands still: no caret blink presents meanwhile.
	Locked(window, [&] {
		window->SetClock([] { return bigtime_t(1); });
		return 0;
	});
	headless::Flush(window);
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(window);
	for (const char* key : { "k", "\b", "a" }) {
		SCOPED_TRACE(key);
		backend->ClearPresents(surface);
		Type(window, key);
		EXPECT_EQ(backend->CountPresents(surface), 1);
		BRect list = Locked(window, [&] {
			return window->List()
			    ->ConvertToScreen(window->List()->Bounds())
			    .OffsetByCopy(-window->Frame().left, -window->Frame().top);
		});
		bool listPresented = false;
		for (BRect rect : backend->Presented(surface))
			listPresented |= rect.Intersects(list);
		EXPECT_TRUE(listPresented);
	}
	EXPECT_EQ(Names(window), (std::vector<std::string> { "Anna" }));
}

TEST_F(ContactsWindowTest, ChangesShowLiveAndKeepTheSelection)
{
	Person("anna", { { "META:name", "Anna" } });
	std::string kim = Person("kim", { { "META:name", "Kim" } });
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "Anna", "Kim" }));
	Locked(window, [&] {
		window->List()->Select(1);
		return 0;
	});
	Person("bert", { { "META:name", "Bert" } });
	ASSERT_TRUE(ShowsNames(window, { "Anna", "Bert", "Kim" }));
	EXPECT_EQ(Locked(window, [&] { return window->List()->SelectedKeys(); }),
	    (std::vector<std::string> { kim }));
	std::string renamed = std::string("Aaron") + '\0';
	ASSERT_EQ(setxattr(kim.c_str(), "user.META:name", renamed.data(), renamed.size(), 0), 0);
	ASSERT_TRUE(ShowsNames(window, { "Aaron", "Anna", "Bert" }));
	EXPECT_EQ(Locked(window, [&] { return window->List()->SelectedKeys(); }),
	    (std::vector<std::string> { kim }));
	std::filesystem::remove(Home() + "/people/anna");
	ASSERT_TRUE(ShowsNames(window, { "Aaron", "Bert" }));
}

TEST_F(ContactsWindowTest, ArrowsMoveAndEnterOpensTheSelectedContacts)
{
	Person("a", { { "META:name", "Anna" } });
	std::string bert = Person("b", { { "META:name", "Bert" } });
	Person("c", { { "META:name", "Cleo" } });
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "Anna", "Bert", "Cleo" }));
	Type(window, std::string(1, B_DOWN_ARROW));
	Type(window, std::string(1, B_END));
	Type(window, std::string(1, B_UP_ARROW));
	Type(window, "\n");
	ASSERT_EQ(fRecorder->log.Count(B_REFS_RECEIVED, 1), 1);
	BMessage opened = fRecorder->log.Last(B_REFS_RECEIVED);
	entry_ref ref;
	ASSERT_EQ(opened.FindRef("refs", &ref), B_OK);
	std::string path;
	ASSERT_EQ(get_path_for_ref(ref, &path), B_OK);
	EXPECT_EQ(path, bert);
	EXPECT_NE(opened.FindRef("refs", 1, &ref), B_OK);
}

TEST_F(ContactsWindowTest, EscapeClearsTheSearchThenCloses)
{
	Person("a", { { "META:name", "Anna" } });
	Person("b", { { "META:name", "Bert" } });
	ContactsWindow* window = Open();
	BMessenger messenger(window);
	ASSERT_TRUE(ShowsNames(window, { "Anna", "Bert" }));
	Type(window, "bert");
	EXPECT_EQ(Names(window), (std::vector<std::string> { "Bert" }));
	Type(window, std::string(1, B_ESCAPE));
	EXPECT_EQ(Names(window), (std::vector<std::string> { "Anna", "Bert" }));
	EXPECT_STREQ(
	    Locked(window, [&] { return std::string(window->SearchField()->Text()); }).c_str(), "");
	headless::Start()->InjectKey(headless::Surface(window), std::string(1, B_ESCAPE));
	EXPECT_TRUE(WaitUntil([&] { return !messenger.IsValid(); }));
}

TEST_F(ContactsWindowTest, DeleteAsksThenMovesToTheTrashWithItsEntry)
{
	std::string trash = Root() + "/data/Trash";
	ScopedVariable data("XDG_DATA_HOME", (Root() + "/data").c_str());
	Person("a", { { "META:name", "Anna" } });
	std::string bert = Person("b", { { "META:name", "Bert" } });
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "Anna", "Bert" }));
	Type(window, std::string(1, B_DOWN_ARROW));
	Type(window, std::string(1, B_DELETE));
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	EXPECT_NE(Locked(alert, [&] { return std::string(alert->Text()); }).find("'Bert'"),
	    std::string::npos);
	ClickAlertButton(alert, 1);
	ASSERT_TRUE(ShowsNames(window, { "Anna" }));
	EXPECT_FALSE(std::filesystem::exists(bert));
	EXPECT_TRUE(std::filesystem::exists(trash + "/files/b"));
	std::ifstream info(trash + "/info/b.trashinfo");
	std::stringstream text;
	text << info.rdbuf();
	EXPECT_EQ(
	    text.str().rfind("[Trash Info]\nPath=" + ContactTrash::Escape(bert) + "\nDeletionDate=", 0),
	    0u)
	    << text.str();
}

TEST_F(ContactsWindowTest, ExportWritesTheSelectedContactsOrEveryOneShown)
{
	Person("a", { { "META:name", "Anna" }, { "META:email", "anna@example.org" } });
	Person("b", { { "META:name", "Bert" } });
	Person("c", { { "META:name", "Cleo" } });
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "Anna", "Bert", "Cleo" }));
	window->PostMessage(ContactsWindow::kMsgExportContacts);
	ASSERT_TRUE(WaitUntil([&] {
		return Locked(window,
		    [&] { return window->ExportPanel() != nullptr && window->ExportPanel()->IsShowing(); });
	}));
	auto choose = [&](const char* name) {
		BMessage answer(ContactsWindow::kMsgExportChosen);
		entry_ref folder = RefFor(Home());
		answer.AddRef("directory", &folder);
		answer.AddString("name", name);
		window->PostMessage(&answer);
		std::string path = Home() + "/" + name;
		EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(path); })) << path;
		// The worker writes the whole file, then renames it into place.
		std::ifstream in(path);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	};
	// Nothing selected: every contact shown, in the list's order.
	Locked(window, [&] {
		window->List()->DeselectAll();
		return 0;
	});
	std::string all = choose("all.vcf");
	size_t anna = all.find("FN:Anna");
	size_t bert = all.find("FN:Bert");
	size_t cleo = all.find("FN:Cleo");
	EXPECT_TRUE(anna != std::string::npos && anna < bert && bert < cleo) << all;
	EXPECT_NE(all.find("EMAIL:anna@example.org"), std::string::npos) << all;

	Type(window, "bert");
	ASSERT_TRUE(ShowsNames(window, { "Bert" }));
	std::string chosen = choose("bert.vcf");
	EXPECT_NE(chosen.find("FN:Bert"), std::string::npos) << chosen;
	EXPECT_EQ(chosen.find("FN:Anna"), std::string::npos) << chosen;
	EXPECT_EQ(chosen.find("FN:Cleo"), std::string::npos) << chosen;
}

TEST_F(ContactsWindowTest, FilesThatLostTheirFieldsAreMarkedAndExplained)
{
	Person("anna", { { "META:name", "Anna" } });
	MakePersonFile("people/copied");
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "Anna", "copied" }));
	Locked(window, [&] {
		EXPECT_FALSE(window->List()->RowAt(0).marked);
		EXPECT_TRUE(window->List()->RowAt(1).marked);
		window->List()->Select(1);
		return 0;
	});
	headless::Flush(window);
	std::string status = Locked(window, [&] {
		return std::string(dynamic_cast<BStringView*>(window->FindView("status"))->Text());
	});
	EXPECT_NE(status.find("'copied' holds no contact fields"), std::string::npos) << status;
}

// While sync is set up, a line of its own under the count says when the
// last sync completed or why it failed; the list gives up room for it.
TEST_F(ContactsWindowTest, ALineTellsHowSyncingGoes)
{
	Person("anna", { { "META:name", "Anna" } });
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "Anna" }));
	EXPECT_EQ(Locked(window, [&] { return window->FindView("sync"); }), nullptr);
	float listBottom = Locked(window, [&] { return window->List()->Parent()->Frame().bottom; });

	struct Case {
		int64 when;
		const char* error;
		const char* shown;
	} cases[] = {
		{ 0, "", "Not synced yet." },
		{ 1798200000, "", "Last synced 2026-12-25 12:00." },
		{ 1798200000, "the server refused the user name or password (401)",
		    "Sync failed: the server refused the user name or password (401)" },
	};
	for (const Case& row : cases) {
		ScopedVariable zone("TZ", "UTC");
		tzset();
		BMessage status(ContactsWindow::kMsgSyncStatus);
		status.AddInt64("when", row.when);
		status.AddString("error", row.error);
		window->PostMessage(&status);
		headless::Flush(window);
		std::string shown = Locked(window, [&] {
			auto* line = dynamic_cast<BStringView*>(window->FindView("sync"));
			return line != nullptr ? std::string(line->Text()) : std::string();
		});
		EXPECT_EQ(shown, row.shown);
	}
	tzset();
	Locked(window, [&] {
		BRect line = window->FindView("sync")->Frame();
		BRect count = window->FindView("status")->Frame();
		EXPECT_LT(window->List()->Parent()->Frame().bottom, listBottom);
		EXPECT_LT(window->List()->Parent()->Frame().bottom, count.top);
		EXPECT_LT(count.bottom, line.top);
		EXPECT_LE(line.bottom, window->Bounds().bottom);
		return 0;
	});
}

TEST_F(ContactsWindowTest, MatchesItsReferencePicture)
{
	Person("anna",
	    { { "META:name", "Anna Berg" }, { "META:email", "anna@example.org" },
	        { "META:hphone", "+46 8 123 45" }, { "META:group", "Book Club, Chess" } });
	Person("jose",
	    { { "META:name", "José Núñez" }, { "META:email", "jose@example.org" },
	        { "META:group", "Friends,Work" } });
	MakePersonFile("people/copied without fields");
	ContactsWindow* window = Open();
	ASSERT_TRUE(ShowsNames(window, { "Anna Berg", "copied without fields", "José Núñez" }));
	// Which row came first depends on whether the index or the look at the
	// folder answered first; the picture shows the first row chosen.
	Locked(window, [&] {
		window->List()->Select(0);
		return 0;
	});
	EXPECT_TRUE(reference::MatchesReference(window, "contacts-window"));
}

TEST_F(PersonFixture, OpeningAFileWithoutFieldsSaysHowCopiesKeepThem)
{
	std::string path = MakePersonFile("people/bare");
	PeopleWindow* window = OpenWindow(path);
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	std::string text = Locked(alert, [&] { return std::string(alert->Text()); });
	EXPECT_NE(text.find("'bare' holds no contact fields"), std::string::npos) << text;
	for (const char* way : { "cp -a", "rsync -X", "tar --xattrs", "vCard" })
		EXPECT_NE(text.find(way), std::string::npos) << way;
	ClickAlertButton(alert, 0);
	EXPECT_NE(window, nullptr);
}

TEST_F(PersonFixture, AMissingCompanionNamesTheFieldsLeftBehind)
{
	ContactCheck check;
	check.loss = ContactLoss::kMissingCompanion;
	check.lostFields = { kFieldAddress, kFieldUrl };
	EXPECT_EQ(ContactLossAlert::Text("Jane", check),
	    "'Jane' opens with what it has: some of its values stayed behind in a companion file that "
	    "was not copied along. Missing: Address, URL.");
	EXPECT_EQ(ContactLossAlert::Text("Jane", ContactCheck {}), "");
}

} // namespace
