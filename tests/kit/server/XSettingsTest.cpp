// The desktop's settings list as another program writes it: both byte
// orders, every type, and lists damaged in the ways a reader must survive.
#include <gtest/gtest.h>
#include <string>

#include <server/XSettings.h>

namespace {

// Builds a settings list the way a settings manager writes one.
class ListWriter {
public:
	// Least significant byte first unless told otherwise. Integer, String and Colour return the
	// writer itself, so a whole list can be chained on a temporary and closed with Bytes.
	explicit ListWriter(bool bigEndian = false)
	    : fBigEndian(bigEndian)
	{ }

	ListWriter& Integer(const std::string& name, int32 value)
	{
		_Head(0, name);
		// The cast keeps the bit pattern of a negative value: -1200 goes out as 0xfffffb50.
		_Card(uint32(value), 4);
		fCount++;
		return *this;
	}

	ListWriter& String(const std::string& name, const std::string& value)
	{
		_Head(1, name);
		// The length counts the text alone; the zeros _Padded adds after it are not included.
		_Card(uint32(value.size()), 4);
		_Padded(value);
		fCount++;
		return *this;
	}

	ListWriter& Colour(const std::string& name)
	{
		_Head(2, name);
		// Four 2-byte channels make 8 bytes, already a multiple of four, so no padding follows.
		for (int i = 0; i < 4; i++)
			_Card(0xffff, 2);
		fCount++;
		return *this;
	}

	// Puts the 12-byte header before the settings gathered so far. A negative claimedCount writes
	// the true count; any other value is written as given, so Bytes(2) after one setting promises
	// one that isn't there.
	std::string Bytes(int32 claimedCount = -1) const
	{
		std::string list;
		list.push_back(fBigEndian ? 1 : 0);
		list.append(3, '\0');
		// A second writer lends its _Card, so the header's serial and count get the same byte
		// order as the body while this writer stays unchanged.
		ListWriter counts(fBigEndian);
		counts._Card(7, 4);
		counts._Card(uint32(claimedCount >= 0 ? claimedCount : fCount), 4);
		return list + counts.fBody + fBody;
	}

private:
	// Writes what every setting starts with. It leaves fCount alone: the caller adds its value and
	// then counts the setting.
	void _Head(uint8 type, const std::string& name)
	{
		fBody.push_back(char(type));
		fBody.push_back('\0');
		_Card(uint32(name.size()), 2);
		_Padded(name);
		// The serial of the last change.
		_Card(3, 4);
	}

	void _Card(uint32 value, int size)
	{
		for (int i = 0; i < size; i++) {
			// For 0x0102 in two bytes, big endian shifts by 8 then 0 and gives 01 02; little
			// endian shifts by 0 then 8 and gives 02 01.
			int shift = fBigEndian ? 8 * (size - 1 - i) : 8 * i;
			fBody.push_back(char((value >> shift) & 0xff));
		}
	}

	void _Padded(const std::string& text)
	{
		fBody += text;
		// A 15-byte name gets one zero, a 13-byte name three. The outer remainder turns 4 into 0,
		// so text that already fits gets none.
		fBody.append((4 - text.size() % 4) % 4, '\0');
	}

	bool fBigEndian;
	std::string fBody;
	uint32 fCount = 0;
};

TEST(XSettingsTest, ReadsEveryTypeInBothByteOrders)
{
	for (bool bigEndian : { false, true }) {
		SCOPED_TRACE(bigEndian ? "most significant byte first" : "least significant byte first");
		// The colour sits before two settings that are checked, so a reader that skips it by the
		// wrong length fails on those.
		std::string bytes = ListWriter(bigEndian)
		                        .Integer("Net/CursorBlink", 0)
		                        .Colour("Gtk/Color")
		                        .String("Net/ThemeName", "Adwaita")
		                        .Integer("Net/CursorBlinkTime", -1200)
		                        .Bytes();
		XSettings settings = XSettings::Parse(bytes);
		EXPECT_EQ(settings.Integer("Net/CursorBlink"), 0);
		EXPECT_EQ(settings.Integer("Net/CursorBlinkTime"), -1200);
		EXPECT_EQ(settings.String("Net/ThemeName"), "Adwaita");
		// A setting of another type yields no value, which differs from an integer that is 0.
		EXPECT_FALSE(settings.Integer("Gtk/Color").has_value());
		EXPECT_FALSE(settings.Integer("Net/ThemeName").has_value());
	}
}

// A list that is cut short, lies about its lengths or holds a type nobody
// knows is no list: nothing of it is believed.
TEST(XSettingsTest, ADamagedListIsEmpty)
{
	std::string whole = ListWriter().Integer("Net/CursorBlink", 0).String("A/B", "text").Bytes();
	struct Case {
		const char* what;
		std::string bytes;
	} cases[] = {
		{ "nothing", "" },
		{ "the byte order alone", std::string(1, '\0') },
		{ "an unknown byte order", std::string(1, 7) + whole.substr(1) },
		{ "cut in the header", whole.substr(0, 10) },
		{ "cut in a name", whole.substr(0, 18) },
		{ "cut in a string", whole.substr(0, whole.size() - 2) },
		{ "more settings claimed than written",
		    ListWriter().Integer("Net/CursorBlink", 0).Bytes(2) },
		{ "a count near the largest number",
		    ListWriter().Integer("Net/CursorBlink", 0).Bytes(0x7fffffff) },
		{ "an unknown type",
		    [] {
		        std::string bytes = ListWriter().Integer("Net/CursorBlink", 0).Bytes();
		        // The header takes bytes 0 to 11, so byte 12 is the first setting's type.
		        bytes[12] = 9;
		        return bytes;
		    }() },
		{ "a name longer than the list",
		    [] {
		        std::string bytes = ListWriter().Integer("Net/CursorBlink", 0).Bytes();
		        // Bytes 14 and 15 hold the name's length; both at 0xff claim 65535 bytes in a list
		        // of 40.
		        bytes[14] = char(0xff);
		        bytes[15] = char(0xff);
		        return bytes;
		    }() },
		{ "a string longer than the list",
		    [] {
		        std::string bytes = ListWriter().String("A", "xy").Bytes();
		        // The list ends with a 4-byte length and "xy" padded to four, so the fifth byte
		        // from the end is the length's highest: 2 becomes 0xff000002.
		        bytes[bytes.size() - 5] = char(0xff);
		        return bytes;
		    }() },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		XSettings settings = XSettings::Parse(c.bytes);
		EXPECT_TRUE(settings.IsEmpty());
		EXPECT_EQ(settings.Blinking(), CaretBlinking());
	}
}

TEST(XSettingsTest, BlinkingFollowsTheDesktopsToolkitSettings)
{
	struct Case {
		const char* what;
		std::string bytes;
		// The timeout is in microseconds while the setting is in seconds: 3 becomes 3000000. A
		// timeout of 0 with blinks true means the caret never stops.
		CaretBlinking expected;
	} cases[] = {
		{ "no settings: blinks, stops after 10 s", "", { true, 10000000 } },
		{ "blinking off", ListWriter().Integer("Net/CursorBlink", 0).Bytes(), { false, 10000000 } },
		{ "blinking on", ListWriter().Integer("Net/CursorBlink", 1).Bytes(), { true, 10000000 } },
		{ "stops after 3 s", ListWriter().Integer("Gtk/CursorBlinkTimeout", 3).Bytes(),
		    { true, 3000000 } },
		{ "a time of none means no blinking",
		    ListWriter().Integer("Gtk/CursorBlinkTimeout", 0).Bytes(), { false, 10000000 } },
		{ "the largest time blinks for ever",
		    ListWriter().Integer("Gtk/CursorBlinkTimeout", 2147483647).Bytes(), { true, 0 } },
		{ "a negative time is ignored", ListWriter().Integer("Gtk/CursorBlinkTimeout", -5).Bytes(),
		    { true, 10000000 } },
		{ "a string where a number belongs is ignored",
		    ListWriter().String("Net/CursorBlink", "0").Bytes(), { true, 10000000 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		CaretBlinking blinking = XSettings::Parse(c.bytes).Blinking();
		EXPECT_EQ(blinking.blinks, c.expected.blinks);
		EXPECT_EQ(blinking.timeout, c.expected.timeout);
	}
}

} // namespace
