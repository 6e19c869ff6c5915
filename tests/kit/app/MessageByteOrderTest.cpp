// Flattened messages are little-endian on every host: a message as a
// big-endian host keeps it (each number's bytes the other way round)
// flattens to the very bytes a little-endian host writes, and reads back
// into the big-endian form.
#include <bit>
#include <gtest/gtest.h>
#include <string>

#include <app/Message.h>

namespace {

struct Value {
	const char* name;
	type_code type;
	// The value as this (little-endian) host keeps it, and the order a
	// big-endian one keeps it in.
	std::string little;
	std::string big;
};

const Value kValues[] = {
	{ "int16", B_INT16_TYPE, std::string("\x02\x01", 2), std::string("\x01\x02", 2) },
	{ "int32", B_INT32_TYPE, std::string("\x04\x03\x02\x01", 4),
	    std::string("\x01\x02\x03\x04", 4) },
	{ "int64", B_INT64_TYPE, std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8),
	    std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) },
	{ "float", B_FLOAT_TYPE, std::string("\x00\x00\xc0\x3f", 4),
	    std::string("\x3f\xc0\x00\x00", 4) },
	{ "double", B_DOUBLE_TYPE, std::string("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8),
	    std::string("\x3f\xf8\x00\x00\x00\x00\x00\x00", 8) },
	// Two floats, 1.5 and 2: each number turns, not the whole value.
	{ "point", B_POINT_TYPE, std::string("\x00\x00\xc0\x3f\x00\x00\x00\x40", 8),
	    std::string("\x3f\xc0\x00\x00\x40\x00\x00\x00", 8) },
	// Single bytes stay as they are.
	{ "colour", B_RGB_COLOR_TYPE, std::string("\x10\x20\x30\xff", 4),
	    std::string("\x10\x20\x30\xff", 4) },
	{ "bool", B_BOOL_TYPE, std::string("\x01", 1), std::string("\x01", 1) },
	{ "string", B_STRING_TYPE, std::string("ab\0", 3), std::string("ab\0", 3) },
};

BMessage
MessageAsKept(std::string Value::*order)
{
	BMessage message(FourCC("bord"));
	for (const Value& value : kValues) {
		const std::string& bytes = value.*order;
		EXPECT_EQ(
		    message.AddData(value.name, value.type, bytes.data(), ssize_t(bytes.size())), B_OK)
		    << value.name;
	}
	return message;
}

TEST(MessageByteOrderTest, ABigEndianHostFlattensToTheLittleEndianBytes)
{
	if (std::endian::native != std::endian::little)
		GTEST_SKIP() << "the table keeps values as a little-endian host does";
	std::string fromLittle;
	ASSERT_EQ(MessageAsKept(&Value::little).Flatten(&fromLittle), B_OK);
	std::string fromBig;
	ASSERT_EQ(MessageAsKept(&Value::big)._FlattenAs(std::endian::big, &fromBig), B_OK);
	EXPECT_EQ(fromBig, fromLittle);
	// The number is in the flat bytes lowest byte first.
	EXPECT_NE(fromLittle.find(std::string("\x04\x03\x02\x01", 4)), std::string::npos);
	EXPECT_EQ(fromLittle.find(std::string("\x01\x02\x03\x04", 4)), std::string::npos);
}

TEST(MessageByteOrderTest, ABigEndianHostReadsTheValuesInItsOwnOrder)
{
	if (std::endian::native != std::endian::little)
		GTEST_SKIP() << "the table keeps values as a little-endian host does";
	std::string flat;
	ASSERT_EQ(MessageAsKept(&Value::little).Flatten(&flat), B_OK);
	BMessage onBig;
	ASSERT_EQ(onBig._UnflattenAs(std::endian::big, flat.data(), ssize_t(flat.size())), B_OK);
	for (const Value& value : kValues) {
		const void* data = nullptr;
		ssize_t size = 0;
		ASSERT_EQ(onBig.FindData(value.name, value.type, &data, &size), B_OK) << value.name;
		EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), value.big)
		    << value.name;
	}
	// And back: the round trip on a big-endian host loses nothing.
	std::string again;
	ASSERT_EQ(onBig._FlattenAs(std::endian::big, &again), B_OK);
	EXPECT_EQ(again, flat);
}

TEST(MessageByteOrderTest, TheTypedCallsOfThisHostReadTheirValues)
{
	std::string flat;
	ASSERT_EQ(MessageAsKept(&Value::little).Flatten(&flat), B_OK);
	BMessage message;
	ASSERT_EQ(message.Unflatten(flat), B_OK);
	EXPECT_EQ(message.GetInt32("int32", 0), 0x01020304);
	BPoint point;
	ASSERT_EQ(message.FindPoint("point", &point), B_OK);
	EXPECT_EQ(point, BPoint(1.5f, 2.0f));
}

} // namespace
