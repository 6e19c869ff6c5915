#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include <support/ProcessStamp.h>
#include <support/TextFile.h>

namespace {

std::string
FirstLine(const std::string& path)
{
	return TextFile::FirstLine(path.c_str());
}

std::string
BootId()
{
	// Never destroyed: the index thread may still save its cache while
	// static objects are torn down at exit.
	static const std::string* boot = new std::string(FirstLine("/proc/sys/kernel/random/boot_id"));
	return *boot;
}

std::string
Namespace()
{
	char link[PATH_MAX];
	ssize_t size = readlink("/proc/self/ns/pid", link, sizeof(link) - 1);
	return size > 0 ? std::string(link, size_t(size)) : std::string();
}

// The process's start in clock ticks since boot (field 22 of its stat
// line, counted after the name, which may hold spaces and parentheses).
std::string
StartTime(pid_t pid)
{
	std::string line = FirstLine("/proc/" + std::to_string(pid) + "/stat");
	size_t name = line.rfind(')');
	if (name == std::string::npos)
		return std::string();
	// The fields after the name are numbered from 3.
	std::vector<std::string> fields = TextFile::Words(line.substr(name + 1));
	return fields.size() >= 20 ? fields[19] : std::string();
}

// A process that has exited and waits only for its parent to reap it.
bool
IsZombie(pid_t pid)
{
	std::string line = FirstLine("/proc/" + std::to_string(pid) + "/stat");
	size_t name = line.rfind(')');
	return name != std::string::npos && name + 2 < line.size()
	    && (line[name + 2] == 'Z' || line[name + 2] == 'X');
}

std::string
Compose(const std::string& boot, const std::string& space, pid_t pid, const std::string& start)
{
	if (boot.empty() || space.empty() || start.empty())
		return std::string();
	return boot + " " + space + " " + std::to_string(pid) + " " + start;
}

struct Parts {
	std::string boot;
	std::string space;
	pid_t pid = 0;
	std::string start;
};

bool
Parse(const std::string& stamp, Parts* parts)
{
	std::vector<std::string> fields = TextFile::Words(stamp);
	if (fields.size() != 4)
		return false;
	parts->boot = fields[0];
	parts->space = fields[1];
	parts->start = fields[3];
	errno = 0;
	char* end = nullptr;
	long pid = strtol(fields[2].c_str(), &end, 10);
	if (errno != 0 || end == fields[2].c_str() || *end != '\0' || pid <= 0 || pid > INT_MAX)
		return false;
	parts->pid = pid_t(pid);
	return Compose(parts->boot, parts->space, parts->pid, parts->start) == stamp;
}

} // namespace

namespace ProcessStamp {

std::string
Current()
{
	return Of(getpid());
}

std::string
Of(pid_t pid)
{
	return Compose(BootId(), Namespace(), pid, StartTime(pid));
}

bool
HasEnded(const std::string& stamp)
{
	Parts parts;
	if (!Parse(stamp, &parts) || BootId().empty())
		return false;
	if (parts.boot != BootId())
		return true;
	if (parts.space != Namespace())
		return false;
	std::string start = StartTime(parts.pid);
	if (!start.empty())
		return start != parts.start || IsZombie(parts.pid);
	// No stat line: ended, unless /proc itself failed us.
	return access(("/proc/" + std::to_string(parts.pid)).c_str(), F_OK) != 0 && errno == ENOENT
	    && access("/proc/self/stat", F_OK) == 0;
}

bool
IsRunning(const std::string& stamp)
{
	Parts parts;
	if (!Parse(stamp, &parts) || BootId().empty() || parts.boot != BootId()
	    || parts.space != Namespace())
		return false;
	return StartTime(parts.pid) == parts.start && !IsZombie(parts.pid);
}

} // namespace ProcessStamp
