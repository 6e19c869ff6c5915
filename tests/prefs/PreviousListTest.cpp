/*
 * Checks how Preferences updates its list of previous colour sets and when it announces a change.
 * Each test starts from ten distinct entries, passes a set to UpdatePreviousList and compares the
 * resulting order through Levels. Announcements are counted on a looper's own thread, so
 * Announcements sends a mark after them and waits for it before it reads the count.
 */
#include <atomic>
#include <gtest/gtest.h>

#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <support/OS.h>

#include "SettingsFolderFixture.h"
#include "base/MessageCodes.h"
#include "common/Wait.h"
#include "icon/PeopleBitmapCreator.h"
#include "prefs/Preferences.h"

namespace {

// Counts the announcements of a changed previous list.
class AnnouncementCounter : public BLooper {
public:
	AnnouncementCounter()
	    : BLooper("announcements")
	{ }

	static constexpr uint32 kMsgMark = FourCC("mark");

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kMsgUpdatePreviousIcons)
			fCount++;
		else if (message->what == kMsgMark)
			fMarks++;
		else
			BLooper::MessageReceived(message);
	}

	// Written on the looper's thread and read on the test's thread without the looper's lock,
	// hence atomic.
	std::atomic<int32> fCount { 0 };
	std::atomic<int32> fMarks { 0 };
};

rgb_color
Grey(uint8 level)
{
	return rgb_color { level, level, level, 255 };
}

class PreviousListTest : public SettingsFolderFixture {
protected:
	void SetUp() override
	{
		SettingsFolderFixture::SetUp();
		testing::internal::CaptureStdout();
		fPrefs = std::make_unique<Preferences>();
		testing::internal::GetCapturedStdout();
		// Ten different sets, entry i grey 10 * i.
		for (int32 i = 0; i < kPreviousCount; i++) {
			uint8 level = uint8(10 * i);
			// Entry 2 gets 20, 21 and 22, so the three shades of one entry can be told apart too.
			fPrefs->fPrevious[i]->SetColours(Grey(level), Grey(level + 1), Grey(level + 2));
		}
		fCounter = new AnnouncementCounter;
		fCounter->Run();
		fPrefs->SetPreviousListTarget(BMessenger(nullptr, fCounter));
	}

	void TearDown() override
	{
		// Quit needs the looper locked and deletes it, so there is no delete here and fCounter
		// must not be used afterwards.
		fCounter->Lock();
		fCounter->Quit();
		testing::internal::CaptureStdout();
		fPrefs.reset();
		testing::internal::GetCapturedStdout();
		SettingsFolderFixture::TearDown();
	}

	// The first skin level of every entry, which names the set.
	std::vector<int32> Levels() const
	{
		std::vector<int32> levels;
		for (const auto& entry : fPrefs->fPrevious) {
			rgb_color skin {};
			entry->GetColours(&skin, nullptr, nullptr);
			levels.push_back(skin.red);
		}
		return levels;
	}

	// The announcements so far. Each is posted before the change that makes
	// it returns, so once a mark posted now has been handled, every one of
	// them has been counted, a surplus one too.
	int32 Announcements() const
	{
		// Read before the mark is posted. Read afterwards, it might already include that mark, and
		// the wait would be for one that never comes.
		int32 marks = fCounter->fMarks;
		fCounter->PostMessage(AnnouncementCounter::kMsgMark);
		EXPECT_TRUE(WaitUntil([&] { return fCounter->fMarks > marks; }));
		return fCounter->fCount;
	}

	std::unique_ptr<Preferences> fPrefs;
	AnnouncementCounter* fCounter = nullptr;
};

TEST_F(PreviousListTest, SetAlreadyInTheListChangesNothing)
{
	// The first, a middle and the last entry: a match must not be moved to the front either.
	for (int32 index : { 0, 5, 9 }) {
		PeopleBitmapCreator stored;
		uint8 level = uint8(10 * index);
		stored.SetColours(Grey(level), Grey(level + 1), Grey(level + 2));
		stored.SetHaveIcon(true);
		std::vector<int32> before = Levels();
		fPrefs->UpdatePreviousList(&stored);
		EXPECT_EQ(Levels(), before) << "set of entry " << index;
	}
	EXPECT_EQ(Announcements(), 0);
}

TEST_F(PreviousListTest, NewSetGoesToTheFrontAndTheOldestIsDropped)
{
	PeopleBitmapCreator stored;
	stored.SetColours(Grey(200), Grey(201), Grey(202));
	stored.SetHaveIcon(true);
	fPrefs->UpdatePreviousList(&stored);
	EXPECT_EQ(Levels(), (std::vector<int32> { 200, 0, 10, 20, 30, 40, 50, 60, 70, 80 }));
	EXPECT_TRUE(fPrefs->fPrevious[0]->equals(&stored));
	EXPECT_TRUE(fPrefs->fPrevious[0]->HaveIcon());
	rgb_color skin {}, shaded {}, second {};
	// The former entry 2, now one place further back. Levels sees only the skin, so this shows
	// that the other two shades moved with it.
	fPrefs->fPrevious[3]->GetColours(&skin, &shaded, &second);
	EXPECT_EQ(shaded.red, 21);
	EXPECT_EQ(second.red, 22);
	EXPECT_EQ(Announcements(), 1);
}

TEST_F(PreviousListTest, SetsDifferingInOneComponentAreNew)
{
	PeopleBitmapCreator stored;
	// Only the last blue differs from entry 5, 53 instead of 52. The set goes to the front and
	// entry 5 moves to index 6, so level 50 appears twice.
	stored.SetColours(Grey(50), Grey(51), rgb_color { 52, 52, 53, 255 });
	fPrefs->UpdatePreviousList(&stored);
	EXPECT_EQ(Levels()[0], 50);
	EXPECT_EQ(Levels()[6], 50);
	EXPECT_EQ(Announcements(), 1);
}

TEST_F(PreviousListTest, WithoutATargetOrApplicationNothingIsSent)
{
	// An invalid messenger takes the counter's place. The list must still change, and the null set
	// after it must leave 250 in front.
	fPrefs->SetPreviousListTarget(BMessenger());
	PeopleBitmapCreator stored;
	stored.SetColours(Grey(250), Grey(251), Grey(252));
	fPrefs->UpdatePreviousList(&stored);
	fPrefs->UpdatePreviousList(nullptr);
	EXPECT_EQ(Levels()[0], 250);
	EXPECT_EQ(Announcements(), 0);
}

} // namespace
