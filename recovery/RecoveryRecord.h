// What is kept of one changed person so that it outlives the program: the
// fourteen field texts, the three colours of its icon and the path of its
// file (empty for a person that has none yet). A plain value; reading and
// writing it is RecoveryFormat's job, keeping it RecoveryStore's.
#pragma once

#include <array>
#include <string>

#include "base/PersonFields.h"

struct RecoveryColour {
	uint8 red = 0;
	uint8 green = 0;
	uint8 blue = 0;

	bool operator==(const RecoveryColour&) const = default;
};

struct RecoveryRecord {
	// The skin colour, the shaded colour and its second shade.
	static constexpr int32 kColourCount = 3;

	std::array<std::string, kPersonFieldCount> fields;
	std::array<RecoveryColour, kColourCount> colours;
	std::string path;

	bool operator==(const RecoveryRecord&) const = default;
};
