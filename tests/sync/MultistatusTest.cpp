// The multistatus answers of real servers read as the sync needs them, and
// every answer that is no multistatus, or tries entity tricks, is refused
// with a reason instead of reading as an empty address book.
#include "sync/Multistatus.h"

#include <gtest/gtest.h>

namespace {

TEST(MultistatusTest, ReadsASyncCollectionAnswerWithChangesAndRemovals)
{
	// The two responses have the two shapes a server may use: properties in a propstat with its
	// own status, and a bare status for a member that is gone.
	const char* answer = R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">
 <response><href>/alice/book/a.vcf</href>
  <propstat><prop><getetag>"e1"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat>
 </response>
 <response><href>/alice/book/gone.vcf</href><status>HTTP/1.1 404 Not Found</status></response>
 <sync-token>http://radicale.org/ns/sync/42</sync-token>
</multistatus>)";
	Multistatus status;
	std::string problem;
	ASSERT_TRUE(Multistatus::Parse(answer, &status, &problem)) << problem;
	ASSERT_EQ(status.entries.size(), 2u);
	EXPECT_EQ(status.entries[0].href, "/alice/book/a.vcf");
	EXPECT_EQ(status.entries[0].status, 200);
	// The quotes belong to the etag and are kept.
	EXPECT_EQ(status.entries[0].properties.etag, "\"e1\"");
	// A removal is an entry with status 404, not an entry left out.
	EXPECT_EQ(status.entries[1].status, 404);
	// The token here is a child of the multistatus itself and goes to the whole answer. As a
	// property of the book, in the next test, it goes to that entry instead.
	EXPECT_EQ(status.syncToken, "http://radicale.org/ns/sync/42");
}

TEST(MultistatusTest, ReadsTheChangeTagWithTheSyncTokenOfTheBook)
{
	const char* answer = R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:cs="http://calendarserver.org/ns/">
 <d:response><d:href>/alice/book/</d:href>
  <d:propstat><d:prop><cs:getctag>"c1"</cs:getctag>
   <d:sync-token>http://radicale.org/ns/sync/9</d:sync-token></d:prop>
   <d:status>HTTP/1.1 200 OK</d:status></d:propstat>
 </d:response>
</d:multistatus>)";
	Multistatus status;
	std::string problem;
	ASSERT_TRUE(Multistatus::Parse(answer, &status, &problem)) << problem;
	ASSERT_EQ(status.entries.size(), 1u);
	EXPECT_EQ(status.entries[0].properties.changeTag, "\"c1\"");
	EXPECT_EQ(status.entries[0].properties.syncToken, "http://radicale.org/ns/sync/9");
	// A getctag of another namespace is none.
	std::string other = answer;
	// 29 is the length of the namespace being replaced. The prefix cs stays, so only the namespace
	// it stands for can make the difference.
	other.replace(other.find("http://calendarserver.org/ns/"), 29, "urn:example:other");
	// The same object is filled again, so this also shows that the earlier entry with its tag does
	// not survive a new parse.
	ASSERT_TRUE(Multistatus::Parse(other, &status, &problem)) << problem;
	EXPECT_TRUE(status.entries[0].properties.changeTag.empty());
}

TEST(MultistatusTest, ReadsDiscoveryPropertiesWhateverThePrefixes)
{
	// The status comes before the properties here, after them in the answers above; both orders
	// must work. A second propstat with 404 lists a property the server does not have.
	const char* answer
	    = R"(<ns0:multistatus xmlns:ns0="DAV:" xmlns:ns1="urn:ietf:params:xml:ns:carddav">
<ns0:response><ns0:href>/user/contacts/addressbook/</ns0:href>
<ns0:propstat><ns0:status>HTTP/1.1 200 OK</ns0:status><ns0:prop>
<ns0:resourcetype><ns0:collection/><ns1:addressbook/></ns0:resourcetype>
<ns0:current-user-principal><ns0:href>/user/</ns0:href></ns0:current-user-principal>
<ns1:addressbook-home-set><ns0:href> /user/contacts/ </ns0:href></ns1:addressbook-home-set>
<ns0:supported-report-set><ns0:supported-report><ns0:sync-collection/></ns0:supported-report>
</ns0:supported-report-set>
<ns1:address-data><![CDATA[BEGIN:VCARD
END:VCARD
]]></ns1:address-data>
</ns0:prop></ns0:propstat>
<ns0:propstat><ns0:status>HTTP/1.1 404 Not Found</ns0:status><ns0:prop><ns0:getetag/></ns0:prop></ns0:propstat>
</ns0:response></ns0:multistatus>)";
	Multistatus status;
	std::string problem;
	ASSERT_TRUE(Multistatus::Parse(answer, &status, &problem)) << problem;
	ASSERT_EQ(status.entries.size(), 1u);
	const DavProperties& properties = status.entries[0].properties;
	// The 404 of the second propstat concerns only its own property and must not become the status
	// of the entry.
	EXPECT_EQ(status.entries[0].status, 200);
	EXPECT_TRUE(properties.collection);
	EXPECT_TRUE(properties.addressbook);
	// The report is found although it stands inside supported-report, within the set.
	EXPECT_TRUE(properties.syncCollection);
	EXPECT_EQ(properties.principal, "/user/");
	// The spaces around this href in the answer are trimmed, whereas the line breaks of the card
	// below are kept.
	EXPECT_EQ(properties.addressbookHome, "/user/contacts/");
	EXPECT_EQ(properties.addressData, "BEGIN:VCARD\nEND:VCARD\n");
	// The etag was named only under 404, so it counts as absent.
	EXPECT_TRUE(properties.etag.empty());
}

TEST(MultistatusTest, RefusesWhatIsNoMultistatus)
{
	// The rows go from bytes that do not parse, through well-formed XML that is something else, to
	// a response without href. The last two carry a document type, one with nested entities and
	// one pointing to an outside file, and both are refused for having it at all.
	struct Case {
		const char* bytes;
		const char* reason;
	} cases[] = {
		{ "", "not XML" },
		{ "<html><body>Maintenance</body></html>", "not a WebDAV multistatus" },
		{ "<multistatus>no namespace</multistatus>", "not a WebDAV multistatus" },
		{ "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a", "not XML" },
		{ "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:status>HTTP/1.1 200 OK</d:status>"
		  "</d:response></d:multistatus>",
		    "without href" },
		{ "<!DOCTYPE m [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
		  "<d:multistatus xmlns:d=\"DAV:\">&b;</d:multistatus>",
		    "document type" },
		{ "<!DOCTYPE d:multistatus SYSTEM \"http://example.org/x.dtd\">"
		  "<d:multistatus xmlns:d=\"DAV:\"/>",
		    "document type" },
	};
	for (const Case& row : cases) {
		Multistatus status;
		// The result starts with three entries so that a refusal has something to clear; a caller
		// never finds entries of an earlier answer after a failure.
		status.entries.resize(3);
		std::string problem;
		EXPECT_FALSE(Multistatus::Parse(row.bytes, &status, &problem)) << row.bytes;
		// Only part of the message is compared, so its wording may grow around the reason.
		EXPECT_NE(problem.find(row.reason), std::string::npos) << row.bytes << ": " << problem;
		EXPECT_TRUE(status.entries.empty()) << row.bytes;
	}
}

TEST(MultistatusTest, StatusLinesGiveTheirCode)
{
	// The reason text may be missing, as in "HTTP/2 507". A code needs three digits in the range
	// of HTTP statuses, so 20 and 999 give 0, and so does a line without the HTTP version in
	// front.
	struct Case {
		const char* line;
		int code;
	} cases[] = {
		{ "HTTP/1.1 200 OK", 200 },
		{ "HTTP/1.1 404 Not Found", 404 },
		{ "HTTP/2 507", 507 },
		{ "HTTP/1.1 20", 0 },
		{ "HTTP/1.1 abc", 0 },
		{ "HTTP/1.1 999 Nine", 0 },
		{ "200 OK", 0 },
		{ "", 0 },
	};
	for (const Case& row : cases)
		EXPECT_EQ(Multistatus::StatusCode(row.line), row.code) << row.line;
}

} // namespace
