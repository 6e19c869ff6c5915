// A CardDAV server for one test: Radicale or Xandikos from Debian, started
// on 127.0.0.1 at a free port with its storage in a scratch folder and one
// empty address book, stopped (with its process group) when the object
// goes. Radicale asks for the user "alice" and the password "secret";
// Xandikos asks for none.
#pragma once

#include <string>

#include "common/ScratchFolder.h"
#include "sync/ChildProcess.h"

class DavServer {
public:
	enum class Kind { kRadicale, kXandikos };
	// kTls: https with a certificate of its own for 127.0.0.1, made for the
	// test (Radicale only).
	enum class Transport { kPlain, kTls };

	explicit DavServer(Kind kind, Transport transport = Transport::kPlain);
	~DavServer();

	static const char* Program(Kind kind);
	static bool Installed(Kind kind) { return ChildProcess::Installed(Program(kind)); }

	// False with the server's log in problem when it does not answer.
	// After Stop it starts again on the same port and storage.
	bool Start(std::string* problem);
	void Stop() { fProcess.Stop(); }

	Kind WhichKind() const { return fKind; }
	int Port() const { return fPort; }
	// The server root and the address book.
	std::string Root() const;
	std::string Book() const;
	std::string User() const { return fKind == Kind::kRadicale ? "alice" : ""; }
	static constexpr const char* kPassword = "secret";
	// The certificate a client must trust for kTls.
	std::string Certificate() const { return fFolder / "cert.pem"; }

	// curl with the server's credentials and the words; the HTTP status
	// and the body.
	int Curl(const std::vector<std::string>& words, std::string* body = nullptr) const;
	// PUTs a card as another client would, as the leaf of the book; the status.
	int PutCard(const std::string& leaf, const std::string& card) const;
	// The .vcf members of the book, by href.
	std::vector<std::string> Cards() const;

	static int FreePort();
	// Whether something accepts connections at the port of 127.0.0.1.
	static bool Answers(int port);

private:
	bool MakeBook(std::string* problem);
	bool MakeCertificate(std::string* problem);

	Kind fKind;
	Transport fTransport;
	ScratchFolder fFolder;
	ChildProcess fProcess;
	int fPort = 0;
};
