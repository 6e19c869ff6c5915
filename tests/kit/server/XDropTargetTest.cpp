// The paths of a dropped text/uri-list, without an X server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <server/XDropTarget.h>

namespace {

// Feeds whole text/uri-list strings to XDropTarget::PathsOfUriList and compares the returned
// paths, where an empty list means that every entry was left out.
struct UriRow {
	const char* what;
	std::string list;
	std::vector<std::string> paths;
};

std::string
HostName()
{
	char name[256] = {};
	// One byte less than the buffer, so the last zero stays: gethostname need not end a name that
	// it cuts short.
	gethostname(name, sizeof(name) - 1);
	return name;
}

TEST(XDropTargetTest, AUriListBecomesTheLocalPaths)
{
	// In the escapes row the expected text is split before its last "a", because a hex escape
	// takes in every hex digit that follows and "\xADa" would be read as a single value.
	const UriRow rows[] = {
		{ "one file", "file:///home/ada/Ada\r\n", { "/home/ada/Ada" } },
		{ "no line end", "file:///tmp/a", { "/tmp/a" } },
		{ "bare line feeds", "file:///a\nfile:///b\n", { "/a", "/b" } },
		{ "escapes", "file:///tmp/Jos%C3%A9%20Garc%c3%ada\r\n",
		    { "/tmp/Jos\xC3\xA9 Garc\xC3\xAD"
		      "a" } },
		{ "localhost", "file://localhost/etc/x\r\n", { "/etc/x" } },
		{ "this machine", "file://" + HostName() + "/srv/x\r\n", { "/srv/x" } },
		{ "another machine", "file://elsewhere.example/srv/x\r\n", {} },
		{ "comments", "# from a file manager\r\nfile:///a\r\n", { "/a" } },
		{ "other schemes", "http://example.org/a\r\nsmb://host/a\r\nfile:///b\r\n", { "/b" } },
		{ "a broken escape", "file:///a%2\r\nfile:///b%zz\r\nfile:///c%\r\n", {} },
		{ "a NUL", "file:///a%00b\r\n", {} },
		{ "no path", "file://\r\nfile:\r\n", {} },
		{ "empty", "", {} },
		{ "blank lines", "\r\n\r\nfile:///a\r\n\r\n", { "/a" } },
	};
	for (const UriRow& row : rows)
		EXPECT_EQ(XDropTarget::PathsOfUriList(row.list), row.paths) << row.what;
}

} // namespace
