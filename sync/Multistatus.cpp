/*
 * Turns the bytes of a WebDAV answer into plain structs by walking a libxml2 tree. Parse checks
 * the size and looks for a document type before libxml2 runs, then hands each response to
 * ReadResponse, which settles on one status and lets ReadProperties copy values from the property
 * groups that succeeded. Elements are matched by namespace and local name, so the prefixes a
 * server picks do not matter. Results are copied into strings, so nothing points into the tree
 * once Parse returns.
 */
#include "sync/Multistatus.h"

#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace {

constexpr const char* kDav = "DAV:";
constexpr const char* kCardDav = "urn:ietf:params:xml:ns:carddav";
constexpr const char* kCalendarServer = "http://calendarserver.org/ns/";

struct DocumentFree {
	void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// An element without a namespace never matches. A null node is simply no match, so callers can
// pass a root that may be missing.
bool
Is(const xmlNode* node, const char* space, const char* name)
{
	return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr
	    && std::strcmp(reinterpret_cast<const char*>(node->ns->href), space) == 0
	    && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const xmlNode*
Child(const xmlNode* parent, const char* space, const char* name)
{
	for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
		if (Is(child, space, name))
			return child;
	}
	return nullptr;
}

// The text of the element, its character data and CDATA joined.
std::string
Text(const xmlNode* node)
{
	std::string text;
	if (node == nullptr)
		return text;
	for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
		if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
		    && child->content != nullptr)
			text += reinterpret_cast<const char*>(child->content);
	}
	return text;
}

std::string
Trimmed(const std::string& text)
{
	size_t start = text.find_first_not_of(" \t\r\n");
	if (start == std::string::npos)
		return std::string();
	return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// The href inside a property such as current-user-principal.
std::string
InnerHref(const xmlNode* property)
{
	return property == nullptr ? std::string() : Trimmed(Text(Child(property, kDav, "href")));
}

// Some servers leave out the report element around the report's name.
void
ReadReports(const xmlNode* set, DavProperties* properties)
{
	for (const xmlNode* supported = set->children; supported != nullptr;
	     supported = supported->next) {
		if (!Is(supported, kDav, "supported-report"))
			continue;
		const xmlNode* report = Child(supported, kDav, "report");
		if (Child(report != nullptr ? report : supported, kDav, "sync-collection") != nullptr)
			properties->syncCollection = true;
	}
}

void
ReadProperties(const xmlNode* prop, DavProperties* properties)
{
	// Runs once for each successful property group, so values from several groups gather in one
	// struct and a property met twice keeps the later value. The vCard is not trimmed, because its
	// line breaks belong to its content.
	for (const xmlNode* node = prop->children; node != nullptr; node = node->next) {
		if (Is(node, kDav, "getetag"))
			properties->etag = Trimmed(Text(node));
		else if (Is(node, kCardDav, "address-data"))
			properties->addressData = Text(node);
		else if (Is(node, kDav, "current-user-principal"))
			properties->principal = InnerHref(node);
		else if (Is(node, kCardDav, "addressbook-home-set"))
			properties->addressbookHome = InnerHref(node);
		else if (Is(node, kDav, "sync-token"))
			properties->syncToken = Trimmed(Text(node));
		else if (Is(node, kCalendarServer, "getctag"))
			properties->changeTag = Trimmed(Text(node));
		else if (Is(node, kDav, "supported-report-set"))
			ReadReports(node, properties);
		else if (Is(node, kDav, "resourcetype")) {
			properties->collection = Child(node, kDav, "collection") != nullptr;
			properties->addressbook = Child(node, kCardDav, "addressbook") != nullptr;
		}
	}
}

bool
ReadResponse(const xmlNode* response, DavEntry* entry, std::string* problem)
{
	entry->href = Trimmed(Text(Child(response, kDav, "href")));
	if (entry->href.empty()) {
		*problem = "the server's answer has a response without href";
		return false;
	}
	// A readable status directly under the response wins over those of its property groups.
	// Without one, a 2xx group sets 200 whatever the order: 404 then 200 gives 200, and so does
	// 200 then 404, since a failed code is taken only while the status is still 0.
	const xmlNode* status = Child(response, kDav, "status");
	if (status != nullptr)
		entry->status = Multistatus::StatusCode(Trimmed(Text(status)));
	for (const xmlNode* node = response->children; node != nullptr; node = node->next) {
		if (!Is(node, kDav, "propstat"))
			continue;
		int code = Multistatus::StatusCode(Trimmed(Text(Child(node, kDav, "status"))));
		const xmlNode* prop = Child(node, kDav, "prop");
		if (code >= 200 && code < 300 && prop != nullptr) {
			ReadProperties(prop, &entry->properties);
			if (status == nullptr)
				entry->status = 200;
		} else if (entry->status == 0) {
			entry->status = code;
		}
	}
	return true;
}

} // namespace

int
Multistatus::StatusCode(const std::string& line)
{
	size_t blank = line.find(' ');
	if (line.compare(0, 5, "HTTP/") != 0 || blank == std::string::npos)
		return 0;
	// In "HTTP/1.1 404 Not Found" the blank is at 8, so the loop reads positions 9 to 11 and
	// builds 4, 40, 404. A line that ends after "40" stays below 100 and gives 0.
	int code = 0;
	for (size_t at = blank + 1; at < line.size() && at < blank + 4; at++) {
		if (line[at] < '0' || line[at] > '9')
			return 0;
		code = code * 10 + (line[at] - '0');
	}
	return code >= 100 && code <= 599 ? code : 0;
}

bool
Multistatus::Parse(std::string_view bytes, Multistatus* out, std::string* problem)
{
	*out = Multistatus();
	// xmlReadMemory takes the size as an int, so the second bound keeps the cast below from
	// overflowing even if kMaxBytes is raised.
	if (bytes.size() > kMaxBytes || bytes.size() > size_t(INT32_MAX)) {
		*problem = "the server's answer is too large";
		return false;
	}
	// A multistatus never needs a document type; refusing it keeps
	// entity tricks out before libxml2 sees them.
	if (bytes.find("<!DOCTYPE") != std::string_view::npos
	    || bytes.find("<!ENTITY") != std::string_view::npos) {
		*problem = "the server's answer declares a document type";
		return false;
	}
	std::unique_ptr<xmlDoc, DocumentFree> document(xmlReadMemory(bytes.data(), int(bytes.size()),
	    nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
	if (document == nullptr) {
		*problem = "the server's answer is not XML";
		return false;
	}
	const xmlNode* root = xmlDocGetRootElement(document.get());
	// The search above compares single bytes and does not match a document type written in UTF-16;
	// the parsed tree shows one whatever the encoding.
	if (document->intSubset != nullptr || !Is(root, kDav, "multistatus")) {
		*problem = "the server's answer is not a WebDAV multistatus";
		return false;
	}
	for (const xmlNode* node = root->children; node != nullptr; node = node->next) {
		if (Is(node, kDav, "sync-token"))
			out->syncToken = Trimmed(Text(node));
		if (!Is(node, kDav, "response"))
			continue;
		// One unreadable response fails the whole answer, so that a shortened list is not taken
		// for a full one. After a failure, out may still hold the entries read before it.
		DavEntry entry;
		if (!ReadResponse(node, &entry, problem))
			return false;
		out->entries.push_back(std::move(entry));
	}
	return true;
}
