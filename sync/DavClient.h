// HTTP for the sync, on libcurl: one connection kept for all requests,
// TLS certificates checked (with an optional CA file), plain http only to
// this machine unless the settings allow it, answers limited in size,
// redirects followed only on the same scheme, host and port, a stalled
// server given up after the timeout, and failures of the network or of
// an overloaded server retried after a growing pause. What the answers
// mean is the caller's; this type only carries them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sync/SyncConfig.h"

typedef void CURL;

struct DavAnswer {
	long status = 0;
	std::string body;
	std::string etag;
	std::string location;
};

class DavClient {
public:
	static constexpr size_t kMaxAnswerBytes = size_t(64) << 20;
	static constexpr int kMaxRedirects = 5;
	static constexpr int kRetries = 2;

	// The password is copied; the caller wipes its own.
	DavClient(const SyncConfig& config, const std::string& password);
	~DavClient();

	DavClient(const DavClient&) = delete;
	DavClient& operator=(const DavClient&) = delete;

	// False with the reason for a URL the sync must not use.
	static bool Allowed(const std::string& url, bool insecure, std::string* problem);
	// An href (a path or a whole URL) made a whole URL against base.
	static std::string Resolve(const std::string& base, const std::string& href);
	// The path of a URL, percent escapes in one form, as hrefs compare.
	static std::string PathOf(const std::string& url);

	// False with the reason when no answer came; any HTTP status is an
	// answer.
	bool Send(const std::string& method, const std::string& url,
	    const std::vector<std::string>& headers, const std::string& body, DavAnswer* answer,
	    std::string* problem);

	void SetFirstPause(std::chrono::milliseconds pause) { fFirstPause = pause; }
	int32_t Requests() const { return fRequests; }
	// Whether the server answered 401 since ClearRefusal.
	bool PasswordRefused() const { return fRefused; }
	void ClearRefusal() { fRefused = false; }

private:
	bool SendOnce(const std::string& method, const std::string& url,
	    const std::vector<std::string>& headers, const std::string& body, DavAnswer* answer,
	    std::string* problem, bool* transient);
	bool SendFollowing(const std::string& method, const std::string& url,
	    const std::vector<std::string>& headers, const std::string& body, DavAnswer* answer,
	    std::string* problem, bool* transient);

	CURL* fCurl;
	SyncConfig fConfig;
	std::string fPassword;
	std::chrono::milliseconds fFirstPause { 250 };
	int32_t fRequests = 0;
	bool fRefused = false;
};
