/*
 * Substitutes by one plain search, so a "%s" inside value stays as text.
 */
#include "prefs/TextTemplate.h"

std::string
FormatTemplate(const char* text, const char* value)
{
	std::string result = text != nullptr ? text : "";
	size_t at = result.find("%s");
	if (at != std::string::npos)
		result.replace(at, 2, value != nullptr ? value : "");
	return result;
}
