// The files handed to the application that get no window, and why. A file
// must open for reading, and keeping it open must leave enough descriptors
// spare (DescriptorBudget). The refusals of one hand-over are reported
// together: a line each on standard output and one alert naming them, so
// that no file is dropped unseen. Opening windows is the application's job.
#pragma once

#include <string>
#include <vector>

struct entry_ref;

class OpenRefusals {
public:
	static constexpr const char* kAlertTitle = "Not opened";
	// The alert names this many files and counts the rest.
	static constexpr size_t kNamedInAlert = 5;

	// Whether the file can get a window; when not, it is noted.
	bool Admit(const entry_ref& ref);
	void Add(const std::string& path, const std::string& reason);
	bool IsEmpty() const { return fRefused.empty(); }
	size_t Count() const { return fRefused.size(); }

	std::string AlertText() const;
	// Prints each refusal and shows the alert; nothing when none.
	void Report() const;

private:
	struct Refusal {
		std::string path;
		std::string reason;
	};

	std::vector<Refusal> fRefused;
};
