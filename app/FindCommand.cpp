/*
 * Answers a contact question on the command line and turns the result into an exit status. Asked
 * recognises the question and gathers its text; Run then reads the index while two tasks prepare
 * the collator and the folder's health check, joins the three in one query and prints the matches
 * in the form asked for.
 */
#include "app/FindCommand.h"

#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "find/ContactCollator.h"
#include "find/ContactFilter.h"
#include "find/ContactHealth.h"
#include "find/ContactIndex.h"
#include "find/ContactQuery.h"
#include "find/QueryFormat.h"

namespace {

// A first walk of a large home folder takes seconds; a cache answers in
// milliseconds. Past this the question is given up.
constexpr bigtime_t kIndexTimeout = 120000000;

enum class Question { kNone, kList, kMutt };

// The first argument alone picks the question. Later ones are joined with blanks, so "--list anna
// smith" gives "anna smith"; *text must come in empty, as it is appended to.
Question
Asked(int argc, const char* const* argv, std::string* text)
{
	if (argc < 2)
		return Question::kNone;
	Question question = Question::kNone;
	if (std::strcmp(argv[1], "--list") == 0)
		question = Question::kList;
	else if (std::strcmp(argv[1], "--mutt-query") == 0)
		question = Question::kMutt;
	for (int at = 2; at < argc && question != Question::kNone; at++) {
		if (!text->empty())
			*text += ' ';
		*text += argv[at];
	}
	return question;
}

} // namespace

bool
FindCommand::Wanted(int argc, const char* const* argv)
{
	std::string text;
	return Asked(argc, argv, &text) != Question::kNone;
}

int
FindCommand::Run(int argc, const char* const* argv, FILE* out)
{
	std::string text;
	Question question = Asked(argc, argv, &text);
	// An empty text is allowed for --list but not for --mutt-query.
	if (question == Question::kNone || (question == Question::kMutt && text.empty())) {
		std::fputs("Usage: people-zem --list [TEXT...] | --mutt-query TEXT\n", stderr);
		return 2;
	}
	// Loading ICU and looking at the people folder need nothing of the
	// cache: they are done while it is read and checked.
	std::future<std::unique_ptr<ContactCollator>> collator
	    = std::async(std::launch::async, [] { return std::make_unique<ContactCollator>(); });
	std::future<std::vector<Contact>> lost = std::async(std::launch::async,
	    [] { return ContactHealth::ExamineFolder(ContactIndex::PeopleFolder()); });
	std::vector<IndexedFile> files;
	status_t status = ContactIndex::ReadForQuery(ContactIndex::Config(), &files, kIndexTimeout);
	if (status != B_OK) {
		std::fprintf(
		    stderr, "people-zem: the contacts cannot be read: %s\n", BStatusString(status));
		// Leaving here still waits for both tasks: a future from std::async blocks in its
		// destructor.
		return 2;
	}
	std::vector<Contact> matching
	    = ContactQuery::Matching(files, lost.get(), ContactFilter(text), *collator.get());
	if (question == Question::kList) {
		for (const Contact& contact : matching)
			std::fputs(QueryFormat::ListLine(contact).c_str(), out);
		return matching.empty() ? 1 : 0;
	}
	// Collected before printing because the header, which comes first, needs their number.
	std::vector<std::string> lines;
	for (const Contact& contact : matching) {
		for (std::string& line : QueryFormat::MuttLines(contact))
			lines.push_back(std::move(line));
	}
	std::fputs(QueryFormat::MuttHeader(lines.size()).c_str(), out);
	for (const std::string& line : lines)
		std::fputs(line.c_str(), out);
	// Counts lines, not contacts: a match that yields no line does not make the status 0.
	return lines.empty() ? 1 : 0;
}
