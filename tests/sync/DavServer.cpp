/*
 * Runs a real CardDAV server as a child process and talks to it with curl. Start picks a port,
 * writes what the chosen server needs into the scratch folder, launches it and waits until the
 * port accepts connections; only then can a Radicale book be made over HTTP. The port doubles as
 * the sign of an earlier start, so a second Start reuses port, certificate and storage. MakeBook,
 * PutCard and Cards go through Curl, which adds certificate and credentials.
 */
#include "sync/DavServer.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include "common/Wait.h"

namespace {

std::string
Slurp(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream bytes;
	bytes << file.rdbuf();
	return bytes.str();
}

} // namespace

DavServer::DavServer(Kind kind, Transport transport)
    : fKind(kind)
    , fTransport(transport)
    , fFolder("zem-dav")
{ }

DavServer::~DavServer() { Stop(); }

const char*
DavServer::Program(Kind kind)
{
	return kind == Kind::kRadicale ? "radicale" : "xandikos";
}

int
DavServer::FreePort()
{
	// Binding to port 0 makes the kernel choose a free port, which getsockname then reads back.
	// The socket is closed so that the server can bind the port itself; 0 comes back when either
	// call fails.
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	int port = 0;
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
	    && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
		port = ntohs(address.sin_port);
	close(fd);
	return port;
}

bool
DavServer::Answers(int port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	address.sin_port = htons(uint16_t(port));
	// A completed connect is enough: no request is sent, so this tells that something listens, not
	// that it speaks HTTP.
	bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
	close(fd);
	return connected;
}

std::string
DavServer::Root() const
{
	return std::string(fTransport == Transport::kTls ? "https" : "http")
	    + "://127.0.0.1:" + std::to_string(fPort) + "/";
}

std::string
DavServer::Book() const
{
	// The first path is the one MakeBook creates, below the user's own name as owner_only demands;
	// the second is Xandikos's default book.
	return Root() + (fKind == Kind::kRadicale ? "alice/book/" : "user/contacts/addressbook/");
}

bool
DavServer::Start(std::string* problem)
{
	// Again on the same port and storage after Stop.
	bool again = fPort != 0;
	// The port stays the same over a restart, so URLs that clients have stored still lead here.
	if (!again)
		fPort = FreePort();
	std::string log = fFolder / "server.log";
	std::vector<std::string> argv;
	// Made at the first start only, so a client that trusts the certificate can go on doing so
	// after a restart.
	if (fTransport == Transport::kTls && !again && !MakeCertificate(problem))
		return false;
	if (fKind == Kind::kRadicale) {
		// The name and password must match User() and kPassword, which Curl sends.
		fFolder.MakeFile("users", "alice:secret\n");
		std::string tls = fTransport == Transport::kTls ? "ssl = True\ncertificate = "
		        + Certificate() + "\nkey = " + (fFolder / "key.pem") + "\n"
		                                                : std::string();
		std::string config = fFolder.MakeFile("config",
		    "[server]\nhosts = 127.0.0.1:" + std::to_string(fPort) + "\n" + tls
		        + "[auth]\ntype = htpasswd\nhtpasswd_filename = " + (fFolder / "users")
		        + "\nhtpasswd_encryption = plain\n[storage]\nfilesystem_folder = "
		        + fFolder.MakeFolder("storage")
		        + "\n[rights]\ntype = owner_only\n[logging]\nlevel = warning\n");
		argv = { "radicale", "--config", config };
	} else {
		// The first start lets Xandikos create its default address book; a restart finds it in the
		// storage folder.
		argv = { "xandikos", again ? "--autocreate" : "--defaults", "-d",
			fFolder.MakeFolder("storage"), "-l", "127.0.0.1", "-p", std::to_string(fPort) };
	}
	// Without a home of its own the server would read the user's settings.
	std::vector<std::string> environment
	    = ChildProcess::EnvironmentWith({ "HOME=" + fFolder.MakeFolder("home") });
	if (!fProcess.Start(argv, environment, log)) {
		*problem = std::string("cannot start ") + argv[0];
		return false;
	}
	// The process runs before it listens, so the port is polled; a server that fails on its
	// settings shows up here, with its log as the reason.
	if (!WaitUntil([&] { return Answers(fPort); })) {
		*problem = std::string(argv[0]) + " does not answer: " + Slurp(log);
		return false;
	}
	// The book can only be made once the server answers. On a restart it is already in the
	// storage, where a second MKCOL would not give the 201 that MakeBook asks for.
	return again || fKind == Kind::kXandikos || MakeBook(problem);
}

bool
DavServer::MakeCertificate(std::string* problem)
{
	// The key is left without a passphrase, as nobody is there to type one. The address stands in
	// subjectAltName because clients check an IP address against that entry.
	ChildResult made = ChildProcess::Run(
	    { "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
	        "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
	        "subjectAltName=IP:127.0.0.1", "-keyout", fFolder / "key.pem", "-out", Certificate() },
	    ChildProcess::EnvironmentWith({}));
	if (made.status != 0)
		*problem = "openssl cannot make a certificate: " + made.errors;
	return made.status == 0;
}

bool
DavServer::MakeBook(std::string* problem)
{
	std::string body;
	// Both resource types are needed: collection alone would make a plain folder, not an address
	// book.
	int status = Curl({ "-X", "MKCOL", "-H", "Content-Type: application/xml", "--data",
	                      "<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" "
	                      "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><set><prop><resourcetype>"
	                      "<collection/><C:addressbook/></resourcetype></prop></set></mkcol>",
	                      Book() },
	    &body);
	// Only 201 Created counts; the -1 of a curl that failed ends up here too.
	if (status != 201) {
		*problem = "MKCOL answered " + std::to_string(status) + ": " + body;
		return false;
	}
	return true;
}

int
DavServer::PutCard(const std::string& leaf, const std::string& card) const
{
	return Curl(
	    { "-X", "PUT", "-H", "Content-Type: text/vcard", "--data-binary", card, Book() + leaf });
}

int
DavServer::Curl(const std::vector<std::string>& words, std::string* body) const
{
	// curl writes the status on a line of its own after the body. The body "a\nb" with status 207
	// comes out as "a\nb\n207", so the last newline is the border, however many the body has.
	std::vector<std::string> argv = { "curl", "-s", "-o", "-", "-w", "\n%{http_code}" };
	if (fTransport == Transport::kTls) {
		argv.push_back("--cacert");
		argv.push_back(Certificate());
	}
	// Xandikos has no user, so no credentials are sent to it.
	if (!User().empty()) {
		argv.push_back("-u");
		argv.push_back(User() + ":" + kPassword);
	}
	argv.insert(argv.end(), words.begin(), words.end());
	ChildResult result = ChildProcess::Run(argv, ChildProcess::EnvironmentWith({}));
	size_t newline = result.out.rfind('\n');
	// -1 means that curl itself failed. An HTTP error such as 404 does not make curl fail here and
	// is returned as its status.
	if (result.status != 0 || newline == std::string::npos)
		return -1;
	if (body != nullptr)
		*body = result.out.substr(0, newline);
	return std::atoi(result.out.c_str() + newline + 1);
}

std::vector<std::string>
DavServer::Cards() const
{
	std::string body;
	// Depth 1 asks for the book and its direct members. If curl fails, the body stays empty and so
	// does the list.
	Curl({ "-X", "PROPFIND", "-H", "Depth: 1", Book() }, &body);
	std::vector<std::string> cards;
	// The prefix before href is left open because servers choose their own, as in D:href or
	// ns0:href. The book's own href ends in a slash and does not match.
	std::regex href("<[A-Za-z0-9:]*href>([^<]*\\.vcf)</[A-Za-z0-9:]*href>");
	for (auto match = std::sregex_iterator(body.begin(), body.end(), href);
	     match != std::sregex_iterator(); ++match)
		cards.push_back((*match)[1]);
	return cards;
}
