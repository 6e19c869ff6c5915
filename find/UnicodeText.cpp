/*
 * Finds the module on disk, loads it and asks its entry function for the one object that Get()
 * hands out.
 */
#include "find/UnicodeText.h"

#include <cstdio>
#include <dlfcn.h>

#include <support/InstalledFile.h>

namespace {

const UnicodeText*
Load()
{
	std::string path = InstalledFile::Find(ZEM_INSTALL_LIBDIR "/people-zem",
	    ZEM_INSTALL_FULL_LIBDIR "/people-zem", UnicodeText::kModuleName);
	if (path.empty()) {
		std::fprintf(stderr,
		    "people-zem: %s is not installed; contacts are sorted and found by their bytes\n",
		    UnicodeText::kModuleName);
		return nullptr;
	}
	// Never closed: what it made lives as long as the program.
	void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	// dlsym must not get a null handle, which can mean a search of the whole program.
	void* entry = module != nullptr ? dlsym(module, UnicodeText::kEntryName) : nullptr;
	if (entry == nullptr) {
		std::fprintf(stderr,
		    "people-zem: cannot load %s: %s; contacts are sorted and found by their bytes\n",
		    path.c_str(), dlerror());
		return nullptr;
	}
	return reinterpret_cast<const UnicodeText* (*)()>(entry)();
}

} // namespace

const UnicodeText*
UnicodeText::Get()
{
	// Initialised once even with several threads; a failed load is kept too and not tried again.
	static const UnicodeText* const sText = Load();
	return sText;
}
