// People.zem: a contact editor whose contacts are Person files.
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <server/DisplayServer.h>

#include "app/DescriptorBudget.h"
#include "app/FindCommand.h"
#include "app/NamedFiles.h"
#include "app/PeopleZemApp.h"
#include "app/ProgramOptions.h"
#include "app/QuitSignals.h"
#include "app/SyncCommand.h"
#include "app/VCardCommand.h"
#include "app/WarmUp.h"
#include "contacts/ContactsPreload.h"
#include "person/GroupNames.h"
#include "resources/ApplicationResources.h"

namespace {

// The exit status of a start that could not open anything it was given.
constexpr int kNothingToOpen = 1;
constexpr int kUsageError = 2;
// Heap arenas for a start that opens the contacts window.
constexpr int kFindArenas = 4;
// What each of those arenas is given at once: grown a page at a time, the
// first list's ten thousand contacts cost thousands of mprotect calls,
// each of which stalls every thread's page faults while the libraries load.
constexpr int kFindArenaPad = 16 << 20;

// Help, version and wrong options end the program before it starts; -1
// when the program is to run.
int
AnswerOptions(int argc, char** argv)
{
	std::string unknown;
	switch (ProgramOptions::Parse(argc, argv, &unknown)) {
	case ProgramOptions::Request::kHelp:
		return ProgramOptions::Print(stdout, ProgramOptions::HelpText()) ? 0 : 1;
	case ProgramOptions::Request::kVersion:
		return ProgramOptions::Print(stdout, ProgramOptions::VersionText()) ? 0 : 1;
	case ProgramOptions::Request::kUnknownOption:
		std::fputs(ProgramOptions::UnknownOptionLine(unknown).c_str(), stderr);
		return kUsageError;
	case ProgramOptions::Request::kVCard:
		return VCardCommand::Run(argc, argv);
	case ProgramOptions::Request::kSync:
		return SyncCommand::Run();
	case ProgramOptions::Request::kFind:
		return FindCommand::Run(argc, argv, stdout);
	case ProgramOptions::Request::kRun:
		break;
	}
	return -1;
}

} // namespace

int
main(int argc, char** argv)
{
	// Every window has a thread of its own; by default each would get a
	// heap arena of its own too, whose unused pages add up per window. One
	// arena for all: a second one alone holds half a megabyte at start, and
	// the threads seldom allocate at once.
	mallopt(M_ARENA_MAX, 1);
	// Diagnostics reach a log line by line, also when the process is killed.
	setvbuf(stdout, nullptr, _IOLBF, 0);
	BResources::SetApplication(ApplicationResources());
	// The vCard commands need no display.
	int answered = AnswerOptions(argc, argv);
	if (answered >= 0)
		return answered;
	std::vector<std::string> lines;
	bool allRefused = false;
	std::vector<std::string> words
	    = NamedFiles::Keep(ProgramOptions::Words(argc, argv), &lines, &allRefused);
	for (const std::string& line : lines)
		std::fprintf(stderr, "%s\n", line.c_str());
	if (allRefused)
		return kNothingToOpen;
	// Before any thread starts, so that every thread leaves them to it.
	QuitSignals signals;
	// The contacts window's first list is made from the index's cache file
	// while the screen opens, the longest wait of a start, instead of
	// after it. The index itself starts once that list is on screen.
	std::unique_ptr<ContactsPreload> preload;
	if (std::find(words.begin(), words.end(), "--find") != words.end()) {
		// Ten thousand contacts are made on a few threads at once; with one
		// arena they would take turns for every string, and the list holds
		// megabytes anyway.
		mallopt(M_ARENA_MAX, kFindArenas);
		mallopt(M_TOP_PAD, kFindArenaPad);
		preload = std::make_unique<ContactsPreload>(GroupNames::IndexConfig());
	}
	// The screen opens in a thread of its own; what needs no screen is done
	// meanwhile. The application itself waits for the screen: once it
	// exists, later starts hand their files to it.
	DisplayServer::Default()->BeginConnect();
	if (WarmUp::kWhileTheScreenOpens)
		WarmUp::Run();
	if (DisplayServer::Default()->Connect() != B_OK) {
		std::fprintf(stderr, "people-zem: cannot open the display: %s\n",
		    DisplayServer::Default()->ErrorText().c_str());
		// A display that does not answer keeps a thread in the display
		// library; the exit handlers would free what it still uses.
		std::fflush(nullptr);
		_exit(1);
	}
	DescriptorBudget::RaiseLimit();
	PeopleZemApp app(std::string(), words);
	app.SetContactsPreload(std::move(preload));
	signals.SetTarget(be_app_messenger, PeopleZemApp::kMsgQuitWithoutQuestions);
	app.Run();
	return 0;
}
