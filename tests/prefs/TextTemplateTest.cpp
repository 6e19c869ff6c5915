#include "prefs/TextTemplate.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct TemplateCase {
	const char* text;
	const char* value;
	const char* expected;
};

// Case names stay the same from build to build (the default prints the
// pointers' bytes).
void
PrintTo(const TemplateCase& c, std::ostream* out)
{
	*out << '"' << (c.text ? c.text : "(null)") << "\" with \"" << (c.value ? c.value : "(null)")
	     << '"';
}

class FormatTemplateTest : public testing::TestWithParam<TemplateCase> { };

TEST_P(FormatTemplateTest, ReplacesOnlyTheFirstPercentS)
{
	const TemplateCase& c = GetParam();
	EXPECT_EQ(FormatTemplate(c.text, c.value), c.expected)
	    << "text \"" << (c.text ? c.text : "(null)") << "\" value \""
	    << (c.value ? c.value : "(null)") << "\"";
}

INSTANTIATE_TEST_SUITE_P(Texts, FormatTemplateTest,
    testing::Values(TemplateCase { "Do you want to save changes to the '%s' Person file?", "Anna",
                        "Do you want to save changes to the 'Anna' Person file?" },
        TemplateCase { "%s", "x", "x" }, TemplateCase { "%s%s", "A", "A%s" },
        TemplateCase { "%n saves '%s'", "B", "%n saves 'B'" },
        TemplateCase { "100%% of %d and %s", "C", "100%% of %d and C" },
        TemplateCase { "no template here", "D", "no template here" },
        TemplateCase { "ends with %", "E", "ends with %" },
        // The value is taken as it is, even when it looks like a template.
        TemplateCase { "'%s'", "%s%n%x", "'%s%n%x'" }, TemplateCase { "", "F", "" },
        TemplateCase { nullptr, "G", "" }, TemplateCase { "'%s'", nullptr, "''" }));

} // namespace
