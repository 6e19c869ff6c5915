#include <storage/IndexQueryBackend.h>
#include <storage/QueryBackend.h>

std::unique_ptr<QueryBackend>
QueryBackend::CreateDefault()
{
	// The index answers at once when it is ready and hands over to a walk
	// until then.
	return std::make_unique<IndexQueryBackend>();
}
