/*
 * Runs the vCard import and export: Run parses the words, calls RunImport or RunExport and returns
 * the exit status. Import reads each source whole and gives its bytes to one importer, whose
 * outcomes come back through a callback that prints and counts them. Export has all cards made in
 * one call, then either joins them into a single output or writes one file per contact. An input
 * that cannot be read does not stop the rest, but it turns the status into 1.
 */
#include "app/VCardCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <interface/Bitmap.h>
#include <interface/Screen.h>
#include <storage/FindDirectory.h>
#include <storage/Path.h>
#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>
#include <support/FileDescriptor.h>

#include "base/PersonText.h"
#include "cards/CardExport.h"
#include "cards/CardFiles.h"
#include "cards/PersonIcons.h"
#include "icon/PeopleBitmapCreator.h"
#include "vcard/ContactFile.h"
#include "vcard/VCardExporter.h"
#include "vcard/VCardImporter.h"
#include "vcard/VCardReader.h"

namespace {

const char* const kUsage
    = "Usage: people-zem --import FILE...  (- for standard input)\n"
      "       people-zem --export OUT [FILE...] [--vcard-version 3.0|4.0]\n"
      "OUT is a .vcf file, - for standard output, or a folder for one .vcf per contact;\n"
      "without FILE every Person file in ~/people is exported.\n";

struct Words {
	bool import = false;
	bool exportCards = false;
	VCardVersion version = VCardVersion::k40;
	std::string out;
	std::vector<std::string> files;
};

// File words may stand before, between or after the options: "--export out.vcf a --vcard-version
// 3.0" gives out "out.vcf", files {"a"} and k30. A lone "-" falls through to the files, and an
// unknown word starting with "--" refuses the whole line.
bool
ParseWords(int argc, const char* const* argv, Words* words)
{
	bool haveOut = false;
	for (int at = 1; at < argc; at++) {
		std::string word = argv[at];
		if (word == "--import") {
			words->import = true;
		} else if (word == "--export") {
			words->exportCards = true;
			if (at + 1 >= argc)
				return false;
			// Taken unchecked as the option's value, so "-" can name standard output here instead
			// of landing among the files.
			words->out = argv[++at];
			haveOut = true;
		} else if (word == "--vcard-version") {
			if (at + 1 >= argc)
				return false;
			std::string version = argv[++at];
			if (version != "3.0" && version != "4.0")
				return false;
			words->version = version == "3.0" ? VCardVersion::k30 : VCardVersion::k40;
		} else if (word.size() > 1 && word.compare(0, 2, "--") == 0) {
			return false;
		} else {
			words->files.push_back(word);
		}
	}
	// Equal flags mean both commands or neither; exactly one is wanted.
	if (words->import == words->exportCards)
		return false;
	return words->import ? !words->files.empty() : haveOut;
}

const char*
KindWord(ImportOutcome::Kind kind)
{
	switch (kind) {
	case ImportOutcome::Kind::kCreated:
		return "created";
	case ImportOutcome::Kind::kUpdated:
		return "updated";
	case ImportOutcome::Kind::kUnchanged:
		return "unchanged";
	default:
		return "skipped";
	}
}

int
RunImport(const Words& words)
{
	VCardImporter importer(CardFiles::PeopleFolder(),
	    PersonIcons::DefaultIndices(PeopleBitmapCreator::kLargeIcon),
	    PersonIcons::DefaultIndices(PeopleBitmapCreator::kSmallIcon));
	status_t status = importer.Scan();
	if (status != B_OK) {
		std::fprintf(stderr, "people-zem: cannot use %s: %s\n", importer.Folder().c_str(),
		    BStatusString(status));
		return 1;
	}
	// Indexed by ImportOutcome::Kind, so the summary line relies on the kinds being numbered 0 to
	// 3 in the order created, updated, unchanged, skipped.
	int counts[4] = {};
	bool failed = false;
	for (const std::string& file : words.files) {
		std::string label = file == "-" ? "(standard input)" : file;
		std::string bytes;
		status = CardFiles::Read(file, &bytes);
		if (status != B_OK) {
			std::printf("%s: cannot be read: %s\n", label.c_str(), BStatusString(status));
			failed = true;
			continue;
		}
		importer.Import(bytes, [&](const ImportOutcome& outcome) {
			counts[int(outcome.kind)]++;
			if (outcome.kind == ImportOutcome::Kind::kSkipped)
				std::printf("%s:%d: skipped: %s\n", label.c_str(), int(outcome.line),
				    outcome.reason.c_str());
			else
				std::printf("%s:%d: %s \"%s\" in %s\n", label.c_str(), int(outcome.line),
				    KindWord(outcome.kind), outcome.name.c_str(), outcome.path.c_str());
		});
	}
	std::printf("%d created, %d updated, %d unchanged, %d skipped\n", counts[0], counts[1],
	    counts[2], counts[3]);
	// The condition covers both tests: with 3 created and 1 skipped the status is 1, though the
	// three were imported.
	return failed || counts[int(ImportOutcome::Kind::kSkipped)] > 0 ? 1 : 0;
}

// Every file of the folder that may be a Person file, by name; the type is
// looked at while the files are read.
std::vector<std::string>
FolderFiles(const std::string& folder)
{
	std::vector<std::string> files;
	DIR* dir = StorageIO::OpenDir(folder.c_str());
	if (dir == nullptr)
		return files;
	while (struct dirent* entry = StorageIO::ReadDir(dir)) {
		// Hidden files are passed over, as are folders. DT_UNKNOWN stays in because some file
		// systems do not tell the type in the listing.
		if (entry->d_name[0] != '.' && (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN))
			files.push_back(folder + "/" + entry->d_name);
	}
	StorageIO::CloseDir(dir);
	// A directory listing has no set order; sorting makes the export order, and the numbers given
	// to equal names, repeatable.
	std::sort(files.begin(), files.end());
	return files;
}

bool
IsFolder(const std::string& path)
{
	struct stat st;
	return StorageIO::Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string
BaseName(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Replaces the file whole, or leaves it as it was.
status_t
WriteWhole(const std::string& path, const std::string& bytes)
{
	return TemporaryFile::WriteAtomically(path, bytes.data(), bytes.size(), 0644);
}

status_t
WriteStdout(const std::string& bytes)
{
	size_t done = 0;
	// One write may take only part of the bytes, so the rest is offered again from done.
	while (done < bytes.size()) {
		ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return BStatusFromErrno(errno);
		done += size_t(written);
	}
	return B_OK;
}

// A name for the contact's own .vcf in the folder that no earlier one has.
std::string
CardFileName(const std::string& person, std::vector<std::string>* used)
{
	std::string base = PersonFileName(BaseName(person), 240);
	// With base "Jane" the first contact gets "Jane.vcf", the second "Jane 2.vcf", the third "Jane
	// 3.vcf". Only names given in this run are compared; a file already in the folder under that
	// name is replaced.
	std::string name = base + ".vcf";
	for (int number = 2; std::find(used->begin(), used->end(), name) != used->end(); number++)
		name = base + " " + std::to_string(number) + ".vcf";
	used->push_back(name);
	return name;
}

int
RunExport(const Words& words)
{
	std::vector<std::string> files = words.files;
	CardExport::Choice choice = CardExport::Choice::kEveryFile;
	if (files.empty()) {
		files = FolderFiles(CardFiles::PeopleFolder());
		choice = CardExport::Choice::kPersonFilesOnly;
	}
	// Only a folder that already exists gets one file per contact; any other path is written as a
	// single file.
	bool perContact = words.out != "-" && IsFolder(words.out);
	bool failed = false;
	std::string bytes;
	std::vector<std::string> used;
	std::vector<CardExport::Card> cards = CardExport::Files(files, words.version, choice);
	for (size_t index = 0; index < files.size(); index++) {
		const std::string& file = files[index];
		const std::string& card = cards[index].bytes;
		const std::string& problem = cards[index].problem;
		status_t status = cards[index].status;
		// Without named files, the folder's files of another type are passed over silently; a file
		// named on the command line with the same status is an error.
		if (status == B_BAD_TYPE && choice == CardExport::Choice::kPersonFilesOnly)
			continue;
		if (status != B_OK) {
			std::fprintf(stderr, "people-zem: %s: %s\n", file.c_str(), BStatusString(status));
			failed = true;
			continue;
		}
		// A problem beside a good status is a warning: the card is still written and the exit
		// status stays as it was. Messages go to standard error because standard output may carry
		// the cards.
		if (!problem.empty())
			std::fprintf(stderr, "people-zem: %s: %s\n", file.c_str(), problem.c_str());
		if (!perContact) {
			bytes += card;
			continue;
		}
		std::string target = words.out + "/" + CardFileName(file, &used);
		status = WriteWhole(target, card);
		if (status != B_OK) {
			std::fprintf(stderr, "people-zem: %s: %s\n", target.c_str(), BStatusString(status));
			failed = true;
		}
	}
	if (!perContact) {
		status_t status = words.out == "-" ? WriteStdout(bytes) : WriteWhole(words.out, bytes);
		if (status != B_OK) {
			std::fprintf(stderr, "people-zem: %s: %s\n", words.out.c_str(), BStatusString(status));
			return 1;
		}
	}
	return failed ? 1 : 0;
}

} // namespace

bool
VCardCommand::Wanted(int argc, const char* const* argv)
{
	for (int at = 1; at < argc; at++) {
		if (std::strcmp(argv[at], "--import") == 0 || std::strcmp(argv[at], "--export") == 0)
			return true;
	}
	return false;
}

int
VCardCommand::Run(int argc, const char* const* argv)
{
	Words words;
	if (!ParseWords(argc, argv, &words)) {
		std::fputs(kUsage, stderr);
		return 2;
	}
	int status = words.import ? RunImport(words) : RunExport(words);
	std::fflush(stdout);
	return status;
}
