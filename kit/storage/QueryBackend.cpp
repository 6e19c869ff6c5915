#include "QueryBackend.h"

#include "QueryWalk.h"

std::unique_ptr<QueryBackend>
QueryBackend::CreateDefault()
{
	return std::make_unique<QueryWalk>();
}
