// A WebDAV multistatus answer (RFC 4918) as the sync needs it: for each
// response its href, its status and the properties the server found
// (ETag, vCard, resource type, principal, address book home, reports,
// sync token, change tag), and the sync token of a sync-collection
// report. Parsed with libxml2 without network access, entities or a
// document type; an answer that is not a multistatus is a problem, never
// an empty list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct DavProperties {
	std::string etag;
	std::string addressData;
	std::string principal;
	std::string addressbookHome;
	std::string syncToken;
	// The collection's getctag, which changes with any of its cards.
	std::string changeTag;
	bool collection = false;
	bool addressbook = false;
	bool syncCollection = false;
};

struct DavEntry {
	std::string href;
	// Of the response itself, else 200 when a property was found, else
	// the status of the first property group.
	int status = 0;
	DavProperties properties;
};

struct Multistatus {
	std::vector<DavEntry> entries;
	std::string syncToken;

	static constexpr size_t kMaxBytes = size_t(64) << 20;

	// False with the reason when the bytes are no multistatus.
	static bool Parse(std::string_view bytes, Multistatus* out, std::string* problem);
	// The number of an HTTP status line ("HTTP/1.1 404 Not Found"), or 0.
	static int StatusCode(const std::string& line);
};
