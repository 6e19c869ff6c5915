// One named field of a message: a type and an array of values, each kept
// as the bytes it flattens to. Internal to BMessage.
#pragma once

#include <string>
#include <vector>

#include <app/Message.h>

struct BMessage::Field {
	std::string name;
	type_code type = 0;
	bool fixedSize = true;
	std::vector<std::string> values;
	// For message fields: the nesting depth of each value (0 for a message
	// without nested messages), so that adding can refuse what could not be
	// read back.
	std::vector<int32> depths;

	int32 MaxDepth() const
	{
		int32 depth = -1;
		for (int32 d : depths)
			depth = d > depth ? d : depth;
		return depth;
	}
};
