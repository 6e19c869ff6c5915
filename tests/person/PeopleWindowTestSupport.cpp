#include "PeopleWindowTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <app/AppDefs.h>
#include <interface/Alert.h>
#include <interface/PushButton.h>
#include <server/DisplayServer.h>
#include <storage/Node.h>

#include "person/GroupNames.h"
#include "person/PeopleWindow.h"
#include "prefs/Preferences.h"

namespace person_test {

namespace {

	const char* const kVariables[]
	    = { "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" };

	void QuitAllWindows()
	{
		for (int32 attempt = 0; attempt < 100 && be_app->CountWindows() > 0; attempt++) {
			// Through a messenger: an alert that was just answered deletes
			// itself meanwhile, and a pointer to it would be used freed.
			BMessenger messenger = be_app->WindowMessengerAt(0);
			if (messenger.LockTarget()) {
				BLooper* looper = nullptr;
				messenger.Target(&looper);
				if (looper != nullptr)
					looper->Quit();
			}
			WaitGone(messenger, 2000000);
		}
	}

} // namespace

void
PersonFixture::SetUp()
{
	ASSERT_NE(headless::Start(), nullptr);
	std::string pattern = std::filesystem::temp_directory_path().string() + "/person-test-XXXXXX";
	ASSERT_NE(mkdtemp(pattern.data()), nullptr);
	fRoot = pattern;
	const std::string folders[] = { Home(), fRoot + "/config", fRoot + "/cache", fRoot + "/run" };
	for (size_t index = 0; index < std::size(kVariables); index++) {
		const char* old = std::getenv(kVariables[index]);
		fOldEnvironment[kVariables[index]] = old != nullptr ? old : std::string(1, '\0');
		std::filesystem::create_directories(folders[index]);
		chmod(folders[index].c_str(), 0700);
		setenv(kVariables[index], folders[index].c_str(), 1);
	}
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
	for (auto& [name, value] : fOldEnvironment) {
		if (value == std::string(1, '\0'))
			unsetenv(name.c_str());
		else
			setenv(name.c_str(), value.c_str(), 1);
	}
	std::error_code ignored;
	std::filesystem::permissions(
	    fRoot, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
	std::filesystem::remove_all(fRoot, ignored);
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

bool
WaitUntil(const std::function<bool()>& condition, bigtime_t timeout)
{
	bigtime_t end = system_time() + timeout;
	while (!condition()) {
		if (system_time() > end)
			return false;
		snooze(2000);
	}
	return true;
}

BAlert*
WaitForAlert(bigtime_t timeout)
{
	BAlert* found = nullptr;
	HeadlessBackend* backend = headless::Start();
	WaitUntil(
	    [&] {
		    for (int32 index = 0; BWindow* window = be_app->WindowAt(index); index++) {
			    BAlert* alert = dynamic_cast<BAlert*>(window);
			    // The thread that shows the alert holds its lock meanwhile.
			    if (alert == nullptr || alert->LockWithTimeout(10000) != B_OK)
				    continue;
			    int32 surface = headless::Surface(alert);
			    alert->Unlock();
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

bool
WaitGone(const BMessenger& looper, bigtime_t timeout)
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
