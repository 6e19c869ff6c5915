/*
 * Runs an attribute search once and hands out the answer path by path. SetVolume and SetPredicate
 * prepare it, Fetch has the backend collect the paths, and both Get functions advance the same
 * cursor, so a file given by one is not repeated by the other. A successful Fetch locks the
 * settings until Clear, which keeps the backend.
 */
#include <storage/Entry.h>
#include <storage/EntryRef.h>
#include <storage/Query.h>

namespace {

std::string
Trim(const std::string& text)
{
	std::string::size_type first = text.find_first_not_of(" \t");
	if (first == std::string::npos)
		return std::string();
	return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

BQuery::BQuery()
    : fBackend(QueryBackend::CreateDefault())
{ }

BQuery::~BQuery() = default;

// "( META:group == * )" loses its parentheses and outer blanks, then splits at the first '=' into
// "META:group" and "= *"; without the second '=' the value trims to "*" and the name is returned.
std::string
BQuery::AttributeOf(const char* predicate)
{
	if (predicate == nullptr)
		return std::string();
	std::string text = Trim(predicate);
	while (text.size() >= 2 && text.front() == '(' && text.back() == ')')
		text = Trim(text.substr(1, text.size() - 2));
	std::string::size_type sign = text.find('=');
	if (sign == std::string::npos)
		return std::string();
	std::string name = Trim(text.substr(0, sign));
	std::string value = text.substr(sign + 1);
	if (!value.empty() && value[0] == '=')
		value.erase(0, 1);
	// "a!=*" splits into "a!" and "*", so the name check refuses it; "a=* && b=*" already fails on
	// the value.
	if (Trim(value) != "*" || name.find_first_of(" \t()=!<>~&|") != std::string::npos)
		return std::string();
	return name;
}

status_t
BQuery::SetVolume(const BVolume* volume)
{
	if (volume == nullptr || volume->InitCheck() != B_OK)
		return B_BAD_VALUE;
	if (fFetched)
		return B_NOT_ALLOWED;
	fVolume = *volume;
	return B_OK;
}

status_t
BQuery::SetPredicate(const char* predicate)
{
	if (fFetched)
		return B_NOT_ALLOWED;
	std::string attribute = AttributeOf(predicate);
	if (attribute.empty())
		return B_BAD_VALUE;
	// Stored only once parsed, so a refused predicate leaves the earlier one in force.
	fPredicate = predicate;
	fAttribute = attribute;
	return B_OK;
}

status_t
BQuery::Fetch()
{
	if (fFetched)
		return B_NOT_ALLOWED;
	if (fVolume.InitCheck() != B_OK || fAttribute.empty() || fBackend == nullptr)
		return B_NO_INIT;
	fPaths.clear();
	fNext = 0;
	status_t status = fBackend->FindFiles(fVolume.SearchRoot(), fAttribute, &fPaths);
	// fFetched stays false here, so Fetch can be tried again without Clear.
	if (status != B_OK) {
		fPaths.clear();
		return status;
	}
	fFetched = true;
	return B_OK;
}

status_t
BQuery::NextPath(std::string* path)
{
	if (!fFetched)
		return B_NO_INIT;
	if (fNext >= fPaths.size())
		return B_ENTRY_NOT_FOUND;
	*path = fPaths[fNext++];
	return B_OK;
}

status_t
BQuery::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	std::string path;
	status_t status;
	// A file whose folder went away since the fetch is passed over.
	while ((status = NextPath(&path)) == B_OK) {
		if (entry->SetTo(path.c_str(), traverse) == B_OK)
			return B_OK;
	}
	return status;
}

status_t
BQuery::GetNextRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::string path;
	status_t status;
	while ((status = NextPath(&path)) == B_OK) {
		// Paths that no longer yield a ref are skipped; the loop ends with NextPath's own code.
		if (get_ref_for_path(path.c_str(), ref) == B_OK)
			return B_OK;
	}
	return status;
}

status_t
BQuery::Clear()
{
	fVolume.Unset();
	fPredicate.clear();
	fAttribute.clear();
	fPaths.clear();
	fNext = 0;
	fFetched = false;
	return B_OK;
}

void
BQuery::SetBackend(std::unique_ptr<QueryBackend> backend)
{
	// With a null backend Fetch returns B_NO_INIT.
	fBackend = std::move(backend);
}
