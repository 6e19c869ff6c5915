/*
 * Stands between a client and an upstream port and spoils requests as a rule decides. One thread
 * accepts connections and gives each a worker, which reads a single request, asks the rule and
 * passes it on, answers it, stalls or hangs up. The lock guards the rule and the list of open
 * clients; the stop flag and the request count are atomic. The destructor wakes blocked threads by
 * shutting their sockets down and joins the acceptor before the workers, as the acceptor is what
 * adds workers.
 */
#include "sync/FaultyProxy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool
SendAll(int fd, const std::string& bytes)
{
	size_t done = 0;
	while (done < bytes.size()) {
		// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer that
		// hung up into an error return; otherwise SIGPIPE would end the test process.
		ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
		if (sent <= 0)
			return false;
		done += size_t(sent);
	}
	return true;
}

// The request head (to the blank line) and its body, by Content-Length.
bool
ReadRequest(int fd, std::string* head, std::string* body)
{
	std::string bytes;
	char buffer[8192];
	size_t end = std::string::npos;
	// One recv may bring half a head or a head with the start of the body, so bytes are gathered
	// until the blank line and split there.
	while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
		ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
		if (got <= 0)
			return false;
		bytes.append(buffer, size_t(got));
	}
	*head = bytes.substr(0, end + 2);
	*body = bytes.substr(end + 4);
	// Without a Content-Length the length stays 0, and the body is whatever came along with the
	// head.
	size_t length = 0;
	std::istringstream lines(*head);
	std::string line;
	// Header names compare without case. getline leaves the "\r" at the end, where stoul stops: "
	// 12\r" reads as 12.
	while (std::getline(lines, line)) {
		if (strncasecmp(line.c_str(), "content-length:", 15) == 0)
			length = std::stoul(line.substr(15));
	}
	while (body->size() < length) {
		ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
		if (got <= 0)
			return false;
		body->append(buffer, size_t(got));
	}
	return true;
}

// The head without its Connection lines, with "Connection: close".
std::string
Closing(const std::string& head)
{
	std::istringstream lines(head);
	std::string line;
	std::string out;
	while (std::getline(lines, line)) {
		if (line == "\r" || line.empty())
			continue;
		// Each line still ends in "\r", so adding "\n" restores its CRLF. The request or status
		// line passes through like a header.
		if (strncasecmp(line.c_str(), "connection:", 11) != 0)
			out += line + "\n";
	}
	return out + "Connection: close\r\n\r\n";
}

int
Connect(int port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	address.sin_port = htons(uint16_t(port));
	if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

} // namespace

FaultyProxy::FaultyProxy(int upstreamPort, Rule rule)
    : fUpstreamPort(upstreamPort)
    , fRule(std::move(rule))
{ }

FaultyProxy::~FaultyProxy()
{
	fStopping = true;
	// Shutting the listening socket down wakes the acceptor from accept4. The descriptor is closed
	// only at the end, so its number cannot be reused while the acceptor may still use it.
	if (fListen >= 0)
		shutdown(fListen, SHUT_RDWR);
	if (fAcceptor.joinable())
		fAcceptor.join();
	{
		// The lock must be free again before the workers are joined, since each takes it to remove
		// its client.
		std::lock_guard<std::mutex> lock(fLock);
		for (int client : fClients)
			shutdown(client, SHUT_RDWR);
	}
	for (std::thread& worker : fWorkers)
		worker.join();
	if (fListen >= 0)
		close(fListen);
}

bool
FaultyProxy::Start()
{
	fListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (bind(fListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
	    || listen(fListen, 16) != 0
	    || getsockname(fListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
		return false;
	fPort = ntohs(address.sin_port);
	fAcceptor = std::thread([this] { Accept(); });
	return true;
}

void
FaultyProxy::SetRule(Rule rule)
{
	// Waits for a rule that is just running, so once this returns the old rule is no longer in
	// use. A rule must not call this itself: Decide holds the same lock while the rule runs.
	std::lock_guard<std::mutex> lock(fLock);
	fRule = std::move(rule);
}

void
FaultyProxy::Accept()
{
	while (!fStopping) {
		int client = accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
		if (client < 0)
			return;
		std::lock_guard<std::mutex> lock(fLock);
		fClients.push_back(client);
		fWorkers.emplace_back([this, client] { Serve(client); });
	}
}

FaultyProxy::Action
FaultyProxy::Decide(const std::string& method, const std::string& path)
{
	int index = fRequests++;
	// Rules run one at a time under the lock, so they may change what they captured without a lock
	// of their own. An empty rule gives the default action, which passes the request on.
	std::lock_guard<std::mutex> lock(fLock);
	return fRule ? fRule(method, path, index) : Action();
}

void
FaultyProxy::Pass(int client, const std::string& head, const std::string& body, bool reply)
{
	int upstream = Connect(fUpstreamPort);
	if (upstream < 0)
		return;
	std::string answer;
	// With "Connection: close" the upstream ends the connection after its answer, so reading to
	// the end gets the whole answer without looking at its length or chunks.
	if (SendAll(upstream, Closing(head) + body)) {
		char buffer[8192];
		ssize_t got;
		while ((got = recv(upstream, buffer, sizeof(buffer), 0)) > 0)
			answer.append(buffer, size_t(got));
	}
	close(upstream);
	size_t end = answer.find("\r\n\r\n");
	// For a lost answer the server has still carried out the request; only the reply is withheld.
	// Without a complete answer head nothing is sent either, and the client just sees the
	// connection close.
	if (reply && end != std::string::npos)
		SendAll(client, Closing(answer.substr(0, end + 2)) + answer.substr(end + 4));
}

void
FaultyProxy::Serve(int client)
{
	std::string head, body;
	if (ReadRequest(client, &head, &body)) {
		std::istringstream words(head);
		std::string method, path;
		words >> method >> path;
		Action action = Decide(method, path);
		// kDrop has no branch: it falls through to the shutdown below, like a request that could
		// not be read.
		if (action.fault == Fault::kPass || action.fault == Fault::kLoseAnswer)
			Pass(client, head, body, action.fault == Fault::kPass);
		else if (action.fault == Fault::kAnswer)
			SendAll(client,
			    "HTTP/1.1 " + std::to_string(action.status)
			        + " Injected\r\nContent-Type: application/xml\r\nContent-Length: "
			        + std::to_string(action.body.size()) + "\r\nConnection: close\r\n\r\n"
			        + action.body);
		else if (action.fault == Fault::kStall) {
			// Until the client hangs up or the proxy goes.
			struct pollfd wait = { client, POLLIN, 0 };
			// The poll has no timeout. It returns when the client closes its end or when the
			// destructor shuts the socket down.
			while (!fStopping && poll(&wait, 1, -1) == 0) { }
		}
	}
	shutdown(client, SHUT_RDWR);
	// Closing and removing happen under one lock, so the destructor never shuts down a number that
	// was closed here and given to another socket.
	std::lock_guard<std::mutex> lock(fLock);
	close(client);
	fClients.erase(std::find(fClients.begin(), fClients.end(), client));
}
