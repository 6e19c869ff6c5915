#include "PeopleWindowTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/xattr.h>

#include <app/AppDefs.h>
#include <app/Messenger.h>
#include <interface/Alert.h>
#include <interface/PushButton.h>
#include <server/DisplayServer.h>
#include <storage/Node.h>

#include "person/GroupNames.h"
#include "person/PeopleWindow.h"
#include "prefs/Preferences.h"

namespace person_test {

namespace {

	// Alerts the test answered may still be closing themselves, so every
	// window is reached through its messenger.
	void QuitAllWindows()
	{
		for (int32 attempt = 0; attempt < 100 && be_app->CountWindows() > 0; attempt++) {
			BMessenger window = be_app->WindowMessengerAt(0);
			headless::Quit(window);
			WaitGone(window);
		}
	}

} // namespace

void
PersonFixture::SetUp()
{
	ASSERT_NE(headless::Start(), nullptr);
	ASSERT_FALSE(Root().empty());
	// The program starts its index once a window is painted; a test's home
	// is new, so its index is started here.
	ASSERT_EQ(GroupNames::StartIndex(), B_OK);
	fApp = std::make_unique<BApplication>("application/x-vnd.zem-persontest", B_MULTIPLE_LAUNCH);
	gPrefs = new Preferences;
}

void
PersonFixture::TearDown()
{
	if (fApp != nullptr)
		QuitAllWindows();
	delete gPrefs;
	gPrefs = nullptr;
	fApp.reset();
	AttributeIndex::StopDefault();
}

std::string
PersonFixture::MakePersonFile(
    const std::string& path, const std::map<std::string, std::string>& fields) const
{
	std::string full = Home() + "/" + path;
	std::filesystem::create_directories(std::filesystem::path(full).parent_path());
	std::ofstream(full, std::ios::binary).flush();
	BNode node(full.c_str());
	for (const auto& [attribute, text] : fields)
		node.WriteAttr(attribute.c_str(), B_STRING_TYPE, 0, text.c_str(), text.size() + 1);
	return full;
}

entry_ref
PersonFixture::RefFor(const std::string& path)
{
	entry_ref ref;
	get_ref_for_path(path.c_str(), &ref);
	return ref;
}

PeopleWindow*
PersonFixture::OpenWindow(const std::string& path)
{
	entry_ref ref = path.empty() ? entry_ref() : RefFor(path);
	PeopleWindow* window
	    = new PeopleWindow(BRect(19, 19, 400, 100), "New Person", path.empty() ? nullptr : &ref);
	window->Show();
	headless::Flush(window);
	return window;
}

BAlert*
WaitForAlert(std::chrono::milliseconds timeout)
{
	BAlert* found = nullptr;
	HeadlessBackend* backend = headless::Start();
	WaitUntil(
	    [&] {
		    for (int32 index = 0; index < be_app->CountWindows(); index++) {
			    // A window may be closing meanwhile, so it is locked through
			    // its messenger; the thread that shows an alert holds its
			    // lock for a moment, so not for long.
			    BMessenger window = be_app->WindowMessengerAt(index);
			    if (window.LockTargetWithTimeout(10000) != B_OK)
				    continue;
			    BLooper* looper = nullptr;
			    window.Target(&looper);
			    BAlert* alert = dynamic_cast<BAlert*>(looper);
			    int32 surface = alert != nullptr ? headless::Surface(alert) : 0;
			    looper->Unlock();
			    if (surface != 0 && backend->IsVisible(surface)) {
				    found = alert;
				    return true;
			    }
		    }
		    return false;
	    },
	    timeout);
	if (found != nullptr)
		headless::Flush(found);
	return found;
}

std::string
DismissAlert()
{
	BAlert* alert = WaitForAlert();
	if (alert == nullptr)
		return "<no alert>";
	BMessenger messenger(nullptr, alert);
	std::string text = Locked(alert, [&] { return std::string(alert->Text()); });
	ClickAlertButton(alert, 0);
	// The alert quits on its own thread; until it has gone, a caller that
	// waits for the next alert would find this one again.
	if (!WaitUntil([&] { return !messenger.IsValid(); }))
		return "<the alert did not close>";
	return text;
}

void
ClickAlertButton(BAlert* alert, int32 index)
{
	BPoint where = Locked(alert, [&] {
		PushButton* button = alert->ButtonAt(index);
		BRect bounds = button->Bounds();
		return button->ConvertToScreen(
		           BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2))
		    - alert->Frame().LeftTop();
	});
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(alert);
	backend->InjectMouseMoved(surface, where);
	backend->InjectMouseDown(surface, where);
	backend->InjectMouseUp(surface, where);
}

void
PersonFixture::StopIndex()
{
	AttributeIndex::StopDefault();
}

bool
WaitGone(const BMessenger& looper, std::chrono::milliseconds timeout)
{
	return WaitUntil([&] { return !looper.IsValid(); }, timeout);
}

bool
ReadXattr(const std::string& path, const std::string& attribute, std::string* value)
{
	std::string name = "user." + attribute;
	ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
	if (size < 0)
		return false;
	value->assign(size_t(size), '\0');
	size = getxattr(path.c_str(), name.c_str(), value->data(), value->size());
	value->resize(size_t(std::max<ssize_t>(size, 0)));
	return true;
}

} // namespace person_test
