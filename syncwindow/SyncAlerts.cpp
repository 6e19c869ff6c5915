/*
 * Compares each sync error with the last one that earned an alert, after Gist has replaced
 * measured numbers with "#". An empty error forgets the last one.
 */
#include "syncwindow/SyncAlerts.h"

#include <cctype>

namespace {

// Whether the words at text[at] count time or bytes.
bool
IsMeasure(const std::string& text, size_t at)
{
	// The character after the unit must not be a letter, so "5 ms" counts but "5 msgs" does not.
	for (const char* unit : { " ms", " milliseconds", " seconds", " bytes", " out of" }) {
		std::string word = unit;
		if (text.compare(at, word.size(), word) == 0
		    && (at + word.size() == text.size()
		        || !std::isalpha(static_cast<unsigned char>(text[at + word.size()]))))
			return true;
	}
	return false;
}

} // namespace

std::string
SyncAlerts::Gist(const std::string& error)
{
	std::string gist;
	for (size_t at = 0; at < error.size();) {
		if (!std::isdigit(static_cast<unsigned char>(error[at]))) {
			gist += error[at++];
			continue;
		}
		size_t end = at;
		while (end < error.size() && std::isdigit(static_cast<unsigned char>(error[end])))
			end++;
		// "after 3 ms" becomes "after # ms", while "error 404" keeps its number and stays distinct
		// from "error 500".
		gist += IsMeasure(error, end) ? std::string("#") : error.substr(at, end - at);
		at = end;
	}
	return gist;
}

bool
SyncAlerts::Deserves(const std::string& error)
{
	if (error.empty()) {
		fShown.clear();
		return false;
	}
	std::string gist = Gist(error);
	if (gist == fShown)
		return false;
	fShown = gist;
	return true;
}
