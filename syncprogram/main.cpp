// people-zem-sync: the sync program people-zem runs for each sync.
#include <cstdio>
#include <cstring>

#include <storage/Resources.h>

#include "resources/ApplicationResources.h"
#include "syncprogram/SyncProgram.h"

int
main(int argc, char** argv)
{
	// The icons of new contacts are drawn from the built-in art.
	BResources::SetApplication(ApplicationResources());
	if (argc == 1)
		return SyncProgram::Print();
	if (argc == 3 && std::strcmp(argv[1], "--report") == 0)
		return SyncProgram::Report(argv[2]);
	if (argc == 3 && std::strcmp(argv[1], "--serve") == 0)
		return SyncProgram::Serve(argv[2]);
	if (argc == 4 && std::strcmp(argv[1], "--keep-password") == 0)
		return SyncProgram::KeepPassword(argv[2], argv[3]);
	std::fprintf(stderr,
	    "usage: people-zem-sync [--report CONFIG | --serve CONFIG | --keep-password URL USER]\n");
	return 2;
}
