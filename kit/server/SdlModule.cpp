/*
 * Finds the SDL module on disk, opens it once for the whole process and makes display back ends
 * through its entry function.
 */
#include <cstdlib>
#include <dlfcn.h>

#include <server/DisplayServer.h>
#include <server/SdlModule.h>
#include <support/InstalledFile.h>

namespace {

using Entry = DisplayBackend* (*)();

// Loaded once and never closed: the back ends it makes run its code.
Entry
Load(std::string* error)
{
	static std::string sError;
	// The initializer runs on the first call only, so a failure sticks too: later calls get null
	// and the same text, with no second try.
	static const Entry sEntry = [] {
		std::string path = InstalledFile::Find(ZEM_INSTALL_LIBDIR "/people-zem",
		    ZEM_INSTALL_FULL_LIBDIR "/people-zem", SdlModule::kModuleName);
		if (path.empty()) {
			sError = std::string(SdlModule::kModuleName) + " is not installed";
			return Entry(nullptr);
		}
		void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		// Skipped when dlopen fails, so dlerror below still reports that failure.
		void* entry = module != nullptr ? dlsym(module, SdlModule::kEntryName) : nullptr;
		if (entry == nullptr) {
			sError = "cannot load " + path + ": " + dlerror();
			return Entry(nullptr);
		}
		return reinterpret_cast<Entry>(entry);
	}();
	*error = sError;
	return sEntry;
}

} // namespace

void
SdlModule::PrepareEnvironment()
{
	// The 1 overwrites a value the user has set.
	setenv("SDL_VIDEO_X11_WMCLASS", kDisplayAppName, 1);
	setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDisplayAppName, 1);
}

std::unique_ptr<DisplayBackend>
SdlModule::Create(std::string* error)
{
	// Written on success too, as empty text, so error must not be null.
	Entry entry = Load(error);
	if (entry == nullptr)
		return nullptr;
	return std::unique_ptr<DisplayBackend>(entry());
}
