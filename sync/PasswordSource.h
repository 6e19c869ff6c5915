// Where the sync password comes from: the standard output of the user's
// password command (its first line), or the desktop's Secret Service. The
// command line is split into words as the user wrote it (blanks separate,
// quotes group) and run without a shell. The password is handed to the
// caller only; it is never printed, logged or part of a problem text.
#pragma once

#include <string>
#include <vector>

class PasswordSource {
public:
	// False with the reason when the command cannot be run, fails, gives
	// nothing within the time or when the Secret Service has no password.
	static bool Fetch(const std::string& command, const std::string& url, const std::string& user,
	    std::string* password, std::string* problem);

	static bool RunCommand(const std::string& command, std::string* password, std::string* problem);
	static bool LookUpSecret(const std::string& url, const std::string& user, std::string* password,
	    std::string* problem);
	enum class Stored { kYes, kNoService, kFailed };
	// kNoService when no Secret Service runs on this desktop; the reason
	// then suggests a password command.
	static Stored StoreSecret(const std::string& url, const std::string& user,
	    const std::string& password, std::string* problem);

	// The words of a command line; false for an unclosed quote.
	static bool SplitWords(const std::string& line, std::vector<std::string>* words);

	// Overwrites the whole buffer, the short-string room included, so
	// that no copy of a password stays behind in freed memory.
	static void Wipe(std::string* text);

	static constexpr int kCommandSeconds = 120;
};
