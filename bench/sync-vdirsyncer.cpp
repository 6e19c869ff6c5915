// Sync of 1,000 contacts with Radicale on loopback, as users run it: the
// real people-zem --sync timed from outside, beside vdirsyncer syncing the
// same address book to a folder in the same run. Figures: the first sync
// of a machine that has none of the contacts yet (both download all),
// a sync with nothing changed, and a sync that sends one changed contact.
// Run by hand:  build/bench/sync-vdirsyncer [COUNT]
// Needs radicale, vdirsyncer and curl; prints "name: value" lines.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string gRoot;

// Seconds the shell command took; exits when it fails.
double
Timed(const std::string& command)
{
	auto start = std::chrono::steady_clock::now();
	int status = std::system(command.c_str());
	double seconds
	    = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	if (status != 0) {
		std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
		std::exit(1);
	}
	return seconds;
}

int
FreePort()
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	struct sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
	close(fd);
	return ntohs(address.sin_port);
}

void
Write(const std::string& path, const std::string& text)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

std::string
Home(const std::string& name)
{
	std::string home = gRoot + "/" + name;
	return "HOME=" + home + "/home XDG_CONFIG_HOME=" + home + "/config XDG_STATE_HOME=" + home
	    + "/state XDG_DATA_HOME=" + home + "/data ";
}

void
Configure(const std::string& name, const std::string& url)
{
	Write(gRoot + "/" + name + "/config/People.zem/sync.conf",
	    "url = " + url + "\nuser = alice\npassword-command = echo secret\nfolder = ~/people\n");
	std::filesystem::create_directories(gRoot + "/" + name + "/home/people");
}

void
Print(const char* name, double ours, double anchor)
{
	std::printf("%s: people-zem %.1f ms, vdirsyncer %.1f ms, ratio %.2f\n", name, ours * 1000,
	    anchor * 1000, ours / anchor);
}

} // namespace

int
main(int argc, char** argv)
{
	int count = argc > 1 ? std::atoi(argv[1]) : 1000;
	char folder[] = "/tmp/zem-sync-bench-XXXXXX";
	gRoot = mkdtemp(folder);
	std::string program = std::string(ZEM_BINARY_DIR) + "/people-zem";
	int port = FreePort();
	std::string root = "http://127.0.0.1:" + std::to_string(port) + "/";
	std::string book = root + "alice/book/";
	Write(gRoot + "/users", "alice:secret\n");
	Write(gRoot + "/radicale.conf",
	    "[server]\nhosts = 127.0.0.1:" + std::to_string(port) + "\n[auth]\ntype = htpasswd\n"
	        + "htpasswd_filename = " + gRoot + "/users\nhtpasswd_encryption = plain\n"
	        + "[storage]\nfilesystem_folder = " + gRoot + "/storage\n[rights]\ntype = owner_only\n"
	        + "[logging]\nlevel = warning\n");
	Timed("HOME=" + gRoot + " radicale --config " + gRoot + "/radicale.conf >" + gRoot
	    + "/radicale.log 2>&1 & echo $! >" + gRoot + "/radicale.pid");
	for (int attempt = 0;
	     attempt < 100 && std::system(("curl -s -o /dev/null " + root).c_str()) != 0; attempt++)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	Timed("curl -s -f -o /dev/null -u alice:secret -X MKCOL -H 'Content-Type: application/xml' "
	      "--data '<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" "
	      "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><set><prop><resourcetype><collection/>"
	      "<C:addressbook/></resourcetype></prop></set></mkcol>' "
	    + book);

	std::string cards;
	for (int at = 0; at < count; at++) {
		std::string n = std::to_string(at);
		cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + n + "\r\nFN:Person " + n
		    + "\r\nTEL;TYPE=home:+47 " + n + "\r\nEMAIL:p" + n + "@example.org\r\nADR;TYPE=home:;;"
		    + n + " Main St;Oslo;;0150;Norway\r\nEND:VCARD\r\n";
	}
	Write(gRoot + "/cards.vcf", cards);
	Configure("a", root);
	Configure("b", root);
	Timed(Home("a") + program + " --import " + gRoot + "/cards.vcf >/dev/null");
	double upload = Timed(Home("a") + program + " --sync >/dev/null");

	std::string vds = gRoot + "/vds";
	Write(vds + "/config",
	    "[general]\nstatus_path = \"" + vds + "/status/\"\n[pair contacts]\na = \"remote\"\n"
	        + "b = \"local\"\ncollections = null\n[storage remote]\ntype = \"carddav\"\n"
	        + "url = \"" + book + "\"\nusername = \"alice\"\npassword = \"secret\"\n"
	        + "[storage local]\ntype = \"filesystem\"\npath = \"" + vds + "/cards/\"\n"
	        + "fileext = \".vcf\"\n");
	std::filesystem::create_directories(vds + "/cards");
	std::string vdirsyncer = "HOME=" + vds + " vdirsyncer -v ERROR -c " + vds + "/config ";
	Timed(vdirsyncer + "discover >/dev/null 2>&1 </dev/null");

	double first = Timed(Home("b") + program + " --sync >/dev/null");
	double firstAnchor = Timed(vdirsyncer + "sync >/dev/null 2>&1");
	// Once more first: files written by the first sync are read once
	// more, since a change time that recent cannot be trusted yet.
	Timed(Home("b") + program + " --sync >/dev/null");
	double idle = Timed(Home("b") + program + " --sync >/dev/null");
	double idleAnchor = Timed(vdirsyncer + "sync >/dev/null 2>&1");
	// The floors of that: the program's start, and the server's listing.
	double start = Timed(Home("b") + program + " --version >/dev/null");
	double listing = Timed("curl -s -f -o /dev/null -u alice:secret -X PROPFIND -H 'Depth: 1' "
	                       "-H 'Content-Type: application/xml' --data '<d:propfind "
	                       "xmlns:d=\"DAV:\"><d:prop><d:getetag/></d:prop></d:propfind>' "
	    + book);
	Timed("setfattr -n user.META:city -v Bergen '" + gRoot + "/b/home/people/Person 7'");
	double one = Timed(Home("b") + program + " --sync >/dev/null");
	double oneAnchor = Timed(vdirsyncer + "sync >/dev/null 2>&1");

	std::printf("contacts: %d\n", count);
	std::printf("first sync sending all from A: people-zem %.1f ms\n", upload * 1000);
	Print("first sync receiving all", first, firstAnchor);
	Print("sync with nothing changed", idle, idleAnchor);
	std::printf("  floors: people-zem --version %.1f ms, curl PROPFIND of the book %.1f ms\n",
	    start * 1000, listing * 1000);
	Print("sync sending one changed contact (vdirsyncer: receiving it)", one, oneAnchor);
	Timed("kill $(cat " + gRoot + "/radicale.pid)");
	std::filesystem::remove_all(gRoot);
	return 0;
}
