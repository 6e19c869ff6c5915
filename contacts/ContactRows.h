// The contacts window's rows: one per contact, with the cells the columns
// show (name, e-mail, phone, group), the mini icon and the mark of a file
// that lost its fields. It decides nothing about order or filtering.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <interface/ColumnListView.h>

#include "find/Contact.h"

class ContactRows {
public:
	// Rows after the first filled are left empty, for a list whose others
	// are not in order yet and whose rows are made again once they are.
	static std::shared_ptr<const std::vector<ListRow>> Table(
	    const std::vector<Contact>& contacts, size_t filled = SIZE_MAX);
};
