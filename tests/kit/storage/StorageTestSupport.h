// Helpers for tests that touch real files: a fresh folder per test on a
// filesystem with user extended attributes, raw xattr access that bypasses
// the kit, shell commands, and running a check as an unprivileged user.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "common/ScratchFolder.h"

namespace storage_test {

// /tmp when it keeps user xattrs (ext4 here; tmpfs only on newer kernels),
// else a folder in the build tree, which lies on the source's filesystem.
inline std::string
TestBase()
{
	static const std::string base = [] {
		std::string probe = "/tmp/zem-xattr-probe-" + std::to_string(getpid());
		int fd = open(probe.c_str(), O_CREAT | O_RDWR, 0600);
		bool works = fd >= 0 && fsetxattr(fd, "user.probe", "1", 1, 0) == 0;
		if (fd >= 0)
			close(fd);
		unlink(probe.c_str());
		if (works)
			return std::string("/tmp");
		std::string fallback = std::string(ZEM_BINARY_DIR) + "/test-tmp";
		mkdir(fallback.c_str(), 0755);
		return fallback;
	}();
	return base;
}

// A scratch folder on that filesystem, readable by others, so a check run
// as nobody can enter it.
class TempFolder : public ScratchFolder {
public:
	TempFolder()
	    : ScratchFolder("zem-storage", TestBase())
	{
		chmod(Path().c_str(), 0755);
	}

	// An empty file (made with its folders), readable by everybody.
	std::string MakeFile(const std::string& name, const std::string& contents = "") const
	{
		std::string path = ScratchFolder::MakeFile(name, contents);
		chmod(path.c_str(), 0644);
		return path;
	}
};

// The raw value of an xattr, or nothing when it is missing.
inline std::optional<std::string>
RawXattr(const std::string& path, const std::string& name)
{
	ssize_t size = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
	if (size < 0)
		return std::nullopt;
	std::string value(size_t(size), '\0');
	size = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
	if (size < 0)
		return std::nullopt;
	value.resize(size_t(size));
	return value;
}

inline bool
SetRawXattr(const std::string& path, const std::string& name, const std::string& value)
{
	return lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// Runs a shell command; its standard output, or nothing when it failed.
inline std::optional<std::string>
RunCommand(const std::string& command)
{
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return std::nullopt;
	std::string output;
	char buffer[256];
	size_t read;
	while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, read);
	return pclose(pipe) == 0 ? std::optional<std::string>(output) : std::nullopt;
}

inline bool
HaveCommand(const char* name)
{
	return RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1").has_value();
}

// Runs body in a child process and gives its exit code (-1 when it could
// not run or was killed). The child is killed after timeout seconds, so a
// hanging body fails instead of blocking.
inline int
RunInChild(const std::function<int()>& body, unsigned timeout = 10)
{
	// Output still buffered would otherwise be written twice.
	std::fflush(nullptr);
	pid_t child = fork();
	if (child < 0)
		return -1;
	if (child == 0) {
		alarm(timeout);
		_exit(body());
	}
	int status = 0;
	if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

// Runs check in a child process as the user nobody, as RunInChild does
// (exit code 99: the child could not become nobody).
inline int
RunAsNobody(const std::function<int()>& check)
{
	constexpr uid_t kNobody = 65534;
	return RunInChild([&] {
		if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
			return 99;
		return check();
	});
}

} // namespace storage_test
