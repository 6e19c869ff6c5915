/*
 * Speaks CardDAV to one server through a DavClient: it finds the address book, tells what changed
 * in it, and reads, writes and deletes cards. Discover comes first, since the other calls take the
 * book URL it yields, with the slash at its end that the path comparisons rely on. Requests are
 * small XML bodies built as text, and a 207 answer goes through Multistatus::Parse. Cards are
 * keyed by the path DavClient::PathOf gives, so listings, reports and fetches can be compared with
 * each other. ETags guard writes against changes made meanwhile on the server.
 */
#include "sync/RemoteBook.h"

#include <algorithm>

namespace {

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
constexpr const char* kXmlType = "Content-Type: application/xml; charset=utf-8";

std::string
XmlEscaped(const std::string& text)
{
	// Quotes stay as they are, because the results are placed in element text and not in
	// attributes.
	std::string out;
	for (char c : text) {
		if (c == '&')
			out += "&amp;";
		else if (c == '<')
			out += "&lt;";
		else if (c == '>')
			out += "&gt;";
		else
			out += c;
	}
	return out;
}

std::string
WithSlash(const std::string& url)
{
	return !url.empty() && url.back() == '/' ? url : url + "/";
}

bool
IsMultistatus(const DavAnswer& answer)
{
	return answer.status == 207;
}

// Whether an entry of a listing is a card of the book: not the book, no
// collection.
bool
IsCard(const DavEntry& entry, const std::string& bookPath)
{
	std::string path = DavClient::PathOf(entry.href);
	// Servers may name the book itself without its last slash: for the book /cards/me/ both
	// /cards/me/ and /cards/me are left out. bookPath must therefore end in a slash.
	return path != bookPath && WithSlash(path) != bookPath && !entry.properties.collection;
}

} // namespace

RemoteBook::RemoteBook(DavClient* client, std::string url)
    : fClient(client)
    , fUrl(std::move(url))
{ }

std::string
RemoteBook::Explain(long status, const std::string& method, const std::string& url)
{
	if (status == 401)
		return "the server refused the user name or password (401)";
	if (status == 403)
		return "the server forbids " + method + " " + url + " (403)";
	if (status == 404)
		return "the server has nothing at " + url + " (404)";
	return "the server answered " + std::to_string(status) + " to " + method + " " + url;
}

bool
RemoteBook::Propfind(const std::string& url, int depth, const std::string& properties,
    Multistatus* answer, std::string* problem)
{
	// The properties text goes in unescaped, so it must be well-formed XML using only the prefixes
	// d and c declared here.
	std::string body = std::string(kXmlHead)
	    + "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop>"
	    + properties + "</d:prop></d:propfind>";
	DavAnswer reply;
	if (!fClient->Send("PROPFIND", url, { kXmlType, "Depth: " + std::to_string(depth) }, body,
	        &reply, problem))
		return false;
	if (!IsMultistatus(reply)) {
		*problem = Explain(reply.status, "PROPFIND", url);
		return false;
	}
	return Multistatus::Parse(reply.body, answer, problem);
}

// The first address book at url (depth 0) or inside it (depth 1).
bool
RemoteBook::BookAt(const std::string& url, int depth, std::string* book, bool* syncCollection,
    std::string* problem)
{
	Multistatus answer;
	if (!Propfind(url, depth, "<d:resourcetype/><d:supported-report-set/>", &answer, problem))
		return false;
	for (const DavEntry& entry : answer.entries) {
		// The first match in the server's order wins. Finding none is no failure: the result is
		// then true with an empty book, which Discover tests apart from a failed request.
		if (entry.status == 200 && entry.properties.addressbook) {
			*book = WithSlash(DavClient::Resolve(url, entry.href));
			*syncCollection = entry.properties.syncCollection;
			return true;
		}
	}
	book->clear();
	return true;
}

bool
RemoteBook::FindPrincipal(std::string* principal, std::string* problem)
{
	// The configured URL is tried first, then the well-known CardDAV path on the same server. A
	// failed request does not end the search, and the first failure is the one reported. This
	// needs problem to be empty on entry, which Discover sees to; after success it may still hold
	// the text of a failed first try.
	for (const std::string& url : { fUrl, DavClient::Resolve(fUrl, "/.well-known/carddav") }) {
		Multistatus answer;
		std::string failure;
		if (!Propfind(url, 0, "<d:current-user-principal/>", &answer, &failure)) {
			if (problem->empty())
				*problem = failure;
			continue;
		}
		for (const DavEntry& entry : answer.entries) {
			if (!entry.properties.principal.empty()) {
				*principal = DavClient::Resolve(url, entry.properties.principal);
				return true;
			}
		}
	}
	if (problem->empty())
		*problem = "the server names no address book at " + fUrl;
	return false;
}

bool
RemoteBook::Discover(std::string* book, bool* syncCollection, std::string* problem)
{
	problem->clear();
	// The configured URL may already be an address book, which saves the longer way from principal
	// to home to the first book inside that home.
	if (!BookAt(fUrl, 0, book, syncCollection, problem))
		return false;
	if (!book->empty())
		return true;
	std::string principal;
	if (!FindPrincipal(&principal, problem))
		return false;
	Multistatus answer;
	if (!Propfind(principal, 0, "<c:addressbook-home-set/>", &answer, problem))
		return false;
	std::string home;
	for (const DavEntry& entry : answer.entries) {
		if (!entry.properties.addressbookHome.empty())
			home = DavClient::Resolve(principal, entry.properties.addressbookHome);
	}
	if (home.empty()) {
		*problem = "the server names no address book home for " + principal;
		return false;
	}
	if (!BookAt(home, 1, book, syncCollection, problem))
		return false;
	if (book->empty()) {
		*problem = "the server has no address book in " + home;
		return false;
	}
	return true;
}

bool
RemoteBook::SyncReport(const std::string& book, const std::string& token, RemoteChanges* changes,
    long* refused, std::string* problem)
{
	std::string body = std::string(kXmlHead) + "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>"
	    + XmlEscaped(token)
	    + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
	      "</d:sync-collection>";
	DavAnswer reply;
	*refused = 0;
	if (!fClient->Send("REPORT", book, { kXmlType, "Depth: 0" }, body, &reply, problem))
		return false;
	// refused is set only when the server answered with a status other than 207. It stays 0 when
	// sending or parsing fails, so Changes can tell a refusal from a broken connection.
	if (!IsMultistatus(reply)) {
		*refused = reply.status;
		*problem = Explain(reply.status, "REPORT", book);
		return false;
	}
	Multistatus answer;
	if (!Multistatus::Parse(reply.body, &answer, problem))
		return false;
	std::string bookPath = DavClient::PathOf(book);
	for (const DavEntry& entry : answer.entries) {
		if (!IsCard(entry, bookPath))
			continue;
		std::string path = DavClient::PathOf(entry.href);
		if (entry.status == 404)
			changes->removed.insert(path);
		else if (entry.status == 200)
			changes->changed[path] = entry.properties.etag;
	}
	// Without a new token the next sync would have no point to continue from, so the answer counts
	// as failed although changes may already be filled.
	if (answer.syncToken.empty()) {
		*problem = "the server's sync-collection answer has no sync token";
		return false;
	}
	changes->token = answer.syncToken;
	// An empty token asks for the whole book, so the changed map then lists its cards in full;
	// with a token it holds only the differences.
	changes->complete = token.empty();
	return true;
}

bool
RemoteBook::Listing(const std::string& book, RemoteChanges* changes, std::string* problem)
{
	Multistatus answer;
	if (!Propfind(book, 1, "<d:getetag/><d:resourcetype/>", &answer, problem))
		return false;
	std::string bookPath = DavClient::PathOf(book);
	for (const DavEntry& entry : answer.entries) {
		if (entry.status == 200 && IsCard(entry, bookPath))
			changes->changed[DavClient::PathOf(entry.href)] = entry.properties.etag;
	}
	// A listing cannot name cards that are gone, so removed stays empty. The complete flag tells
	// the caller that the map is the whole book and that absence from it has a meaning.
	changes->complete = true;
	return true;
}

bool
RemoteBook::Changes(const std::string& book, bool syncCollection, const std::string& token,
    RemoteChanges* changes, std::string* problem)
{
	*changes = RemoteChanges();
	if (!syncCollection)
		return Listing(book, changes, problem);
	// The token is passed by reference and used after changes was reset, so it must not be the
	// token inside changes itself.
	long refused = 0;
	if (SyncReport(book, token, changes, &refused, problem))
		return true;
	// A token the server no longer knows: start again from none.
	bool stale = !token.empty() && (refused == 403 || refused == 409 || refused == 400);
	*changes = RemoteChanges();
	// The retry happens once at most, as it sends an empty token. A refused token "abc" with 403
	// leads to a full report, while a 500 or a lost connection returns false at once. After a
	// successful retry problem still holds the first refusal, so callers must go by the return
	// value.
	return stale && SyncReport(book, std::string(), changes, &refused, problem);
}

bool
RemoteBook::ChangesSince(
    const std::string& book, const std::string& token, RemoteChanges* changes, std::string* problem)
{
	*changes = RemoteChanges();
	// Unlike Changes, this does not start again from an empty token: a refused token comes back as
	// false, and on success changes holds only the differences unless token was empty.
	long refused = 0;
	return SyncReport(book, token, changes, &refused, problem);
}

bool
RemoteBook::ChangeTag(
    const std::string& book, std::string* tag, std::string* token, std::string* problem)
{
	// False means only that the request could not be sent or got no reply. A server that answers
	// with anything unusable gives true with an empty tag, so a caller must treat an empty tag as
	// unknown and not as unchanged. token may be null when it is not wanted.
	tag->clear();
	if (token != nullptr)
		token->clear();
	std::string body = std::string(kXmlHead)
	    + "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>"
	      "<cs:getctag/>"
	    + (token != nullptr ? "<d:sync-token/>" : "") + "</d:prop></d:propfind>";
	DavAnswer reply;
	if (!fClient->Send("PROPFIND", book, { kXmlType, "Depth: 0" }, body, &reply, problem))
		return false;
	Multistatus answer;
	std::string unread;
	if (!IsMultistatus(reply) || !Multistatus::Parse(reply.body, &answer, &unread))
		return true;
	std::string bookPath = DavClient::PathOf(book);
	for (const DavEntry& entry : answer.entries) {
		if (entry.status != 200 || WithSlash(DavClient::PathOf(entry.href)) != bookPath)
			continue;
		*tag = entry.properties.changeTag;
		if (token != nullptr)
			*token = entry.properties.syncToken;
	}
	return true;
}

bool
RemoteBook::FetchBatch(const std::string& book, const std::vector<std::string>& hrefs,
    std::vector<RemoteCard>* cards, std::set<std::string>* missing, std::string* problem)
{
	std::string body = std::string(kXmlHead)
	    + "<c:addressbook-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
	      "<d:prop><d:getetag/><c:address-data/></d:prop>";
	for (const std::string& href : hrefs)
		body += "<d:href>" + XmlEscaped(href) + "</d:href>";
	body += "</c:addressbook-multiget>";
	DavAnswer reply;
	if (!fClient->Send("REPORT", book, { kXmlType, "Depth: 1" }, body, &reply, problem))
		return false;
	if (!IsMultistatus(reply)) {
		*problem = Explain(reply.status, "REPORT", book);
		return false;
	}
	Multistatus answer;
	if (!Multistatus::Parse(reply.body, &answer, problem))
		return false;
	// Each answer strikes its path from the set, which skips cards nobody asked for and second
	// answers for the same card. The hrefs must be written as PathOf returns them, or they will
	// not match and count as left out.
	std::set<std::string> asked(hrefs.begin(), hrefs.end());
	for (const DavEntry& entry : answer.entries) {
		std::string path = DavClient::PathOf(entry.href);
		if (asked.erase(path) == 0)
			continue;
		if (entry.status == 404) {
			missing->insert(path);
			continue;
		}
		if (entry.status != 200 || entry.properties.addressData.empty()) {
			*problem = "the server gave no vCard for " + path;
			return false;
		}
		cards->push_back(RemoteCard { path, entry.properties.etag, entry.properties.addressData });
	}
	// A path still in the set got neither a card nor a 404. Passing over it would leave the caller
	// without word of that card, so the batch fails.
	if (!asked.empty()) {
		*problem = "the server left out " + *asked.begin() + " of its answer";
		return false;
	}
	return true;
}

bool
RemoteBook::Fetch(const std::string& book, const std::vector<std::string>& hrefs,
    std::vector<RemoteCard>* cards, std::set<std::string>* missing, std::string* problem)
{
	// With a batch size of 50, say, 120 hrefs would go out as 50, 50 and 20; the min keeps the
	// last range inside the vector. No hrefs means no request and true. When a later batch fails,
	// the cards of earlier ones stay in the output.
	for (size_t at = 0; at < hrefs.size(); at += kFetchBatch) {
		std::vector<std::string> batch(hrefs.begin() + ptrdiff_t(at),
		    hrefs.begin() + ptrdiff_t(std::min(hrefs.size(), at + kFetchBatch)));
		if (!FetchBatch(book, batch, cards, missing, problem))
			return false;
	}
	return true;
}

bool
RemoteBook::Get(const std::string& book, const std::string& href, RemoteCard* card, bool* missing,
    std::string* problem)
{
	std::string url = DavClient::Resolve(book, href);
	DavAnswer reply;
	*missing = false;
	if (!fClient->Send("GET", url, {}, std::string(), &reply, problem))
		return false;
	// A card that is gone also returns false, but with missing set and problem left alone, so
	// callers have to look at missing before they report an error.
	if (reply.status == 404 || reply.status == 410) {
		*missing = true;
		return false;
	}
	if (reply.status != 200) {
		*problem = Explain(reply.status, "GET", url);
		return false;
	}
	*card = RemoteCard { href, reply.etag, reply.body };
	return true;
}

RemoteBook::Outcome
RemoteBook::Put(const std::string& book, const std::string& href, const std::string& card,
    const std::string& etag, std::string* newEtag, std::string* problem)
{
	std::string url = DavClient::Resolve(book, href);
	// An empty etag means a new card: If-None-Match with * makes the server refuse if something
	// already exists at that URL. Otherwise If-Match lets the write through only while the server
	// still has the version the etag names.
	std::vector<std::string> headers { "Content-Type: text/vcard; charset=utf-8",
		etag.empty() ? std::string("If-None-Match: *") : "If-Match: " + etag };
	DavAnswer reply;
	if (!fClient->Send("PUT", url, headers, card, &reply, problem))
		return Outcome::kFailed;
	// 412 is the answer to a failed condition above, so the card changed or already exists there.
	// It has its own outcome and no problem text, since the caller can resolve it; newEtag is
	// written only on kDone.
	if (reply.status == 412)
		return Outcome::kPreconditionFailed;
	if (reply.status < 200 || reply.status > 299) {
		*problem = Explain(reply.status, "PUT", url);
		return Outcome::kRefused;
	}
	*newEtag = reply.etag;
	return Outcome::kDone;
}

RemoteBook::Outcome
RemoteBook::Delete(
    const std::string& book, const std::string& href, const std::string& etag, std::string* problem)
{
	std::string url = DavClient::Resolve(book, href);
	std::vector<std::string> headers;
	// Without an etag the card is deleted whatever its version.
	if (!etag.empty())
		headers.push_back("If-Match: " + etag);
	DavAnswer reply;
	if (!fClient->Send("DELETE", url, headers, std::string(), &reply, problem))
		return Outcome::kFailed;
	if (reply.status == 412)
		return Outcome::kPreconditionFailed;
	// 404 counts as done, because the card is already gone, which is what the caller wanted.
	if ((reply.status < 200 || reply.status > 299) && reply.status != 404) {
		*problem = Explain(reply.status, "DELETE", url);
		return Outcome::kRefused;
	}
	return Outcome::kDone;
}
