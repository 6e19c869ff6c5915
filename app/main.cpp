// People.zem: a contact editor whose contacts are Person files.
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

#include <server/DisplayServer.h>

#include "app/DescriptorBudget.h"
#include "app/FindCommand.h"
#include "app/PeopleZemApp.h"
#include "app/QuitSignals.h"
#include "app/SyncCommand.h"
#include "app/VCardCommand.h"
#include "resources/ApplicationResources.h"

namespace {

const char* const kUsage = "Usage: people-zem [FILE...] [\"META:attribute value\"...]\n"
                           "Opens each Person FILE in a window of its own; words such as\n"
                           "\"META:name Jane Doe\" fill the fields of one new person.\n"
                           "people-zem --import FILE... / --export OUT [FILE...]: vCards.\n"
                           "people-zem --sync: one sync with the CardDAV server of sync.conf.\n"
                           "people-zem --find: the contacts window; --list [TEXT] and\n"
                           "--mutt-query TEXT answer in the terminal.\n";

bool
HasWord(int argc, char** argv, const char* word)
{
	for (int index = 1; index < argc; index++) {
		if (std::strcmp(argv[index], word) == 0)
			return true;
	}
	return false;
}

} // namespace

int
main(int argc, char** argv)
{
	// Every window has a thread of its own; by default each would get a
	// heap arena of its own too, whose unused pages add up per window.
	mallopt(M_ARENA_MAX, 2);
	// Diagnostics reach a log line by line, also when the process is killed.
	setvbuf(stdout, nullptr, _IOLBF, 0);
	BResources::SetApplication(ApplicationResources());
	if (HasWord(argc, argv, "--help")) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	if (HasWord(argc, argv, "--version")) {
		std::printf("people-zem %s\n", ZEM_VERSION);
		return 0;
	}
	// The vCard commands need no display.
	if (VCardCommand::Wanted(argc, argv))
		return VCardCommand::Run(argc, argv);
	if (SyncCommand::Wanted(argc, argv))
		return SyncCommand::Run();
	// Nor do the terminal's questions, which take no launch socket either.
	if (FindCommand::Wanted(argc, argv))
		return FindCommand::Run(argc, argv, stdout);
	// Before any thread starts, so that every thread leaves them to it.
	QuitSignals signals;
	if (DisplayServer::Default()->Connect() != B_OK) {
		std::fprintf(stderr, "people-zem: cannot open the display: %s\n",
		    DisplayServer::Default()->ErrorText().c_str());
		// A display that does not answer keeps a thread in the display
		// library; the exit handlers would free what it still uses.
		std::fflush(nullptr);
		_exit(1);
	}
	DescriptorBudget::RaiseLimit();
	PeopleZemApp app;
	signals.SetTarget(be_app_messenger, PeopleZemApp::kMsgQuitWithoutQuestions);
	app.Run();
	return 0;
}
