// Message codes: the values stored and sent, and the field codes' range.
// Distinctness is checked where the codes are declared, at compile time.
#include "base/MessageCodes.h"

#include <gtest/gtest.h>

namespace {

// Pins each listed message code to the four characters packed into it, so that a changed value
// shows up as a readable difference, and checks which codes FieldIndexOfMessage takes for field
// codes.
TEST(MessageCodesTest, ValuesAreTheFourCharacters)
{
	const struct {
		uint32 code;
		const char* characters;
	} cases[] = {
		{ kMsgNewPerson, "mNEW" },
		{ kMsgSave, "mNEX" },
		{ kMsgSaveAs, "mNEY" },
		{ kMsgRevert, "mNEZ" },
		{ kMsgUndo, "mNE[" },
		{ kMsgSelectAll, "mNE\\" },
		{ kMsgGroupChosen, "mNE]" },
		{ kMsgFieldChanged, "mNE^" },
		{ kMsgFieldBase, "mNE_" },
		{ kMsgFieldLast, "mNEl" },
		{ kMsgLanguageChosen, "mNEm" },
		{ kMsgShowPreferences, "mNEn" },
		{ kMsgNamesFromLanguage, "mNEo" },
		{ kMsgNamesFromMime, "mNEp" },
		{ kMsgTranslate, "mNEq" },
		{ kMsgPrefOK, "mNEr" },
		{ kMsgPrefCancel, "mNEs" },
		{ kMsgColourMe, "mNEt" },
		{ kMsgUpdatePreviousIcons, "mNEw" },
		{ kMsgPaletteChanged, "mNEx" },
		{ kMsgShadingToggled, "mNEy" },
		{ kMsgColourOK, "mNEz" },
		{ kMsgColourCancel, "mNE{" },
		{ kMsgColourApplied, "mNE|" },
		{ kMsgColourClosed, "mNE}" },
		{ kMsgCreateLanguageFolder, "mNE~" },
	};
	for (const auto& row : cases) {
		// The shifts take the bytes from the highest down, so the text reads in written order:
		// 0x6D4E4557 gives 'm', 'N', 'E', 'W'. The closing zero makes it a C string for the
		// comparison.
		char text[5] = { char(row.code >> 24), char(row.code >> 16), char(row.code >> 8),
			char(row.code), '\0' };
		EXPECT_STREQ(text, row.characters);
	}
}

TEST(MessageCodesTest, FieldCodesMapToTheirIndex)
{
	// The range is tested at both edges: '^' lies just below the base '_', and 'm' just above the
	// last field code 'l', which is the base plus 13. Codes outside give -1.
	EXPECT_EQ(FieldIndexOfMessage(kMsgFieldChanged), -1);
	EXPECT_EQ(FieldIndexOfMessage(kMsgFieldBase), 0);
	EXPECT_EQ(FieldIndexOfMessage(kMsgFieldBase + 13), 13);
	EXPECT_EQ(FieldIndexOfMessage(kMsgLanguageChosen), -1);
	EXPECT_EQ(FieldIndexOfMessage(B_QUIT_REQUESTED), -1);
}

} // namespace
