// Shared pieces of the person window tests: a scratch home for every test,
// the shared preferences, the in-memory
// screen, an application object that never runs (so windows and alerts
// register and can be found), Person files made on disk, and the alerts a
// window shows.
#pragma once

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include <app/Application.h>
#include <interface/Window.h>
#include <storage/EntryRef.h>

#include "common/Headless.h"
#include "common/ScratchHome.h"

class BAlert;
class PeopleWindow;

namespace person_test {

class PersonFixture : public testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	const std::string& Root() const { return fScratch.Root(); }
	std::string Home() const { return fScratch.Home(); }
	std::string LanguageFolder() const { return fScratch.Config() + "/People.zem/Languages"; }

	// A file at path (relative to Home()) with these attribute texts, each
	// stored as a string with its NUL.
	std::string MakePersonFile(
	    const std::string& path, const std::map<std::string, std::string>& fields = {}) const;
	static entry_ref RefFor(const std::string& path);

	// A shown person window, for the file at path or (empty) a new person.
	PeopleWindow* OpenWindow(const std::string& path = "");

	// A storage fault counts the calls of every thread; a test that arms
	// one stops the index first, so that the index's threads, busy with the
	// new home, take no part in the count.
	static void StopIndex();

	std::unique_ptr<BApplication> fApp;

private:
	ScratchHome fScratch { "person-test" };
};

// Runs f with the window locked.
template <typename F>
auto
Locked(BWindow* window, F f)
{
	window->Lock();
	struct Unlocker {
		BWindow* window;
		~Unlocker() { window->Unlock(); }
	} unlocker { window };
	return f();
}

// The first alert on the screen, waited for; null when none shows.
BAlert* WaitForAlert(std::chrono::milliseconds timeout = kWaitTimeout);
// The text of the first alert that shows, once its first button dismissed
// it; "<no alert>" when none showed.
std::string DismissAlert();
// Presses a button of the alert with the mouse.
void ClickAlertButton(BAlert* alert, int32 index);
// True once the looper has gone.
bool WaitGone(const BMessenger& looper, std::chrono::milliseconds timeout = kWaitTimeout);

// The raw value of the extended attribute behind an attribute name, and
// whether it exists.
bool ReadXattr(const std::string& path, const std::string& attribute, std::string* value);

} // namespace person_test
