/*
 * Turns contacts into list rows, keeping their order.
 */
#include "contacts/ContactRows.h"

std::shared_ptr<const std::vector<ListRow>>
ContactRows::Table(const std::vector<Contact>& contacts, size_t filled)
{
	auto table = std::make_shared<std::vector<ListRow>>();
	table->reserve(contacts.size());
	for (const Contact& contact : contacts) {
		ListRow row;
		// The table's size is the index of the current contact: with filled 2, contacts 0 and 1
		// get cells and later ones blank rows, so row and contact numbers still agree.
		if (table->size() >= filled) {
			table->push_back(std::move(row));
			continue;
		}
		row.key = contact.path;
		row.cells = { contact.DisplayName(), contact.Field(kFieldEmail), contact.Phone(),
			contact.Field(kFieldGroup) };
		row.icon = contact.miniIcon;
		row.marked = contact.loss != ContactLoss::kNone;
		table->push_back(std::move(row));
	}
	return table;
}
