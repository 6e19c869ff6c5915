#include <storage/IndexTable.h>

namespace {

std::string
FolderPrefix(const std::string& top)
{
	return !top.empty() && top.back() == '/' ? top : top + '/';
}

} // namespace

void
IndexTable::Put(const std::string& path, IndexRecord record)
{
	fFiles.insert_or_assign(path, std::move(record));
}

void
IndexTable::EraseTree(const std::string& path)
{
	auto [first, last] = Contents(path);
	fFiles.erase(first, last);
	fFiles.erase(path);
}

void
IndexTable::ReplaceTree(const std::string& top, std::vector<IndexedFile>&& files)
{
	EraseTree(top);
	for (IndexedFile& file : files) {
		if (IsWithin(file.first, top))
			fFiles.insert_or_assign(std::move(file.first), std::move(file.second));
	}
}

void
IndexTable::Assign(std::vector<IndexedFile>&& files)
{
	fFiles.clear();
	for (IndexedFile& file : files)
		fFiles.insert_or_assign(std::move(file.first), std::move(file.second));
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

bool
IndexTable::IsWithin(const std::string& path, const std::string& top)
{
	if (path.compare(0, top.size(), top) != 0)
		return false;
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
