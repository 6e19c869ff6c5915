// How a query finds its files. The walk answers by reading every folder; an
// index may answer the same question faster and replace it in CreateDefault.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <support/SupportDefs.h>

class QueryBackend {
public:
	virtual ~QueryBackend() = default;

	// The paths of the regular files at or below the folder root, on root's
	// filesystem, that carry the attribute (a kit name like "META:group"),
	// in any order. Symbolic links are not followed; unreadable folders
	// are passed over. B_NOT_A_DIRECTORY when root is no folder.
	virtual status_t FindFiles(
	    const std::string& root, const std::string& attribute, std::vector<std::string>* paths)
	    = 0;

	// What a new query uses.
	static std::unique_ptr<QueryBackend> CreateDefault();
};
