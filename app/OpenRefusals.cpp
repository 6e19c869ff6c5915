/*
 * Decides whether a file can get a window and gathers those that cannot. Admit notes a refusal
 * through Add, and Report, called once the whole hand-over has been tried, prints the list and
 * shows it in one alert built by AlertText.
 */
#include "app/OpenRefusals.h"

#include <cstdio>

#include <interface/Alert.h>
#include <storage/EntryRef.h>
#include <storage/File.h>

#include "app/DescriptorBudget.h"

namespace {

// Falls back to the bare name, so a refusal is never listed without one when the path cannot be
// found.
std::string
PathOf(const entry_ref& ref)
{
	std::string path;
	if (get_path_for_ref(ref, &path) != B_OK)
		path = ref.name;
	return path;
}

} // namespace

bool
OpenRefusals::Admit(const entry_ref& ref)
{
	// Asked first, because the check below opens a file itself.
	if (!DescriptorBudget::CanKeepAnother()) {
		Add(PathOf(ref), "too many files are open in this program");
		return false;
	}
	// The temporary BFile closes at the end of this statement; the descriptor is not held for the
	// window.
	status_t status = BFile(&ref, B_READ_ONLY).InitCheck();
	if (status != B_OK) {
		Add(PathOf(ref), BStatusString(status));
		return false;
	}
	return true;
}

void
OpenRefusals::Add(const std::string& path, const std::string& reason)
{
	fRefused.push_back(Refusal { path, reason });
}

std::string
OpenRefusals::AlertText() const
{
	std::string text = fRefused.size() == 1
	    ? std::string("Could not open a Person file:")
	    : "Could not open " + std::to_string(fRefused.size()) + " Person files:";
	// With 7 refusals, 5 are named and the last line says "... and 2 more."
	for (size_t index = 0; index < fRefused.size() && index < kNamedInAlert; index++)
		text += "\n'" + fRefused[index].path + "': " + fRefused[index].reason + ".";
	if (fRefused.size() > kNamedInAlert)
		text += "\n... and " + std::to_string(fRefused.size() - kNamedInAlert) + " more.";
	return text;
}

void
OpenRefusals::Report() const
{
	if (fRefused.empty())
		return;
	for (const Refusal& refusal : fRefused)
		printf("people-zem: cannot open '%s': %s\n", refusal.path.c_str(), refusal.reason.c_str());
	// A log read while the program runs sees them now.
	fflush(stdout);
	// Not waited for: the windows that did open stay usable.
	BAlert* alert = new BAlert(kAlertTitle, AlertText().c_str(), "Sorry", nullptr, nullptr,
	    B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->Go(nullptr);
}
