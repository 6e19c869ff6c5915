/*
 * Carries HTTP requests over one reused libcurl handle. Send checks the URL and repeats a request
 * after transient failures, SendFollowing walks redirects within the starting origin, and SendOnce
 * sets up the handle and performs one exchange. Meanwhile libcurl calls Header, Collect and
 * Progress, which fill the DavAnswer or stop the transfer and leave a note in Sink or Watch for
 * SendOnce to turn into a problem text. Calls share the handle, the request count and the refusal
 * flag without a lock, so one object serves one thread at a time.
 */
#include "sync/DavClient.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <thread>

#include "sync/PasswordSource.h"

namespace {

struct UrlFree {
	void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
typedef std::unique_ptr<CURLU, UrlFree> UrlHandle;

struct ListFree {
	void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Sink {
	std::string* body;
	bool tooLarge = false;
};

// Notes when bytes last moved either way, so a server that goes silent
// is given up after the timeout however much came before.
struct Watch {
	std::chrono::steady_clock::duration limit;
	std::chrono::steady_clock::time_point moved = std::chrono::steady_clock::now();
	curl_off_t bytes = 0;
	bool stalled = false;
};

int
Progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
	Watch* watch = static_cast<Watch*>(user);
	auto now = std::chrono::steady_clock::now();
	if (downloaded + uploaded != watch->bytes) {
		watch->bytes = downloaded + uploaded;
		watch->moved = now;
		return 0;
	}
	// With a limit of 30 seconds, a download that keeps moving may run for minutes, while 30
	// seconds without a new byte end it: a result other than 0 makes libcurl abort.
	watch->stalled = now - watch->moved >= watch->limit;
	return watch->stalled ? 1 : 0;
}

std::string
Part(CURLU* url, CURLUPart part, unsigned int flags = 0)
{
	char* text = nullptr;
	if (curl_url_get(url, part, &text, flags) != CURLUE_OK)
		return std::string();
	std::string value = text;
	curl_free(text);
	return value;
}

UrlHandle
Parsed(const std::string& text)
{
	UrlHandle url(curl_url());
	if (url != nullptr && curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
		url.reset();
	return url;
}

// Only a literal address can be trusted to stay on this machine (and
// "localhost", which resolvers keep there); a name such as
// 127.0.0.1.example.org can point anywhere.
bool
IsLoopback(const std::string& host)
{
	struct in_addr address;
	// In host order the first number of the address is the top byte, so every IPv4 address that
	// starts with 127 passes.
	if (inet_pton(AF_INET, host.c_str(), &address) == 1)
		return (ntohl(address.s_addr) >> 24) == 127;
	return host == "localhost" || host == "[::1]" || host == "::1";
}

// Scheme, host and port: what a redirect may not change.
std::string
Origin(const std::string& text)
{
	UrlHandle url = Parsed(text);
	if (url == nullptr)
		return std::string();
	// The default port is filled in, so https without a port and https with port 443 compare
	// equal.
	return Part(url.get(), CURLUPART_SCHEME) + "://" + Part(url.get(), CURLUPART_HOST) + ":"
	    + Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

size_t
Collect(char* data, size_t size, size_t count, void* user)
{
	Sink* sink = static_cast<Sink*>(user);
	// Tested before appending, so the body never grows past the limit. Returning fewer bytes than
	// were given makes libcurl fail the transfer.
	if (sink->body->size() + size * count > DavClient::kMaxAnswerBytes) {
		sink->tooLarge = true;
		return 0;
	}
	sink->body->append(data, size * count);
	return size * count;
}

// The value without the blanks around it and the line end. Quotes stay, so an etag keeps the form
// the server sent.
std::string
HeaderValue(const std::string& line, size_t colon)
{
	std::string value = line.substr(colon + 1);
	size_t start = value.find_first_not_of(" \t");
	size_t end = value.find_last_not_of(" \t\r\n");
	return start == std::string::npos ? std::string() : value.substr(start, end - start + 1);
}

size_t
Header(char* data, size_t size, size_t count, void* user)
{
	DavAnswer* answer = static_cast<DavAnswer*>(user);
	std::string line(data, size * count);
	// Each answer (an interim one, a redirect) starts afresh.
	if (line.compare(0, 5, "HTTP/") == 0) {
		answer->etag.clear();
		answer->location.clear();
	}
	size_t colon = line.find(':');
	// The blank line that ends the headers has no colon. Even a line of no interest must be
	// reported as taken, or libcurl aborts.
	if (colon == std::string::npos)
		return size * count;
	std::string name = line.substr(0, colon);
	if (strcasecmp(name.c_str(), "etag") == 0)
		answer->etag = HeaderValue(line, colon);
	else if (strcasecmp(name.c_str(), "location") == 0)
		answer->location = HeaderValue(line, colon);
	return size * count;
}

// Failures that another try may cure. An unknown host or a bad certificate falls to the default
// and is not retried.
bool
IsTransient(CURLcode code)
{
	switch (code) {
	case CURLE_COULDNT_CONNECT:
	case CURLE_OPERATION_TIMEDOUT:
	case CURLE_SEND_ERROR:
	case CURLE_RECV_ERROR:
	case CURLE_GOT_NOTHING:
	case CURLE_PARTIAL_FILE:
	case CURLE_HTTP2:
	case CURLE_HTTP2_STREAM:
		return true;
	default:
		return false;
	}
}

bool
IsTransient(long status)
{
	return status == 500 || status == 502 || status == 503 || status == 504;
}

struct CurlGlobal {
	CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

DavClient::DavClient(const SyncConfig& config, const std::string& password)
    : fConfig(config)
    , fPassword(password)
{
	// The library's global setup has to come before the first easy handle; the static runs it once
	// for all clients.
	static CurlGlobal global;
	fCurl = curl_easy_init();
}

DavClient::~DavClient()
{
	if (fCurl != nullptr)
		curl_easy_cleanup(fCurl);
	PasswordSource::Wipe(&fPassword);
}

bool
DavClient::Allowed(const std::string& text, bool insecure, std::string* problem)
{
	UrlHandle url = Parsed(text);
	if (url == nullptr) {
		*problem = "\"" + text + "\" is not a URL";
		return false;
	}
	std::string scheme = Part(url.get(), CURLUPART_SCHEME);
	if (scheme == "https")
		return true;
	if (scheme != "http") {
		*problem = "\"" + text + "\" is neither https nor http";
		return false;
	}
	if (insecure || IsLoopback(Part(url.get(), CURLUPART_HOST)))
		return true;
	*problem = "plain http to another machine would show the password to the network; use "
	           "https, or insecure = true in the settings";
	return false;
}

std::string
DavClient::Resolve(const std::string& base, const std::string& href)
{
	UrlHandle url = Parsed(base);
	// Setting a URL on a handle that already holds one resolves it against that one: "/b/c.vcf"
	// keeps the scheme, host and port of base, while a whole URL replaces it.
	if (url == nullptr || curl_url_set(url.get(), CURLUPART_URL, href.c_str(), 0) != CURLUE_OK)
		return std::string();
	return Part(url.get(), CURLUPART_URL);
}

std::string
DavClient::PathOf(const std::string& text)
{
	// The parser wants a whole URL, so a bare path gets a made-up host. Such a path must begin
	// with a slash, or its start would be taken for part of the host.
	UrlHandle url = Parsed(text.find("://") == std::string::npos ? "http://h" + text : text);
	if (url == nullptr)
		return text;
	// Decoded and encoded again, so "%40" and "@" are one path.
	char* decoded = nullptr;
	// Decoding fails when an escape stands for a control character; the path is then returned with
	// its escapes left in.
	if (curl_url_get(url.get(), CURLUPART_PATH, &decoded, CURLU_URLDECODE) != CURLUE_OK)
		return Part(url.get(), CURLUPART_PATH);
	std::string path;
	static const char* kHex = "0123456789ABCDEF";
	for (const char* c = decoded; *c != '\0'; c++) {
		unsigned char byte = static_cast<unsigned char>(*c);
		if (std::isalnum(byte) || std::strchr("/-._~", byte) != nullptr) {
			path += char(byte);
			continue;
		}
		// The byte as two upper-case hex digits: "@" is 0x40 and becomes "%40".
		path += '%';
		path += kHex[byte >> 4];
		path += kHex[byte & 15];
	}
	curl_free(decoded);
	return path;
}

bool
DavClient::SendOnce(const std::string& method, const std::string& url,
    const std::vector<std::string>& headers, const std::string& body, DavAnswer* answer,
    std::string* problem, bool* transient)
{
	*answer = DavAnswer();
	*transient = false;
	if (fCurl == nullptr) {
		*problem = "the HTTP library cannot start";
		return false;
	}
	// Clears the options of the last request but keeps the open connection for reuse, so every
	// option has to be set again below.
	curl_easy_reset(fCurl);
	std::unique_ptr<curl_slist, ListFree> list;
	for (const std::string& header : headers)
		list.reset(curl_slist_append(list.release(), header.c_str()));
	// No wait for "100 Continue" before a body: every request is small
	// and goes to a server that takes it.
	list.reset(curl_slist_append(list.release(), "Expect:"));
	Sink sink { &answer->body };
	char error[CURL_ERROR_SIZE] = {};
	curl_easy_setopt(fCurl, CURLOPT_URL, url.c_str());
	curl_easy_setopt(fCurl, CURLOPT_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(fCurl, CURLOPT_CUSTOMREQUEST, method.c_str());
	curl_easy_setopt(fCurl, CURLOPT_HTTPHEADER, list.get());
	if (method != "GET" && method != "DELETE") {
		// libcurl keeps this pointer without copying, so body must outlive the transfer; the
		// explicit size lets it hold null bytes.
		curl_easy_setopt(fCurl, CURLOPT_POSTFIELDS, body.data());
		curl_easy_setopt(fCurl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
	}
	// Naming the method HEAD is not enough: without this libcurl would wait for a body that never
	// comes.
	curl_easy_setopt(fCurl, CURLOPT_NOBODY, method == "HEAD" ? 1L : 0L);
	curl_easy_setopt(fCurl, CURLOPT_WRITEFUNCTION, Collect);
	curl_easy_setopt(fCurl, CURLOPT_WRITEDATA, &sink);
	curl_easy_setopt(fCurl, CURLOPT_HEADERFUNCTION, Header);
	curl_easy_setopt(fCurl, CURLOPT_HEADERDATA, answer);
	curl_easy_setopt(fCurl, CURLOPT_ERRORBUFFER, error);
	curl_easy_setopt(fCurl, CURLOPT_NOSIGNAL, 1L);
	// Redirects are left to SendFollowing, which compares the origin before the password is sent
	// again.
	curl_easy_setopt(fCurl, CURLOPT_FOLLOWLOCATION, 0L);
	curl_easy_setopt(fCurl, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(fCurl, CURLOPT_SSL_VERIFYHOST, 2L);
	if (!fConfig.caFile.empty())
		curl_easy_setopt(fCurl, CURLOPT_CAINFO, fConfig.caFile.c_str());
	curl_easy_setopt(fCurl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
	curl_easy_setopt(fCurl, CURLOPT_CONNECTTIMEOUT, long(fConfig.timeoutSeconds));
	Watch watch { std::chrono::seconds(fConfig.timeoutSeconds) };
	// libcurl calls Progress only with this option off.
	curl_easy_setopt(fCurl, CURLOPT_NOPROGRESS, 0L);
	curl_easy_setopt(fCurl, CURLOPT_XFERINFOFUNCTION, Progress);
	curl_easy_setopt(fCurl, CURLOPT_XFERINFODATA, &watch);
	curl_easy_setopt(fCurl, CURLOPT_ACCEPT_ENCODING, "");
	curl_easy_setopt(fCurl, CURLOPT_USERAGENT, "People.zem");
	if (!fConfig.user.empty()) {
		curl_easy_setopt(fCurl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
		curl_easy_setopt(fCurl, CURLOPT_USERNAME, fConfig.user.c_str());
		curl_easy_setopt(fCurl, CURLOPT_PASSWORD, fPassword.c_str());
	}
	fRequests++;
	CURLcode code = curl_easy_perform(fCurl);
	// The handle keeps no pointer into this frame for the next request.
	curl_easy_setopt(fCurl, CURLOPT_HTTPHEADER, nullptr);
	curl_easy_setopt(fCurl, CURLOPT_ERRORBUFFER, nullptr);
	// The stops made by Collect and Progress are tested before code, since libcurl reports them
	// only as a write error or an aborted callback. An oversized answer leaves transient false and
	// is not retried; a stall is.
	if (sink.tooLarge) {
		*problem = "the server's answer to " + method + " " + url + " is too large";
		return false;
	}
	if (watch.stalled) {
		*transient = true;
		*problem = "no answer from " + Origin(url) + " to " + method + " for "
		    + std::to_string(fConfig.timeoutSeconds) + " seconds";
		return false;
	}
	if (code != CURLE_OK) {
		*transient = IsTransient(code);
		*problem = "no answer from " + Origin(url) + " to " + method + ": "
		    + (error[0] != '\0' ? error : curl_easy_strerror(code));
		return false;
	}
	curl_easy_getinfo(fCurl, CURLINFO_RESPONSE_CODE, &answer->status);
	// The flag outlasts later answers and falls only with ClearRefusal.
	if (answer->status == 401)
		fRefused = true;
	*transient = IsTransient(answer->status);
	return true;
}

bool
DavClient::SendFollowing(const std::string& method, const std::string& url,
    const std::vector<std::string>& headers, const std::string& body, DavAnswer* answer,
    std::string* problem, bool* transient)
{
	std::string target = url;
	for (int redirect = 0;; redirect++) {
		if (!SendOnce(method, target, headers, body, answer, problem, transient))
			return false;
		long status = answer->status;
		bool moved = status == 301 || status == 302 || status == 307 || status == 308;
		// A redirect without a location goes to the caller as an ordinary answer, and so do 303
		// and 304.
		if (!moved || answer->location.empty())
			return true;
		std::string next = Resolve(target, answer->location);
		// redirect is 0 at the first answer, so five redirects are followed and a sixth fails.
		// transient is false after a redirect status, so Send does not retry this.
		if (redirect >= kMaxRedirects || next.empty() || Origin(next) != Origin(url)) {
			*problem = "the server sends " + method + " " + url
			    + " elsewhere than the same scheme, host and port allow";
			return false;
		}
		target = next;
	}
}

bool
DavClient::Send(const std::string& method, const std::string& url,
    const std::vector<std::string>& headers, const std::string& body, DavAnswer* answer,
    std::string* problem)
{
	// One check is enough for the whole chain, because a redirect cannot change scheme or host.
	if (!Allowed(url, fConfig.insecure, problem))
		return false;
	std::chrono::milliseconds pause = fFirstPause;
	// With kRetries at 2 there are at most three tries, and with the default first pause the waits
	// are 250 and 1000 milliseconds. If the last try still ends in a 503, Send returns true with
	// that status.
	for (int attempt = 0;; attempt++) {
		bool transient = false;
		bool answered = SendFollowing(method, url, headers, body, answer, problem, &transient);
		if (!transient || attempt >= kRetries)
			return answered;
		std::this_thread::sleep_for(pause);
		pause *= 4;
	}
}
