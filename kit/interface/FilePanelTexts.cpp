/*
 * Copies the template once, left to right, so a "%s" inside an inserted value stays as it is and
 * missing values leave theirs.
 */
#include <interface/FilePanelTexts.h>

std::string
FilePanelTexts::Fill(const std::string& text, std::initializer_list<std::string> values)
{
	std::string filled;
	const std::string* value = values.begin();
	for (size_t at = 0; at < text.size(); at++) {
		if (text[at] == '%' && at + 1 < text.size() && text[at + 1] == 's'
		    && value != values.end()) {
			filled += *value++;
			at++;
			continue;
		}
		filled.push_back(text[at]);
	}
	return filled;
}
