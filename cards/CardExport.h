// The cards of many Person files at once, in the order given: the files
// are read on a few threads, since each costs a score of attribute reads
// that wait on the kernel rather than on the processor. Each card is what
// VCardExporter makes of its file. It writes nothing but the UIDs the
// exporter gives to files without one.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

#include "vcard/VCard.h"

class CardExport {
public:
	enum class Choice {
		kEveryFile,
		// Files of another type get no card and status B_BAD_TYPE.
		kPersonFilesOnly,
	};

	struct Card {
		status_t status = B_OK;
		std::string bytes;
		// A remark on a card still written.
		std::string problem;
	};

	// Most threads a call uses; fewer for a few files.
	static constexpr int32 kMaxThreads = 4;

	static std::vector<Card> Files(
	    const std::vector<std::string>& paths, VCardVersion version, Choice choice);
	// Whether the file has the Person file type.
	static bool IsPersonFile(const std::string& path);

private:
	// Files each named once.
	static std::vector<Card> ReadAll(
	    const std::vector<std::string>& paths, VCardVersion version, Choice choice);
};
