// One CardDAV address book (RFC 6352) as the sync sees it: found from the
// URL the user gave (the book itself, a principal, or a server root by
// /.well-known/carddav), its changes since a sync token (RFC 6578) or its
// whole listing of ETags, its change tag (getctag), its cards fetched in batches, and cards put
// with If-Match or If-None-Match and deleted with If-Match. Hrefs are
// paths (DavClient::PathOf). Every answer that is not what the protocol
// promises is a problem with a clear reason; it holds no state of the
// sync.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sync/DavClient.h"
#include "sync/Multistatus.h"

struct RemoteCard {
	std::string href;
	std::string etag;
	std::string card;
};

struct RemoteChanges {
	// Href to ETag of every card changed (or, when complete, of all).
	std::map<std::string, std::string> changed;
	std::set<std::string> removed;
	// The listing names every card: what it lacks is gone.
	bool complete = false;
	std::string token;
};

class RemoteBook {
public:
	// kRefused: the server answered with another error; kFailed: no
	// answer came.
	enum class Outcome { kDone, kPreconditionFailed, kRefused, kFailed };

	static constexpr size_t kFetchBatch = 100;

	RemoteBook(DavClient* client, std::string url);

	// The address book's URL and whether it offers sync-collection.
	bool Discover(std::string* book, bool* syncCollection, std::string* problem);
	// Changes since token (all when empty or refused, or without
	// sync-collection).
	bool Changes(const std::string& book, bool syncCollection, const std::string& token,
	    RemoteChanges* changes, std::string* problem);
	// Changes since token by sync-collection, with no fresh start when the
	// server no longer knows it.
	bool ChangesSince(const std::string& book, const std::string& token, RemoteChanges* changes,
	    std::string* problem);
	// The book's getctag, empty when the server gives none or an answer
	// that does not say; false only when no answer came. With token, also
	// the book's sync token in the same answer, so that both are of one
	// moment.
	bool ChangeTag(
	    const std::string& book, std::string* tag, std::string* token, std::string* problem);
	// The cards of the hrefs; those the server no longer has in missing.
	bool Fetch(const std::string& book, const std::vector<std::string>& hrefs,
	    std::vector<RemoteCard>* cards, std::set<std::string>* missing, std::string* problem);
	// One card; false with missing set when it is gone.
	bool Get(const std::string& book, const std::string& href, RemoteCard* card, bool* missing,
	    std::string* problem);
	// etag empty: only when no card has the href. The new ETag (empty
	// when the server gives none) in newEtag.
	Outcome Put(const std::string& book, const std::string& href, const std::string& card,
	    const std::string& etag, std::string* newEtag, std::string* problem);
	Outcome Delete(const std::string& book, const std::string& href, const std::string& etag,
	    std::string* problem);

	// The reason of an answer that is not the one hoped for.
	static std::string Explain(long status, const std::string& method, const std::string& url);

private:
	bool Propfind(const std::string& url, int depth, const std::string& properties,
	    Multistatus* answer, std::string* problem);
	bool BookAt(const std::string& url, int depth, std::string* book, bool* syncCollection,
	    std::string* problem);
	bool FindPrincipal(std::string* principal, std::string* problem);
	bool SyncReport(const std::string& book, const std::string& token, RemoteChanges* changes,
	    long* refused, std::string* problem);
	bool Listing(const std::string& book, RemoteChanges* changes, std::string* problem);
	bool FetchBatch(const std::string& book, const std::vector<std::string>& hrefs,
	    std::vector<RemoteCard>* cards, std::set<std::string>* missing, std::string* problem);

	DavClient* fClient;
	std::string fUrl;
};
