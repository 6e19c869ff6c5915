/*
 * Makes one card per path given, reading the files on up to kMaxThreads threads. Files drops
 * repeated paths, ReadAll shares the distinct ones out through one atomic counter, and Files then
 * copies the results back into the caller's order. Each thread writes only the cards whose index
 * it drew, so the vector needs no lock.
 */
#include "cards/CardExport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include <interface/Screen.h>
#include <storage/StorageIO.h>

#include "base/PersonFields.h"
#include "vcard/VCardExporter.h"

namespace {

// Below this many files per thread, starting one costs more than it saves.
constexpr size_t kFilesPerThread = 64;

void
ExportSome(const std::vector<std::string>& paths, VCardVersion version, CardExport::Choice choice,
    const rgb_color* palette, std::atomic<size_t>* next, std::vector<CardExport::Card>* cards)
{
	// One exporter per thread: it caches the icons it has encoded.
	VCardExporter exporter(version, palette);
	// fetch_add gives out each index once; a thread ends at its first index past the last path.
	for (size_t index = next->fetch_add(1); index < paths.size(); index = next->fetch_add(1)) {
		CardExport::Card& card = (*cards)[index];
		if (choice == CardExport::Choice::kPersonFilesOnly
		    && !CardExport::IsPersonFile(paths[index])) {
			card.status = B_BAD_TYPE;
			continue;
		}
		card.status = exporter.ExportFile(paths[index], &card.bytes, &card.problem);
	}
}

} // namespace

std::vector<CardExport::Card>
CardExport::Files(const std::vector<std::string>& paths, VCardVersion version, Choice choice)
{
	// A file named twice is read once, so that a UID given to it is the
	// same in both cards.
	std::vector<std::string> unique;
	std::map<std::string, size_t> first;
	std::vector<size_t> source;
	for (const std::string& path : paths) {
		// emplace leaves an existing entry alone, so at->second is the first position of the path:
		// a, b, a gives unique a, b and source 0, 1, 0.
		auto [at, added] = first.emplace(path, unique.size());
		if (added)
			unique.push_back(path);
		source.push_back(at->second);
	}
	std::vector<Card> read = ReadAll(unique, version, choice);
	std::vector<Card> cards;
	for (size_t index : source)
		cards.push_back(read[index]);
	return cards;
}

std::vector<CardExport::Card>
CardExport::ReadAll(const std::vector<std::string>& paths, VCardVersion version, Choice choice)
{
	std::vector<Card> cards(paths.size());
	const rgb_color* palette = system_colors()->color_list;
	std::atomic<size_t> next { 0 };
	// 63 paths give 63 / 64 + 1 = 1 thread, 200 give 4. hardware_concurrency may return 0 when it
	// cannot tell, hence the floor of 1.
	size_t wanted = std::min({ size_t(kMaxThreads), paths.size() / kFilesPerThread + 1,
	    size_t(std::max(1u, std::thread::hardware_concurrency())) });
	std::vector<std::thread> helpers;
	for (size_t helper = 1; helper < wanted; helper++)
		helpers.emplace_back(ExportSome, std::cref(paths), version, choice, palette, &next, &cards);
	// The calling thread takes its share too, which is why the helpers count from 1.
	ExportSome(paths, version, choice, palette, &next, &cards);
	// The helpers borrow paths, next and cards, so all must have ended before this returns.
	for (std::thread& helper : helpers)
		helper.join();
	return cards;
}

bool
CardExport::IsPersonFile(const std::string& path)
{
	// Zeroed, and read one byte short of its size, so that strncmp always meets a terminator.
	char type[64] = {};
	ssize_t length = StorageIO::Lgetxattr(path.c_str(), "user.mime_type", type, sizeof(type) - 1);
	return length > 0 && std::strncmp(type, kPersonFileType, std::strlen(kPersonFileType)) == 0;
}
