/*
 * Answers a file query from the attribute index when root lies inside the indexed tree and the
 * index can answer, and otherwise by walking the disk. Results are added to paths only once the
 * index query has succeeded, so a fallback walk starts with paths untouched.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include <storage/AttributeIndex.h>
#include <storage/IndexQueryBackend.h>
#include <storage/IndexTable.h>
#include <storage/QueryWalk.h>

IndexQueryBackend::IndexQueryBackend(AttributeIndex* index)
    : fIndex(index)
{ }

status_t
IndexQueryBackend::FindFiles(
    const std::string& root, const std::string& attribute, std::vector<std::string>* paths)
{
	// An index given to the constructor wins; the shared pointer keeps the default one alive
	// during the call.
	std::shared_ptr<AttributeIndex> program
	    = fIndex == nullptr ? AttributeIndex::Default() : nullptr;
	if (fIndex == nullptr && program == nullptr)
		return QueryWalk().FindFiles(root, attribute, paths);
	AttributeIndex& index = fIndex != nullptr ? *fIndex : *program;
	char resolved[PATH_MAX];
	std::vector<AttributeIndexEntry> entries;
	if (realpath(root.c_str(), resolved) != nullptr && !index.Root().empty()
	    && IndexTable::IsWithin(resolved, index.Root())
	    && index.Query(attribute.c_str(), &entries) == B_OK) {
		// The index keeps resolved paths; callers get them spelled from the
		// root they gave, as the walk would.
		std::string spelled = root;
		while (spelled.size() > 1 && spelled.back() == '/')
			spelled.pop_back();
		// If "/data/link" resolves to "/vol/x", the entry "/vol/x/a" loses its first 6 characters
		// and becomes "/data/link/a".
		size_t resolvedSize = strlen(resolved);
		for (const AttributeIndexEntry& entry : entries) {
			if (IndexTable::IsWithin(entry.path, resolved))
				paths->push_back(spelled + entry.path.substr(resolvedSize));
		}
		return B_OK;
	}
	return QueryWalk().FindFiles(root, attribute, paths);
}
