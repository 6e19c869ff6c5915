// A one-shot query on a volume for the files that carry an attribute. The
// predicate takes the form "name=*" (also "name==*", with blanks around the
// sign or in parentheses): every file that has the attribute, whatever its
// value. Other predicates are refused. The query is not live: Fetch takes
// the answer once, the Get functions hand it out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <storage/QueryBackend.h>
#include <storage/Volume.h>
#include <support/SupportDefs.h>

class BEntry;
struct entry_ref;

class BQuery {
public:
	BQuery();
	~BQuery();
	BQuery(const BQuery&) = delete;
	BQuery& operator=(const BQuery&) = delete;

	status_t SetVolume(const BVolume* volume);
	// B_BAD_VALUE for a predicate of another form.
	status_t SetPredicate(const char* predicate);
	const std::string& Predicate() const { return fPredicate; }

	// B_NO_INIT without volume or predicate, B_NOT_ALLOWED when already
	// fetched (Clear first).
	status_t Fetch();
	// B_ENTRY_NOT_FOUND after the last file, B_NO_INIT before Fetch.
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	status_t GetNextRef(entry_ref* ref);
	// Forgets volume, predicate and answer.
	status_t Clear();

	// The attribute of a predicate of the accepted form, or "" .
	static std::string AttributeOf(const char* predicate);

	// How the files are found; the default backend unless replaced.
	void SetBackend(std::unique_ptr<QueryBackend> backend);

private:
	status_t NextPath(std::string* path);

	std::unique_ptr<QueryBackend> fBackend;
	BVolume fVolume;
	std::string fPredicate;
	std::string fAttribute;
	std::vector<std::string> fPaths;
	size_t fNext = 0;
	bool fFetched = false;
};
