// Answers a query by walking the folders below its root, one at a time, in
// the calling thread. It stays on the root's filesystem, never follows a
// symbolic link, enters each folder once and passes over folders it cannot
// read. A file carries the attribute as an extended attribute or in its
// sidecar (AttributeStore); sidecars themselves are never answers.
#pragma once

#include <storage/QueryBackend.h>

class QueryWalk : public QueryBackend {
public:
	status_t FindFiles(const std::string& root, const std::string& attribute,
	    std::vector<std::string>* paths) override;
};
