/*
 * Builds the merged contact in one pass over the person fields, with the kept properties as a last
 * extra round. Each round asks MergeValue for one value and notes the field if it reports a
 * conflict. The bases count only when both are present.
 */
#include "sync/ContactMerge.h"

namespace {

// One value of both sides; the local one where they cannot agree.
const std::string&
MergeValue(const std::string* localBase, const std::string& local, const std::string* remoteBase,
    const std::string& remote, bool* conflict)
{
	*conflict = false;
	if (local == remote)
		return local;
	if (localBase == nullptr || remoteBase == nullptr) {
		if (local.empty())
			return remote;
		*conflict = !remote.empty();
		return local;
	}
	// Each side is measured against its own base. With both bases "A", local empty and remote "A",
	// the local deletion stands; without bases the same pair would give "A".
	bool localChanged = local != *localBase;
	bool remoteChanged = remote != *remoteBase;
	if (!remoteChanged)
		return local;
	if (!localChanged)
		return remote;
	*conflict = true;
	return local;
}

} // namespace

MergeResult
ContactMerge::Merge(const ContactRecord* localBase, const ContactRecord& local,
    const ContactRecord* remoteBase, const ContactRecord& remote)
{
	MergeResult result;
	result.merged.uid = local.uid.empty() ? remote.uid : local.uid;
	bool haveBase = localBase != nullptr && remoteBase != nullptr;
	for (int32 field = 0; field <= kPersonFieldCount; field++) {
		bool kept = field == kPersonFieldCount;
		// The return type must stay a reference: the addresses taken below point into the records
		// themselves.
		auto value = [&](const ContactRecord& record) -> const std::string& {
			return kept ? record.kept : record.fields[size_t(field)];
		};
		bool conflict = false;
		std::string merged = MergeValue(haveBase ? &value(*localBase) : nullptr, value(local),
		    haveBase ? &value(*remoteBase) : nullptr, value(remote), &conflict);
		if (kept)
			result.merged.kept = merged;
		else
			result.merged.fields[size_t(field)] = merged;
		if (conflict)
			result.conflicts.push_back(field);
	}
	return result;
}
