// Answers a query from the program's attribute index when the index covers
// the query's folder and attribute and has an answer ready; otherwise it
// hands the query to the walk, so the answer is never worse than a walk's.
#pragma once

#include <storage/QueryBackend.h>

class AttributeIndex;

class IndexQueryBackend : public QueryBackend {
public:
	// The program's index (AttributeIndex::Default(), the walk while there
	// is none) unless one is given.
	explicit IndexQueryBackend(AttributeIndex* index = nullptr);

	status_t FindFiles(const std::string& root, const std::string& attribute,
	    std::vector<std::string>* paths) override;

private:
	AttributeIndex* fIndex;
};
