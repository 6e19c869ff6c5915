/*
 * Makes a folder under the scratch root for each variable in one table and points the variable at
 * it; Environment() walks the same table, so both name the same paths.
 */
#include "ScratchHome.h"

#include <filesystem>
#include <utility>

namespace {

// Each variable with the folder below the root it names.
const std::pair<const char*, const char*> kFolders[]
    = { { "HOME", "home" }, { "XDG_CONFIG_HOME", "config" }, { "XDG_CACHE_HOME", "cache" },
	      { "XDG_STATE_HOME", "state" }, { "XDG_RUNTIME_DIR", "run" } };

} // namespace

ScratchHome::ScratchHome(const std::string& prefix)
    : fRoot(prefix)
{
	for (const auto& [variable, folder] : kFolders) {
		std::string path = fRoot.MakeFolder(folder);
		std::error_code error;
		std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
		// fVariables is declared after fRoot and so destroyed first: the old values return before
		// the folders are deleted.
		fVariables.push_back(std::make_unique<ScopedVariable>(variable, path.c_str()));
	}
}

std::vector<std::string>
ScratchHome::Environment() const
{
	std::vector<std::string> environment;
	for (const auto& [variable, folder] : kFolders)
		environment.push_back(std::string(variable) + "=" + (fRoot / folder));
	return environment;
}
