/*
 * Gets a password either by running a command and reading its output through a pipe, or by asking
 * the Secret Service through libsecret. Fetch picks the way; RunCommand splits the line, starts
 * the child, reads under a deadline, collects the exit status and only then hands out the first
 * line. Lookup and storing share one schema and the same url and user attributes, which is how a
 * stored password is found again. Failures come back as a text for the user.
 */
#include "sync/PasswordSource.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <libsecret/secret.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <support/FileDescriptor.h>
#include <support/SpawnedChild.h>

namespace {

constexpr size_t kMaxPasswordBytes = 4096;

const SecretSchema*
Schema()
{
	// The schema name and the attributes are part of what a lookup matches, so changing any of
	// them makes passwords stored earlier impossible to find. The null name ends the attribute
	// list.
	static const SecretSchema schema = { "org.peoplezem.PeopleZem.CardDAV", SECRET_SCHEMA_NONE,
		{ { "url", SECRET_SCHEMA_ATTRIBUTE_STRING }, { "user", SECRET_SCHEMA_ATTRIBUTE_STRING },
		    { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } } };
	return &schema;
}

// Reads the child's output until it ends, the limit or the deadline.
bool
ReadOutput(int fd, std::string* out)
{
	// One deadline covers the whole read, so a child that trickles out bytes cannot extend it. The
	// steady clock is not moved by changes to the system time.
	auto deadline
	    = std::chrono::steady_clock::now() + std::chrono::seconds(PasswordSource::kCommandSeconds);
	char buffer[512];
	// The limit is tested before each read, so out can reach 4096 + 512 = 4608 bytes at most.
	while (out->size() <= kMaxPasswordBytes) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		    deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0)
			return false;
		struct pollfd wait = { fd, POLLIN, 0 };
		int ready = poll(&wait, 1, int(left.count()));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			return false;
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return true;
		out->append(buffer, size_t(got));
		// A plain memset just before the buffer goes out of use may be dropped by the compiler;
		// explicit_bzero is not.
		explicit_bzero(buffer, sizeof(buffer));
	}
	return true;
}

// Wipes a buffer that held a password however the function leaves.
class WipeOnExit {
public:
	// Keeps only the pointer, so the string must be declared before this object and is then
	// destroyed after it.
	explicit WipeOnExit(std::string* text)
	    : fText(text)
	{ }
	~WipeOnExit() { PasswordSource::Wipe(fText); }
	WipeOnExit(const WipeOnExit&) = delete;
	WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
	std::string* fText;
};

// Whether the error says that nobody offers the Secret Service here: no
// session bus, or a bus on which no keyring answers.
bool
IsNoService(const GError* error)
{
	// A timeout or a cancelled call does not show that the service is absent, so those keep their
	// own error text instead of the advice to use a password command.
	if (error->domain == G_IO_ERROR)
		return error->code != G_IO_ERROR_TIMED_OUT && error->code != G_IO_ERROR_CANCELLED;
	if (error->domain != G_DBUS_ERROR)
		return false;
	return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN
	    || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER || error->code == G_DBUS_ERROR_SPAWN_FAILED
	    || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED
	    || error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND;
}

const char* kNoServiceText = "no Secret Service is running on this desktop; give a password "
                             "command in the sync settings instead, such as: pass show carddav";

} // namespace

bool
PasswordSource::SplitWords(const std::string& line, std::vector<std::string>* words)
{
	words->clear();
	std::string word;
	bool inWord = false;
	char quote = 0;
	// Quotes group but do not end a word: a"b c"d is the one word "ab cd", and "" alone gives an
	// empty word because the quote sets inWord. A backslash is an ordinary character, and inside
	// one kind of quote so is the other kind.
	for (char c : line) {
		if (quote != 0) {
			if (c == quote)
				quote = 0;
			else
				word += c;
			continue;
		}
		if (c == '\'' || c == '"') {
			quote = c;
			inWord = true;
		} else if (c == ' ' || c == '\t') {
			if (inWord)
				words->push_back(word);
			word.clear();
			inWord = false;
		} else {
			word += c;
			inWord = true;
		}
	}
	if (inWord)
		words->push_back(word);
	return quote == 0;
}

bool
PasswordSource::RunCommand(const std::string& command, std::string* password, std::string* problem)
{
	std::vector<std::string> words;
	if (!SplitWords(command, &words) || words.empty()) {
		*problem = "the password command is empty or has an unclosed quote";
		return false;
	}
	pid_t child = 0;
	FileDescriptor readEnd;
	int error = SpawnedChild::Start(words, SpawnedChild::Search::kPath, &child, &readEnd);
	if (error != 0) {
		*problem = "cannot run the password command " + words[0] + ": " + std::strerror(error);
		return false;
	}
	std::string out;
	WipeOnExit wipeOut(&out);
	bool finished = ReadOutput(readEnd.Get(), &out);
	// The kill must come before Wait, which would otherwise last until the child ended by itself.
	// Wait runs in either case so that the child is reaped.
	if (!finished)
		kill(child, SIGKILL);
	int status = SpawnedChild::Wait(child);
	if (!finished) {
		*problem = "the password command gave no answer in time";
		return false;
	}
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		*problem = "the password command " + words[0] + " failed";
		return false;
	}
	// Output of "secret" and then a line "user: me" gives "secret"; without a line break the whole
	// output is taken. An empty first line is a failure even if more lines follow.
	password->assign(out, 0, out.find('\n'));
	if (password->empty()) {
		*problem = "the password command gave an empty password";
		return false;
	}
	return true;
}

bool
PasswordSource::LookUpSecret(
    const std::string& url, const std::string& user, std::string* password, std::string* problem)
{
	GError* error = nullptr;
	gchar* found = secret_password_lookup_sync(
	    Schema(), nullptr, &error, "url", url.c_str(), "user", user.c_str(), nullptr);
	if (error != nullptr) {
		*problem = IsNoService(error)
		    ? std::string(kNoServiceText)
		    : std::string("the Secret Service cannot be asked: ") + error->message;
		g_error_free(error);
		return false;
	}
	if (found == nullptr) {
		*problem = "the Secret Service holds no password for " + user + " at " + url;
		return false;
	}
	*password = found;
	// Memory from libsecret goes back through its own function, which also clears it before
	// freeing.
	secret_password_free(found);
	return true;
}

PasswordSource::Stored
PasswordSource::StoreSecret(const std::string& url, const std::string& user,
    const std::string& password, std::string* problem)
{
	GError* error = nullptr;
	std::string label = "People.zem CardDAV " + user;
	// The label is only for display; url and user identify the entry, so storing again for the
	// same pair replaces the password.
	gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
	    password.c_str(), nullptr, &error, "url", url.c_str(), "user", user.c_str(), nullptr);
	if (error != nullptr) {
		bool noService = IsNoService(error);
		*problem = noService
		    ? std::string(kNoServiceText)
		    : std::string("the Secret Service cannot keep the password: ") + error->message;
		g_error_free(error);
		return noService ? Stored::kNoService : Stored::kFailed;
	}
	if (!stored) {
		*problem = "the Secret Service did not keep the password";
		return Stored::kFailed;
	}
	return Stored::kYes;
}

void
PasswordSource::Wipe(std::string* text)
{
	// assign within the capacity keeps the buffer, so every byte of it
	// is overwritten.
	text->assign(text->capacity(), '\0');
	text->clear();
}

bool
PasswordSource::Fetch(const std::string& command, const std::string& url, const std::string& user,
    std::string* password, std::string* problem)
{
	// A command that is set decides alone: when it fails, the Secret Service is not asked as well.
	if (!command.empty())
		return RunCommand(command, password, problem);
	return LookUpSecret(url, user, password, problem);
}
