// An HTTP proxy of the tests' own between the sync and its server, on a
// free port of 127.0.0.1: each request is passed on, answered with a
// status of the rule's choice, left without answer (a stall until the
// client gives up or the proxy goes) or cut off. One request per
// connection, so every request meets the rule.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FaultyProxy {
public:
	// kLoseAnswer: passed on, but the answer never reaches the client.
	enum class Fault { kPass, kAnswer, kStall, kDrop, kLoseAnswer };
	struct Action {
		Fault fault = Fault::kPass;
		int status = 0;
		std::string body;
	};
	// index counts the requests from 0.
	typedef std::function<Action(const std::string& method, const std::string& path, int index)>
	    Rule;

	FaultyProxy(int upstreamPort, Rule rule);
	~FaultyProxy();

	FaultyProxy(const FaultyProxy&) = delete;
	FaultyProxy& operator=(const FaultyProxy&) = delete;

	bool Start();
	void SetRule(Rule rule);
	std::string Root() const { return "http://127.0.0.1:" + std::to_string(fPort) + "/"; }
	int Requests() const { return fRequests; }

private:
	void Accept();
	void Serve(int client);
	void Pass(int client, const std::string& head, const std::string& body, bool answer);
	Action Decide(const std::string& method, const std::string& path);

	int fUpstreamPort;
	std::mutex fLock;
	Rule fRule;
	int fListen = -1;
	int fPort = 0;
	std::atomic<bool> fStopping { false };
	std::atomic<int> fRequests { 0 };
	std::thread fAcceptor;
	std::vector<std::thread> fWorkers;
	std::vector<int> fClients;
};
