/*
 * Keeps an ordered map from path to record and, beside it, a count for each name the values hold.
 * Changes to the map go through Put and Erase, which call Count with +1 or -1 to keep the two in
 * step; only Assign empties both at once, then refills them through Put. Work on a subtree rests
 * on the map's byte order, in which Contents finds a folder's files as one range. A name that
 * appears or vanishes raises a flag, which TakeNamesChanged returns and clears.
 */
#include <algorithm>

#include <storage/IndexTable.h>

namespace {

// "/a" becomes "/a/", but the root stays "/": a doubled slash would miss its contents.
std::string
FolderPrefix(const std::string& top)
{
	return !top.empty() && top.back() == '/' ? top : top + '/';
}

} // namespace

IndexTable::IndexTable(std::shared_ptr<const ValueSplitter> splitter, size_t namedSlots)
    : fSplitter(std::move(splitter))
    , fNamedSlots(namedSlots)
{ }

void
IndexTable::Put(const std::string& path, IndexRecord record)
{
	// The new record is counted before the old one is taken off, so a name both hold goes 1, 2, 1;
	// the other order would pass through zero and report a change.
	Count(record, 1);
	auto [place, added] = fFiles.try_emplace(path);
	if (!added)
		Count(place->second, -1);
	place->second = std::move(record);
}

void
IndexTable::EraseTree(const std::string& path)
{
	auto [first, last] = Contents(path);
	while (first != last)
		first = Erase(first);
	// Contents leaves path itself out: a sibling such as "/a-b" sorts between "/a" and "/a/", so
	// this entry needs its own lookup.
	if (auto it = fFiles.find(path); it != fFiles.end())
		Erase(it);
}

void
IndexTable::ReplaceTree(const std::string& top, std::vector<IndexedFile>&& files)
{
	EraseTree(top);
	for (IndexedFile& file : files) {
		if (IsWithin(file.first, top))
			Put(file.first, std::move(file.second));
	}
}

void
IndexTable::RetainFolder(const std::string& folder, const std::set<std::string>& names)
{
	std::string prefix = FolderPrefix(folder);
	auto [first, last] = Contents(folder);
	while (first != last) {
		std::string_view name(
		    first->first.data() + prefix.size(), first->first.size() - prefix.size());
		// The range holds deeper files too: in "/a", the file "/a/b/c" gives "b/c", and its slash
		// keeps it.
		if (name.find('/') == std::string_view::npos && names.count(std::string(name)) == 0)
			first = Erase(first);
		else
			++first;
	}
}

void
IndexTable::Assign(std::vector<IndexedFile>&& files)
{
	bool hadNames = false;
	// Clearing the maps bypasses Count, so names about to go are noted here; a slot can exist and
	// hold none.
	for (const auto& names : fNames)
		hadNames |= !names.empty();
	fFiles.clear();
	fNames.clear();
	fNamesChanged = hadNames;
	for (IndexedFile& file : files)
		Put(file.first, std::move(file.second));
}

void
IndexTable::Retain(const std::vector<std::string>& kept, std::vector<IndexedFile>&& files)
{
	// Both in path order: one pass over the table.
	auto wanted = kept.begin();
	for (auto file = fFiles.begin(); file != fFiles.end();) {
		// With a, c, d held and b, c kept: a goes, b is stepped over, c stays, d goes. If kept
		// were unsorted, wanted files could be dropped.
		while (wanted != kept.end() && *wanted < file->first)
			++wanted;
		if (wanted != kept.end() && *wanted == file->first)
			++file;
		else
			file = Erase(file);
	}
	for (IndexedFile& file : files)
		Put(file.first, std::move(file.second));
}

void
IndexTable::Collect(size_t attribute, std::vector<AttributeIndexEntry>* entries) const
{
	for (const auto& [path, record] : fFiles) {
		if (attribute < record.values.size() && record.values[attribute].has_value())
			entries->push_back({ path, *record.values[attribute] });
	}
}

void
IndexTable::CollectValues(size_t attribute, std::vector<std::string>* values) const
{
	values->reserve(values->size() + fFiles.size());
	for (const auto& [path, record] : fFiles) {
		if (attribute < record.values.size() && record.values[attribute].has_value())
			values->push_back(*record.values[attribute]);
	}
}

std::vector<IndexedFile>
IndexTable::Files() const
{
	return std::vector<IndexedFile>(fFiles.begin(), fFiles.end());
}

std::vector<IndexedFile>
IndexTable::Identities() const
{
	std::vector<IndexedFile> files;
	files.reserve(fFiles.size());
	for (const auto& [path, record] : fFiles)
		files.emplace_back(path, record.Identity());
	return files;
}

const IndexRecord*
IndexTable::Find(const std::string& path) const
{
	auto it = fFiles.find(path);
	return it != fFiles.end() ? &it->second : nullptr;
}

std::vector<std::string>
IndexTable::Names(size_t attribute) const
{
	std::vector<std::string> names;
	if (attribute >= fNames.size())
		return names;
	names.reserve(fNames[attribute].size());
	for (const auto& [name, count] : fNames[attribute])
		names.push_back(name);
	return names;
}

bool
IndexTable::TakeNamesChanged()
{
	bool changed = fNamesChanged;
	fNamesChanged = false;
	return changed;
}

bool
IndexTable::SameNamesAs(const IndexTable& other) const
{
	size_t slots = std::max(fNames.size(), other.fNames.size());
	// A slot that one table never grew compares as empty, and differing counts of the same name do
	// not matter.
	for (size_t slot = 0; slot < slots; slot++) {
		static const std::map<std::string, int32> kNone;
		const auto& mine = slot < fNames.size() ? fNames[slot] : kNone;
		const auto& theirs = slot < other.fNames.size() ? other.fNames[slot] : kNone;
		if (mine.size() != theirs.size())
			return false;
		for (auto a = mine.begin(), b = theirs.begin(); a != mine.end(); ++a, ++b) {
			if (a->first != b->first)
				return false;
		}
	}
	return true;
}

bool
IndexTable::IsWithin(const std::string& path, const std::string& top)
{
	if (path.compare(0, top.size(), top) != 0)
		return false;
	// A shared prefix is not enough: "/a/bc" starts with "/a/b" but goes on with 'c', not '/'.
	return path.size() == top.size() || (!top.empty() && top.back() == '/')
	    || path[top.size()] == '/';
}

std::pair<IndexTable::FileMap::iterator, IndexTable::FileMap::iterator>
IndexTable::Contents(const std::string& top)
{
	// Paths below top are exactly those from top + "/" up to top + "0",
	// '0' being the byte after '/'.
	std::string prefix = FolderPrefix(top);
	std::string beyond = prefix;
	beyond.back() = '/' + 1;
	return { fFiles.lower_bound(prefix), fFiles.lower_bound(beyond) };
}

IndexTable::FileMap::iterator
IndexTable::Erase(FileMap::iterator file)
{
	Count(file->second, -1);
	return fFiles.erase(file);
}

void
IndexTable::Count(const IndexRecord& record, int32 delta)
{
	size_t slots = std::min(record.values.size(), fNamedSlots);
	if (fNames.size() < slots)
		fNames.resize(slots);
	std::vector<std::string> names;
	for (size_t slot = 0; slot < slots; slot++) {
		if (!record.values[slot].has_value())
			continue;
		names.clear();
		// Removal splits the stored value again, so the splitter must give the same names for the
		// same bytes, or counts would drift.
		if (fSplitter != nullptr)
			(*fSplitter)(*record.values[slot], &names);
		else
			names.push_back(*record.values[slot]);
		std::map<std::string, int32>& counts = fNames[slot];
		for (const std::string& name : names) {
			// A value naming a group twice counts once per mention; both
			// mentions go when the value goes.
			auto [place, added] = counts.try_emplace(name, 0);
			place->second += delta;
			// No name stays at zero, so Names lists only those in use. Taking off a name that was
			// not counted leaves no entry and no flag.
			if (place->second <= 0) {
				counts.erase(place);
				fNamesChanged |= !added;
			} else
				fNamesChanged |= added;
		}
	}
}
