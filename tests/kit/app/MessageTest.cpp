// Fields of a message: adding, finding, replacing, removing and their errors.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include <app/Message.h>
#include <app/Messenger.h>

namespace {

// Pins down how BMessage treats its named fields, building small messages in memory and comparing
// statuses and values. A field has one type and an ordered list of values; adding, finding,
// replacing and removing must all respect that and report a wrong type, a bad index and a missing
// name differently. Further tests copy, move and unflatten messages and then change or destroy the
// source, to show that the result stands on its own. The tests share no state, so each can run
// alone.
TEST(MessageTest, FieldsKeepTheOrderOfTheirFirstValue)
{
	BMessage message(FourCC("test"));
	ASSERT_EQ(message.AddString("zeta", "z"), B_OK);
	ASSERT_EQ(message.AddInt32("alpha", 1), B_OK);
	ASSERT_EQ(message.AddString("mid", "m"), B_OK);
	// A second value joins its field where it stands.
	ASSERT_EQ(message.AddString("zeta", "z2"), B_OK);

	// "zeta" stays first although it received another value last. There are four values but three
	// names, and CountNames counts names.
	const char* expected[] = { "zeta", "alpha", "mid" };
	ASSERT_EQ(message.CountNames(), 3);
	for (int32 i = 0; i < 3; i++) {
		const char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(message.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK) << i;
		EXPECT_STREQ(name, expected[i]) << i;
	}
	int32 count = 0;
	type_code type = 0;
	ASSERT_EQ(message.GetInfo("zeta", &type, &count), B_OK);
	EXPECT_EQ(type, B_STRING_TYPE);
	EXPECT_EQ(count, 2);
}

TEST(MessageTest, GetInfoByTypeCountsOnlyThatType)
{
	BMessage message;
	message.AddString("a", "x");
	message.AddInt32("b", 1);
	message.AddString("c", "y");
	EXPECT_EQ(message.CountNames(B_STRING_TYPE), 2);
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 1);
	EXPECT_EQ(message.CountNames(B_RECT_TYPE), 0);

	const char* name = nullptr;
	// The index counts only the fields of the asked type: the strings are "a" and "c", so index 1
	// is "c" although that is the third field.
	ASSERT_EQ(message.GetInfo(B_STRING_TYPE, 1, &name, nullptr), B_OK);
	EXPECT_STREQ(name, "c");
	// With two string fields the valid indexes are 0 and 1, so 2 and -1 are both out of range. A
	// type with no field at all gives B_BAD_TYPE instead, even for index 0.
	EXPECT_EQ(message.GetInfo(B_STRING_TYPE, 2, &name, nullptr), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_STRING_TYPE, -1, &name, nullptr), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_RECT_TYPE, 0, &name, nullptr), B_BAD_TYPE);
	type_code type;
	// An unknown name and a null name are different errors: the first is a normal answer, the
	// second a misuse of the call.
	EXPECT_EQ(message.GetInfo("missing", &type), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.GetInfo(nullptr, &type), B_BAD_VALUE);
}

struct FindErrorCase {
	const char* label;
	// Returns just the status. The values found go into variables of the test, which the lambdas
	// capture by reference.
	std::function<status_t(const BMessage&)> find;
	status_t expected;
};

TEST(MessageTest, FindReportsWrongTypeBadIndexAndMissingName)
{
	BMessage message;
	// Two values under "number" make 0 and 1 valid, so index 2 is the first one past the end.
	message.AddInt32("number", 7);
	message.AddInt32("number", 8);
	message.AddString("text", "hello");

	// These stay uninitialised on purpose of the table's checks: only statuses are compared, and
	// no result is read.
	int32 i32;
	int64 i64;
	const char* text;
	bool flag;
	BRect rect;
	BMessage nested;
	entry_ref ref;
	const FindErrorCase cases[] = {
		{ "int32 at 0", [&](const BMessage& m) { return m.FindInt32("number", &i32); }, B_OK },
		{ "int32 at 1", [&](const BMessage& m) { return m.FindInt32("number", 1, &i32); }, B_OK },
		{ "int32 at 2", [&](const BMessage& m) { return m.FindInt32("number", 2, &i32); },
		    B_BAD_INDEX },
		{ "int32 at -1", [&](const BMessage& m) { return m.FindInt32("number", -1, &i32); },
		    B_BAD_INDEX },
		{ "int32 as int64", [&](const BMessage& m) { return m.FindInt64("number", &i64); },
		    B_BAD_TYPE },
		{ "int32 as string", [&](const BMessage& m) { return m.FindString("number", &text); },
		    B_BAD_TYPE },
		{ "string as bool", [&](const BMessage& m) { return m.FindBool("text", &flag); },
		    B_BAD_TYPE },
		{ "string as rect", [&](const BMessage& m) { return m.FindRect("text", &rect); },
		    B_BAD_TYPE },
		{ "string as message", [&](const BMessage& m) { return m.FindMessage("text", &nested); },
		    B_BAD_TYPE },
		{ "string as ref", [&](const BMessage& m) { return m.FindRef("text", &ref); }, B_BAD_TYPE },
		{ "missing", [&](const BMessage& m) { return m.FindInt32("nothing", &i32); },
		    B_NAME_NOT_FOUND },
		{ "null name", [&](const BMessage& m) { return m.FindInt32(nullptr, &i32); }, B_BAD_VALUE },
		{ "null result",
		    [&](const BMessage& m) { return m.FindString("text", (const char**)nullptr); },
		    B_BAD_VALUE },
		{ "any type",
		    [&](const BMessage& m) {
		        const void* data;
		        ssize_t size;
		        // B_ANY_TYPE matches whatever type the field has, so a caller can read the bytes
		        // without knowing it.
		        return m.FindData("text", B_ANY_TYPE, &data, &size);
		    },
		    B_OK },
	};
	for (const FindErrorCase& c : cases)
		EXPECT_EQ(c.find(message), c.expected) << c.label;
}

TEST(MessageTest, AddingAnotherTypeUnderANameFails)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("field", 1), B_OK);
	// The first value fixes the type of a field. Even int64 is refused for an int32 field, as no
	// conversion between number types takes place.
	EXPECT_EQ(message.AddString("field", "x"), B_BAD_TYPE);
	EXPECT_EQ(message.AddInt64("field", 1), B_BAD_TYPE);
	EXPECT_EQ(message.AddString(nullptr, "x"), B_BAD_VALUE);
	// The cast picks the C string overload, since a bare nullptr could also be meant for another
	// one.
	EXPECT_EQ(message.AddString("s", (const char*)nullptr), B_BAD_VALUE);
	// B_ANY_TYPE works as a wildcard when searching, but it can't be the type of a stored value.
	EXPECT_EQ(message.AddData("any", B_ANY_TYPE, "x", 1), B_BAD_TYPE);
	int32 count = 0;
	type_code type;
	message.GetInfo("field", &type, &count);
	// The refused calls must leave no trace: neither a second value in "field" nor new fields
	// named "s" or "any".
	EXPECT_EQ(count, 1);
	EXPECT_EQ(message.CountNames(), 1);
}

TEST(MessageTest, AddDataChecksTheSizeOfKnownTypes)
{
	BMessage message;
	int64 wide = 5;
	// An int32 value has to be exactly 4 bytes. Eight bytes are refused and not cut down to fit.
	EXPECT_EQ(message.AddData("n", B_INT32_TYPE, &wide, sizeof(wide)), B_BAD_VALUE);
	// The same memory is accepted once the size is right, because the check concerns the size and
	// not what the pointer was declared as.
	EXPECT_EQ(message.AddData("n", B_INT32_TYPE, &wide, 4), B_OK);
	EXPECT_EQ(message.AddData("ref", B_REF_TYPE, "junk", 4), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("msg", B_MESSAGE_TYPE, "junk", 4), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("neg", B_RAW_TYPE, "x", -1), B_BAD_VALUE);
	// The four bytes are a, NUL, b and the closing NUL. The last byte is a proper terminator, so
	// it is the inner NUL that makes the value invalid.
	EXPECT_EQ(message.AddData("two", B_STRING_TYPE, "a\0b", 4), B_BAD_VALUE);
	// A fixed-size raw field keeps the size of its first value.
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, "ab", 2, true), B_OK);
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, "abc", 3, true), B_BAD_VALUE);
	// The last argument decides whether the values must share one size. With false, 2 and 3 bytes
	// can stand side by side in one field.
	EXPECT_EQ(message.AddData("var", B_RAW_TYPE, "ab", 2, false), B_OK);
	EXPECT_EQ(message.AddData("var", B_RAW_TYPE, "abc", 3, false), B_OK);
	// A string without its terminator is stored terminated.
	ASSERT_EQ(message.AddData("s", B_STRING_TYPE, "abc", 3), B_OK);
	EXPECT_STREQ(message.GetString("s"), "abc");
}

TEST(MessageTest, FindDataGivesTheStoredBytes)
{
	BMessage message;
	message.AddString("s", "hi");
	message.AddInt32("n", 0x01020304);
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(message.FindData("s", B_STRING_TYPE, &data, &size), B_OK);
	// The stored string includes its terminator, so "hi" takes 3 bytes, and the memcmp below
	// covers the NUL as well.
	EXPECT_EQ(size, 3);
	EXPECT_EQ(memcmp(data, "hi", 3), 0);
	ASSERT_EQ(message.FindData("n", B_INT32_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 4);
	int32 value;
	// Copied out because a pointer to raw stored bytes carries no promise of int32 alignment.
	memcpy(&value, data, 4);
	EXPECT_EQ(value, 0x01020304);
}

TEST(MessageTest, ReplaceChangesOneValueAndChecksLikeFind)
{
	BMessage message;
	message.AddInt32("n", 1);
	message.AddInt32("n", 2);
	message.AddString("s", "short");

	EXPECT_EQ(message.ReplaceInt32("n", 1, 20), B_OK);
	// Replacing index 1 must not touch index 0, which GetInt32 reads.
	EXPECT_EQ(message.GetInt32("n", -1), 1);
	int32 value = 0;
	message.FindInt32("n", 1, &value);
	EXPECT_EQ(value, 20);

	// Strings may change length.
	EXPECT_EQ(message.ReplaceString("s", "a much longer text"), B_OK);
	EXPECT_STREQ(message.GetString("s"), "a much longer text");

	// Replace can't extend a field: with two values, index 2 is an error and not a way to append.
	EXPECT_EQ(message.ReplaceInt32("n", 2, 0), B_BAD_INDEX);
	EXPECT_EQ(message.ReplaceInt32("n", -1, 0), B_BAD_INDEX);
	EXPECT_EQ(message.ReplaceInt64("n", 0, 0), B_BAD_TYPE);
	EXPECT_EQ(message.ReplaceString("n", "x"), B_BAD_TYPE);
	// Nor does it create a field for a name that is missing.
	EXPECT_EQ(message.ReplaceInt32("missing", 0), B_NAME_NOT_FOUND);
	int64 wide = 0;
	// Replacing by raw data obeys the same size rule as AddData, so 8 bytes for an int32 are
	// refused.
	EXPECT_EQ(message.ReplaceData("n", B_INT32_TYPE, 0, &wide, sizeof(wide)), B_BAD_VALUE);

	BMessage inner(FourCC("innr"));
	message.AddMessage("m", &inner);
	BMessage other(FourCC("othr"));
	other.AddBool("b", true);
	// The new message has a different what code and different fields. Both must arrive, so the
	// nested message is replaced as a whole and not merged with the old one.
	ASSERT_EQ(message.ReplaceMessage("m", 0, &other), B_OK);
	BMessage found;
	ASSERT_EQ(message.FindMessage("m", &found), B_OK);
	EXPECT_EQ(found.what, uint32(FourCC("othr")));
	EXPECT_TRUE(found.GetBool("b"));
}

TEST(MessageTest, RemovingTheLastValueRemovesTheField)
{
	BMessage message;
	message.AddInt32("n", 1);
	message.AddInt32("n", 2);
	message.AddString("s", "x");
	// The failed call must not remove anything, as the next lines still count on both values.
	EXPECT_EQ(message.RemoveData("n", 5), B_BAD_INDEX);
	ASSERT_EQ(message.RemoveData("n", 0), B_OK);
	// Removing index 0 moves the later values down, so 2 is now the first value.
	EXPECT_EQ(message.GetInt32("n", 0), 2);
	// Without an index the first value is meant. It is the last one left, so the field goes with
	// it.
	ASSERT_EQ(message.RemoveData("n"), B_OK);
	EXPECT_FALSE(message.HasField("n"));
	// The name is free for another type now.
	EXPECT_EQ(message.AddString("n", "now a string"), B_OK);
	EXPECT_EQ(message.RemoveName("s"), B_OK);
	EXPECT_EQ(message.RemoveName("s"), B_NAME_NOT_FOUND);
	message.what = FourCC("keep");
	message.MakeEmpty();
	EXPECT_TRUE(message.IsEmpty());
	// MakeEmpty drops the fields but leaves the what code alone, so a message can be refilled
	// under the same code.
	EXPECT_EQ(message.what, uint32(FourCC("keep")));
}

TEST(MessageTest, CopiesAreIndependent)
{
	BMessage original(FourCC("orig"));
	original.AddString("s", "one");
	BMessage copy(original);
	copy.ReplaceString("s", "two");
	copy.AddInt32("extra", 1);
	EXPECT_STREQ(original.GetString("s"), "one");
	EXPECT_FALSE(original.HasField("extra"));

	BMessage assigned;
	assigned = original;
	// Here the source changes after the assignment, while above it was the copy that changed.
	// Sharing between the two would show in one direction or the other.
	original.ReplaceString("s", "three");
	EXPECT_STREQ(assigned.GetString("s"), "one");
	EXPECT_EQ(assigned.what, uint32(FourCC("orig")));

	BMessage moved(std::move(assigned));
	EXPECT_STREQ(moved.GetString("s"), "one");
}

// Every way a message comes to hold fields must find them by name in that
// message itself, also once the source has changed or is gone.
TEST(MessageTest, EveryWayOfMakingAMessageFindsItsOwnFields)
{
	struct Way {
		const char* label;
		// Takes the source by non-const reference because the move cases take its contents away.
		std::function<BMessage(BMessage&)> make;
	};
	const Way ways[] = {
		{ "copy", [](BMessage& source) { return BMessage(source); } },
		{ "copy assignment",
		    [](BMessage& source) {
		        BMessage made;
		        // The target already has a field, which must be gone afterwards. If it were kept,
		        // the count would be 101 instead of 100.
		        made.AddString("stale", "x");
		        made = source;
		        return made;
		    } },
		{ "move", [](BMessage& source) { return BMessage(std::move(source)); } },
		{ "move assignment",
		    [](BMessage& source) {
		        BMessage made;
		        made.AddString("stale", "x");
		        made = std::move(source);
		        return made;
		    } },
		{ "unflatten",
		    [](BMessage& source) {
		        std::string bytes;
		        source.Flatten(&bytes);
		        BMessage made;
		        made.AddString("stale", "x");
		        made.Unflatten(bytes);
		        return made;
		    } },
	};
	for (const Way& way : ways) {
		// Held on the heap so that reset really ends its lifetime before made is read. A reference
		// from made into the source would then point to freed memory.
		auto source = std::make_unique<BMessage>();
		for (int i = 0; i < 100; i++)
			source->AddString(("name " + std::to_string(i)).c_str(), "value " + std::to_string(i));
		BMessage made = way.make(*source);
		// The source changes and goes; the made message must not notice.
		source->ReplaceString("name 7", "changed");
		// After a move the source is empty, so the replace finds nothing, but this add still
		// works. In the copy cases both calls change the source.
		source->AddString("only in source", "x");
		source.reset();
		EXPECT_EQ(made.CountNames(), 100) << way.label;
		EXPECT_FALSE(made.HasField("stale")) << way.label;
		EXPECT_FALSE(made.HasField("only in source")) << way.label;
		// Looks up all 100 names and not just a sample, including "name 7", which must still give
		// "value 7" and not "changed".
		for (int i = 0; i < 100; i++) {
			std::string name = "name " + std::to_string(i);
			EXPECT_STREQ(made.GetString(name.c_str(), ""), ("value " + std::to_string(i)).c_str())
			    << way.label << ": " << name;
		}
	}
}

TEST(MessageTest, AMovedFromMessageIsEmptyAndUsable)
{
	BMessage source;
	source.AddString("s", "one");
	BMessage moved(std::move(source));
	// The moved-from message is what this test reads.
	// NOLINTNEXTLINE(bugprone-use-after-move)
	EXPECT_TRUE(source.IsEmpty());
	// The lookup by name must be cleared together with the fields. IsEmpty alone would not show a
	// leftover name.
	EXPECT_FALSE(source.HasField("s"));
	// "s" held a string before the move, so adding an int32 works only if the old type was
	// forgotten too.
	EXPECT_EQ(source.AddInt32("s", 2), B_OK);
	EXPECT_EQ(source.GetInt32("s", 0), 2);

	BMessage assigned;
	// The first lines covered move construction; this covers move assignment, which has to leave
	// its source empty in the same way.
	assigned = std::move(moved);
	// NOLINTNEXTLINE(bugprone-use-after-move)
	EXPECT_TRUE(moved.IsEmpty());
	EXPECT_FALSE(moved.HasField("s"));
	EXPECT_STREQ(assigned.GetString("s"), "one");
}

TEST(MessageTest, RemovedNamesAreGoneAndTheOthersStayInOrder)
{
	BMessage message;
	for (int i = 0; i < 10; i++)
		message.AddInt32(("n" + std::to_string(i)).c_str(), i);
	for (int i = 0; i < 10; i += 2)
		ASSERT_EQ(message.RemoveName(("n" + std::to_string(i)).c_str()), B_OK) << i;
	// A removed name comes back as a new field at the end.
	ASSERT_EQ(message.AddString("n4", "back"), B_OK);
	// Taking out the five even names leaves the odd ones in their old order, and "n4" joins at the
	// end and not in its former place. That makes 10 - 5 + 1 = 6.
	const char* expected[] = { "n1", "n3", "n5", "n7", "n9", "n4" };
	ASSERT_EQ(message.CountNames(), 6);
	for (int32 i = 0; i < 6; i++) {
		const char* name = nullptr;
		ASSERT_EQ(message.GetInfo(B_ANY_TYPE, i, &name, nullptr), B_OK) << i;
		EXPECT_STREQ(name, expected[i]) << i;
	}
	// Each remaining field holds its own number, so a name that leads to a neighbour's position
	// after the removals gives a wrong value.
	for (int i = 1; i < 10; i += 2)
		EXPECT_EQ(message.GetInt32(("n" + std::to_string(i)).c_str(), -1), i) << i;
	EXPECT_FALSE(message.HasField("n2"));
	EXPECT_STREQ(message.GetString("n4"), "back");
	message.MakeEmpty();
	EXPECT_FALSE(message.HasField("n1"));
	// "n1" was an int32 until MakeEmpty, so this also shows that emptying releases the types of
	// the names.
	EXPECT_EQ(message.AddString("n1", "again"), B_OK);
	EXPECT_STREQ(message.GetString("n1"), "again");
}

TEST(MessageTest, GettersFallBackToTheDefault)
{
	BMessage message;
	message.AddString("s", "text");
	message.AddBool("b", true);
	message.AddInt32("n", 42);
	EXPECT_STREQ(message.GetString("s", "d"), "text");
	// "n" exists but holds an int32. The getter then gives the default and does not turn 42 into
	// text.
	EXPECT_STREQ(message.GetString("n", "d"), "d");
	// Without a default argument the result is nullptr, so a caller has to test it before use.
	EXPECT_EQ(message.GetString("missing"), nullptr);
	EXPECT_TRUE(message.GetBool("b"));
	EXPECT_TRUE(message.GetBool("missing", true));
	EXPECT_EQ(message.GetInt32("n", 0), 42);
	EXPECT_EQ(message.GetInt32("s", -3), -3);
}

TEST(MessageTest, StdStringWithEmbeddedNulIsRefused)
{
	BMessage message;
	// The explicit length keeps all three bytes; built from the literal alone, the string would
	// end at "a". The value is refused and not shortened to "a".
	EXPECT_EQ(message.AddString("s", std::string("a\0b", 3)), B_BAD_VALUE);
	EXPECT_EQ(message.AddString("s", std::string("ab")), B_OK);
	std::string out;
	ASSERT_EQ(message.FindString("s", &out), B_OK);
	EXPECT_EQ(out, "ab");
}

TEST(MessageTest, MessengersAndPointersComeBackAsAdded)
{
	BMessage message;
	int anchor = 0;
	ASSERT_EQ(message.AddPointer("p", &anchor), B_OK);
	void* pointer = nullptr;
	ASSERT_EQ(message.FindPointer("p", &pointer), B_OK);
	// The address itself is stored and not the int behind it, so it means something only within
	// this process and while anchor lives.
	EXPECT_EQ(pointer, &anchor);

	BMessenger none;
	ASSERT_EQ(message.AddMessenger("m", none), B_OK);
	BMessenger found;
	ASSERT_EQ(message.FindMessenger("m", &found), B_OK);
	EXPECT_EQ(found, none);
	// A default messenger has no target. It can still be stored, and comes back equal but not
	// valid.
	EXPECT_FALSE(found.IsValid());
}

} // namespace
