// Which URLs the sync may use (plain http only to this machine unless the
// settings allow it) and how hrefs compare and resolve.
#include "sync/DavClient.h"

#include <gtest/gtest.h>

namespace {

TEST(DavClientTest, PlainHttpOnlyToThisMachineUnlessAllowed)
{
	struct Case {
		const char* url;
		bool insecure;
		bool allowed;
	} cases[] = {
		{ "https://dav.example.org/", false, true },
		{ "http://127.0.0.1:5232/", false, true },
		{ "http://127.1.2.3/", false, true },
		{ "http://localhost/", false, true },
		{ "http://[::1]:8080/", false, true },
		{ "http://dav.example.org/", false, false },
		{ "http://127.0.0.1.example.org/", false, false },
		{ "http://dav.example.org/", true, true },
		{ "ftp://dav.example.org/", true, false },
		{ "file:///etc/passwd", true, false },
		{ "not a url", true, false },
	};
	for (const Case& row : cases) {
		std::string problem;
		EXPECT_EQ(DavClient::Allowed(row.url, row.insecure, &problem), row.allowed) << row.url;
		// A reason is given exactly when the URL is refused.
		EXPECT_EQ(problem.empty(), row.allowed) << row.url << ": " << problem;
	}
}

TEST(DavClientTest, HrefsCompareByTheirPath)
{
	// Spellings of one path must come out alike: %61 becomes a, a bare @ becomes %40, and %20
	// stays escaped.
	struct Case {
		const char* href;
		const char* path;
	} cases[] = {
		{ "/alice/book/a.vcf", "/alice/book/a.vcf" },
		{ "https://dav.example.org/alice/book/a.vcf", "/alice/book/a.vcf" },
		{ "/alice/book/a%40b.vcf", "/alice/book/a%40b.vcf" },
		{ "/alice/book/a@b.vcf", "/alice/book/a%40b.vcf" },
		{ "/alice/book/%61.vcf", "/alice/book/a.vcf" },
		{ "/alice/book/a%20b.vcf", "/alice/book/a%20b.vcf" },
	};
	for (const Case& row : cases)
		EXPECT_EQ(DavClient::PathOf(row.href), row.path) << row.href;
}

TEST(DavClientTest, HrefsResolveAgainstTheirBase)
{
	// A path from the root replaces the base's whole path, a bare leaf is added to its folder, and
	// a full URL ignores the base.
	EXPECT_EQ(DavClient::Resolve("https://h/alice/book/", "/alice/book/a.vcf"),
	    "https://h/alice/book/a.vcf");
	EXPECT_EQ(DavClient::Resolve("https://h/alice/book/", "a.vcf"), "https://h/alice/book/a.vcf");
	EXPECT_EQ(
	    DavClient::Resolve("https://h/", "/.well-known/carddav"), "https://h/.well-known/carddav");
	EXPECT_EQ(DavClient::Resolve("https://h/a/", "https://other/b/"), "https://other/b/");
}

} // namespace
