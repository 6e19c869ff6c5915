// Flattened messages: round trips of every type, files, and damaged bytes.
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

#include <app/Message.h>
#include <app/Messenger.h>

namespace {

// Checks the byte form of BMessage from both ends: what Flatten writes must come back the same
// through Unflatten, and altered bytes must be refused with a given status. Good messages pass
// through Flat, which also compares the length with FlattenedSize, and the resulting string is
// either read back or damaged first. Damage is done by cutting, flipping or overwriting bytes at
// fixed offsets, so those tests depend on the stored layout and on the field names they use. The
// last tests take the same messages through file descriptors and stdio streams.
std::string
Flat(const BMessage& message)
{
	std::string bytes;
	// A helper that returns a value cannot use ASSERT_EQ, which returns without one. After a
	// failure here the caller goes on with whatever bytes hold.
	EXPECT_EQ(message.Flatten(&bytes), B_OK);
	// The size must be exact, not an upper bound, because callers allocate their buffer from it.
	EXPECT_EQ(ssize_t(bytes.size()), message.FlattenedSize());
	return bytes;
}

struct RoundTripCase {
	const char* label;
	std::function<void(BMessage*)> fill;
	// Gets the message that was read back, not the one fill wrote to, and returns true when the
	// value came through intact.
	std::function<bool(const BMessage&)> check;
};

// Builds an equal ref on each call, so a fill function and its check can use it without sharing an
// object.
entry_ref
SampleRef()
{
	// 123456789012 is larger than 2^32 (4294967296), so a path that keeps just 32 bits of it would
	// change the ref.
	entry_ref ref(17, 123456789012LL, "Jane Doe");
	ref.directoryPath = "/home/user/people";
	return ref;
}

TEST(MessageFlattenTest, EveryTypeSurvivesARoundTrip)
{
	// Each entry stores its value under the name "v", except the last one, which adds nothing and
	// tests a message of header alone.
	const RoundTripCase cases[] = {
		{ "string", [](BMessage* m) { m->AddString("v", "Grüße, world"); },
		    [](const BMessage& m) { return strcmp(m.GetString("v", ""), "Grüße, world") == 0; } },
		{ "empty string", [](BMessage* m) { m->AddString("v", ""); },
		    [](const BMessage& m) {
		        // A missing field also gives nullptr here, so the pointer is tested before the
		        // first character. An empty string must come back as a present value.
		        return m.GetString("v") != nullptr && *m.GetString("v") == 0;
		    } },
		{ "bool",
		    [](BMessage* m) {
		        // Two different values under one name also test that a field with several values
		        // keeps them apart and in order.
		        m->AddBool("v", true);
		        m->AddBool("v", false);
		    },
		    [](const BMessage& m) {
		        // Both variables start as the opposite of what is expected, so a find that returns
		        // B_OK without writing its result fails the check.
		        bool a = false, b = true;
		        return m.FindBool("v", 0, &a) == B_OK && m.FindBool("v", 1, &b) == B_OK && a && !b;
		    } },
		{ "int8", [](BMessage* m) { m->AddInt8("v", -128); },
		    [](const BMessage& m) {
		        int8 v = 0;
		        return m.FindInt8("v", &v) == B_OK && v == -128;
		    } },
		{ "int16", [](BMessage* m) { m->AddInt16("v", -32000); },
		    [](const BMessage& m) {
		        int16 v = 0;
		        return m.FindInt16("v", &v) == B_OK && v == -32000;
		    } },
		{ "int32", [](BMessage* m) { m->AddInt32("v", INT32_MIN); },
		    [](const BMessage& m) {
		        int32 v = 0;
		        return m.FindInt32("v", &v) == B_OK && v == INT32_MIN;
		    } },
		{ "int64", [](BMessage* m) { m->AddInt64("v", INT64_MAX - 1); },
		    [](const BMessage& m) {
		        // INT64_MAX - 1 needs more than the 53 significant bits of a double, so it would
		        // be rounded if it ever passed through one.
		        int64 v = 0;
		        return m.FindInt64("v", &v) == B_OK && v == INT64_MAX - 1;
		    } },
		{ "uint32", [](BMessage* m) { m->AddUInt32("v", 0xfedcba98u); },
		    [](const BMessage& m) {
		        // The top bit of 0xfedcba98 is set, so the value lies above INT32_MAX and would
		        // turn negative if it were widened as a signed number.
		        uint32 v = 0;
		        return m.FindUInt32("v", &v) == B_OK && v == 0xfedcba98u;
		    } },
		{ "float", [](BMessage* m) { m->AddFloat("v", -1.5f); },
		    [](const BMessage& m) {
		        // -1.5 has an exact binary form, so comparing with == is right here and needs no
		        // tolerance.
		        float v = 0;
		        return m.FindFloat("v", &v) == B_OK && v == -1.5f;
		    } },
		{ "double", [](BMessage* m) { m->AddDouble("v", 1e300); },
		    [](const BMessage& m) {
		        // 1e300 is far beyond the range of a float (about 3.4e38), so narrowing on the way
		        // would give infinity.
		        double v = 0;
		        return m.FindDouble("v", &v) == B_OK && v == 1e300;
		    } },
		{ "rect", [](BMessage* m) { m->AddRect("v", BRect(19, 19, 400, 100)); },
		    [](const BMessage& m) {
		        BRect r;
		        return m.FindRect("v", &r) == B_OK && r == BRect(19, 19, 400, 100);
		    } },
		{ "point", [](BMessage* m) { m->AddPoint("v", BPoint(-3.25f, 8)); },
		    [](const BMessage& m) {
		        BPoint p;
		        return m.FindPoint("v", &p) == B_OK && p.x == -3.25f && p.y == 8;
		    } },
		{ "ref",
		    [](BMessage* m) {
		        entry_ref r = SampleRef();
		        m->AddRef("v", &r);
		    },
		    [](const BMessage& m) {
		        entry_ref r;
		        // The directory path is compared on its own, so its loss is noticed whether or not
		        // == on refs looks at it.
		        return m.FindRef("v", &r) == B_OK && r == SampleRef()
		            && r.directoryPath == SampleRef().directoryPath;
		    } },
		{ "raw", [](BMessage* m) { m->AddData("v", FourCC("zRaw"), "\0\1\2\3", 4, false); },
		    [](const BMessage& m) {
		        const void* d;
		        ssize_t n;
		        // The first byte is NUL, so the data can't be treated as a C string: the size has
		        // to come back as 4 and memcmp must cover all four bytes.
		        return m.FindData("v", FourCC("zRaw"), &d, &n) == B_OK && n == 4
		            && memcmp(d, "\0\1\2\3", 4) == 0;
		    } },
		{ "empty raw", [](BMessage* m) { m->AddData("v", B_RAW_TYPE, nullptr, 0); },
		    [](const BMessage& m) {
		        const void* d;
		        ssize_t n = -1;
		        // n starts at -1, so the 0 must have been written by FindData. An empty value is
		        // found with B_OK and is not the same as a missing field.
		        return m.FindData("v", B_RAW_TYPE, &d, &n) == B_OK && n == 0;
		    } },
		{ "nested",
		    [](BMessage* m) {
		        // Two levels deep, so a nested message must itself carry a nested message through
		        // the round trip.
		        BMessage inner(FourCC("innr"));
		        inner.AddString("name", "x");
		        BMessage innermost(FourCC("deep"));
		        innermost.AddInt32("n", 3);
		        inner.AddMessage("child", &innermost);
		        m->AddMessage("v", &inner);
		    },
		    [](const BMessage& m) {
		        BMessage inner, innermost;
		        return m.FindMessage("v", &inner) == B_OK && inner.what == FourCC("innr")
		            && strcmp(inner.GetString("name", ""), "x") == 0
		            && inner.FindMessage("child", &innermost) == B_OK
		            && innermost.GetInt32("n", 0) == 3;
		    } },
		{ "messenger", [](BMessage* m) { m->AddMessenger("v", BMessenger()); },
		    [](const BMessage& m) {
		        BMessenger out;
		        return m.FindMessenger("v", &out) == B_OK && out == BMessenger();
		    } },
		{ "empty message", [](BMessage*) {}, [](const BMessage& m) { return m.IsEmpty(); } },
	};
	for (const RoundTripCase& c : cases) {
		// A fresh message for each case keeps the "v" fields of different types from meeting under
		// one name.
		BMessage message(FourCC("rtrp"));
		c.fill(&message);
		std::string bytes = Flat(message);
		BMessage back;
		// A failure here ends the whole test, so later cases don't run. The checks below would be
		// pointless on a message that was not read.
		ASSERT_EQ(back.Unflatten(bytes), B_OK) << c.label;
		EXPECT_EQ(back.what, FourCC("rtrp")) << c.label;
		EXPECT_TRUE(c.check(back)) << c.label;
		// Flattening again gives the same bytes: nothing was reordered or lost.
		EXPECT_EQ(Flat(back), bytes) << c.label;
	}
}

TEST(MessageFlattenTest, FieldOrderAndValueOrderSurvive)
{
	BMessage message;
	// The names are in no sorted order, and one has a space and one a capital, so a store that
	// sorts its fields would be caught.
	const char* names[] = { "window frame", "a", "previous", "Z", "language" };
	for (int32 i = 0; i < 5; i++) {
		// The two values differ by position: "previous" (i = 2) gets 2 and then 20. Reading index
		// 1 must therefore give i * 10.
		message.AddInt32(names[i], i);
		message.AddInt32(names[i], i * 10);
	}
	BMessage back;
	ASSERT_EQ(back.Unflatten(Flat(message)), B_OK);
	for (int32 i = 0; i < 5; i++) {
		const char* name = nullptr;
		int32 count = 0;
		ASSERT_EQ(back.GetInfo(B_ANY_TYPE, i, &name, nullptr, &count), B_OK);
		EXPECT_STREQ(name, names[i]);
		EXPECT_EQ(count, 2);
		// For i = 0 the expected value is 0, so the start value has to be something else for a
		// failed find to show.
		int32 second = -1;
		back.FindInt32(names[i], 1, &second);
		EXPECT_EQ(second, i * 10);
	}
}

TEST(MessageFlattenTest, FlattenIntoABufferChecksItsSize)
{
	BMessage message(FourCC("buff"));
	message.AddString("s", "abc");
	std::string buffer(message.FlattenedSize(), '\0');
	// One byte short is already too small and must be refused. The next call, with the exact size,
	// must succeed, which pins the limit from both sides.
	EXPECT_EQ(message.Flatten(buffer.data(), ssize_t(buffer.size()) - 1), B_BAD_VALUE);
	ASSERT_EQ(message.Flatten(buffer.data(), ssize_t(buffer.size())), B_OK);
	EXPECT_EQ(buffer, Flat(message));
}

// #pragma mark - Damaged bytes

BMessage
SampleMessage()
{
	// Mixes strings, fixed-size values, a ref and a nested message, with two values under "name",
	// so that cuts and flips land in many kinds of stored data.
	BMessage message(FourCC("smpl"));
	message.AddString("name", "Jane");
	message.AddString("name", "Doe");
	message.AddInt32("count", 3);
	message.AddBool("flag", true);
	message.AddRect("frame", BRect(1, 2, 3, 4));
	entry_ref ref = SampleRef();
	message.AddRef("refs", &ref);
	BMessage inner(FourCC("innr"));
	inner.AddString("inner", "value");
	message.AddMessage("nested", &inner);
	return message;
}

TEST(MessageFlattenTest, EveryTruncationIsRefusedAndLeavesTheMessageEmpty)
{
	std::string bytes = Flat(SampleMessage());
	for (size_t length = 0; length < bytes.size(); length++) {
		// A copy of exactly that many bytes, so ASan sees any read past them.
		std::unique_ptr<char[]> cut(new char[length + 1]);
		memcpy(cut.get(), bytes.data(), length);
		BMessage message(FourCC("prev"));
		// The message holds an old field before the failed read. IsEmpty below then shows that a
		// refused Unflatten also clears what was there before.
		message.AddInt32("old", 1);
		status_t status = message.Unflatten(cut.get(), ssize_t(length));
		// Either error is accepted, since a cut inside the header may be reported differently from
		// a cut inside the body. B_OK is not accepted for any length.
		EXPECT_TRUE(status == B_BAD_DATA || status == B_NOT_A_MESSAGE)
		    << "length " << length << ": " << status;
		EXPECT_TRUE(message.IsEmpty()) << length;
	}
}

TEST(MessageFlattenTest, FlippedBytesNeverCrash)
{
	std::string bytes = Flat(SampleMessage());
	for (size_t i = 0; i < bytes.size(); i++) {
		// The masks change the lowest bit, the highest bit and all eight bits of a byte: 0x03
		// becomes 0x02, 0x83 and 0xfc.
		for (uint8 mask : { 0x01, 0x80, 0xff }) {
			std::string damaged = bytes;
			damaged[i] = char(uint8(damaged[i]) ^ mask);
			BMessage message;
			status_t status = message.Unflatten(damaged);
			// Not every flip makes the bytes invalid. A changed letter in a string value, for
			// example, is still a string, so success is allowed and then checked by flattening
			// again.
			if (status != B_OK) {
				EXPECT_TRUE(message.IsEmpty()) << i;
				continue;
			}
			// Whatever was accepted flattens back to the same bytes.
			EXPECT_EQ(Flat(message), damaged) << "byte " << i << " mask " << int(mask);
		}
	}
}

// Overwrites four bytes in place, lowest byte first: 5 at offset 16 stores 05 00 00 00 in bytes 16
// to 19. The string must already reach offset + 4, because nothing is appended.
void
PutUInt32(std::string* bytes, size_t offset, uint32 value)
{
	for (int i = 0; i < 4; i++)
		(*bytes)[offset + i] = char(value >> (8 * i));
}

TEST(MessageFlattenTest, HeaderDamageGivesTheRightError)
{
	BMessage message(FourCC("hdrs"));
	message.AddInt32("n", 1);
	std::string good = Flat(message);
	struct Case {
		const char* label;
		// Works on a private copy of the good bytes and may change its length, as the empty input
		// case does.
		std::function<void(std::string*)> damage;
		status_t expected;
	};
	// Layout: magic 0..3, version 4..5, flags 6..7, what 8..11, field count
	// 12..15, body size 16..19; the field: name length, "n", type, flags,
	// value count at 28..31, value size at 32..35.
	const Case cases[] = {
		{ "wrong magic", [](std::string* b) { (*b)[0] = 'X'; }, B_NOT_A_MESSAGE },
		{ "version 2", [](std::string* b) { (*b)[4] = 2; }, B_UNSUPPORTED_VERSION },
		{ "flags set", [](std::string* b) { (*b)[6] = 1; }, B_BAD_DATA },
		{ "huge field count", [](std::string* b) { PutUInt32(b, 12, 0xffffffff); }, B_BAD_DATA },
		{ "more fields than stored", [](std::string* b) { PutUInt32(b, 12, 2); }, B_BAD_DATA },
		{ "no fields but a body", [](std::string* b) { PutUInt32(b, 12, 0); }, B_BAD_DATA },
		{ "huge body size", [](std::string* b) { PutUInt32(b, 16, 0xfffffff0); }, B_BAD_DATA },
		{ "short body size", [](std::string* b) { PutUInt32(b, 16, 5); }, B_BAD_DATA },
		{ "huge value count", [](std::string* b) { PutUInt32(b, 28, 0x7fffffff); }, B_BAD_DATA },
		{ "zero value count", [](std::string* b) { PutUInt32(b, 28, 0); }, B_BAD_DATA },
		{ "huge value size", [](std::string* b) { PutUInt32(b, 32, 0xffffffff); }, B_BAD_DATA },
		{ "int32 of 3 bytes", [](std::string* b) { PutUInt32(b, 32, 3); }, B_BAD_DATA },
		{ "empty input", [](std::string* b) { b->clear(); }, B_NOT_A_MESSAGE },
	};
	// The offsets in the table hold just for this size: 20 bytes of header, 2 of name length, 1 of
	// name, 4 of type, 1 of flags, 4 of count, 4 of value size and 4 of value make 40. If the
	// layout changes, the test stops here and doesn't patch the wrong bytes.
	ASSERT_EQ(good.size(), 40u);
	for (const Case& c : cases) {
		std::string bytes = good;
		c.damage(&bytes);
		BMessage back;
		EXPECT_EQ(back.Unflatten(bytes), c.expected) << c.label;
	}
}

TEST(MessageFlattenTest, StoredValuesOfTheWrongShapeAreRefused)
{
	struct Case {
		const char* label;
		type_code type;
		// Held as std::string so that NUL bytes and the exact length are kept. "abc" has size 3
		// here, so no terminator gets stored, while the value with an inner NUL needs its explicit
		// length of 6.
		std::string value;
	};
	const Case cases[] = {
		{ "unterminated string", B_STRING_TYPE, "abc" },
		{ "empty string", B_STRING_TYPE, "" },
		{ "string with an inner NUL", B_STRING_TYPE, std::string("ab\0cd\0", 6) },
		{ "bool of 2 bytes", B_BOOL_TYPE, "ab" },
		{ "rect of 12 bytes", B_RECT_TYPE, std::string(12, '\0') },
		{ "ref too short", B_REF_TYPE, std::string(10, '\0') },
		{ "message of junk", B_MESSAGE_TYPE, "junkjunk" },
		{ "messenger of 4 bytes", B_MESSENGER_TYPE, "abcd" },
	};
	for (const Case& c : cases) {
		// Build the bytes by hand through a raw field and patch its type.
		BMessage message;
		// Goes in as raw data because AddData checks values of known types, and would refuse or
		// repair some of these before they were stored.
		message.AddData("f", B_RAW_TYPE, c.value.data(), ssize_t(c.value.size()), false);
		std::string bytes = Flat(message);
		// With the one-letter name "f" the type code starts at 20 + 2 + 1 = 23, after the header,
		// the name length and the name. A longer name would move it.
		PutUInt32(&bytes, 23, c.type);
		BMessage back;
		EXPECT_EQ(back.Unflatten(bytes), B_BAD_DATA) << c.label;
	}
}

TEST(MessageFlattenTest, DuplicateNamesAreRefused)
{
	BMessage message;
	message.AddInt32("a", 1);
	message.AddInt32("b", 2);
	std::string bytes = Flat(message);
	// Finds the first 'b' in the bytes, which has to be the name of the second field. Both names
	// have one letter, so replacing it leaves all lengths valid and the repeated name is the one
	// thing wrong.
	size_t second = bytes.find('b');
	ASSERT_NE(second, std::string::npos);
	bytes[second] = 'a';
	BMessage back;
	EXPECT_EQ(back.Unflatten(bytes), B_BAD_DATA);
}

// Builds from the inside out: Chain(0) is the leaf alone, and Chain(2) is a node holding a node
// holding the leaf. The result therefore has as many nesting steps as levels.
BMessage
Chain(int32 levels)
{
	BMessage message(FourCC("leaf"));
	for (int32 i = 0; i < levels; i++) {
		BMessage outer(FourCC("node"));
		EXPECT_EQ(outer.AddMessage("child", &message), B_OK) << i;
		// The node just built becomes the child of the next one. The child stored in it must be a
		// copy, as message is overwritten here.
		message = outer;
	}
	return message;
}

// Wraps flattened bytes in one more level by hand, past what AddMessage allows.
std::string
WrapOnce(const std::string& inner)
{
	BMessage outer(FourCC("node"));
	outer.AddData("child", B_RAW_TYPE, inner.data(), ssize_t(inner.size()), false);
	std::string bytes = Flat(outer);
	// The name "child" has five letters, so the type code starts at 20 + 2 + 5 = 27. Changing the
	// name in AddData means changing this offset too.
	PutUInt32(&bytes, 27, B_MESSAGE_TYPE);
	return bytes;
}

TEST(MessageFlattenTest, NestingOf64IsReadAnd65IsRefused)
{
	BMessage deepest = Chain(BMessage::kMaxNesting);
	std::string bytes = Flat(deepest);
	BMessage back;
	ASSERT_EQ(back.Unflatten(bytes), B_OK);
	EXPECT_EQ(Flat(back), bytes);

	// One more level cannot be added ...
	BMessage outer;
	EXPECT_EQ(outer.AddMessage("child", &deepest), B_BAD_VALUE);
	// ... and is refused when it comes as bytes.
	std::string tooDeep = WrapOnce(bytes);
	// back still holds the whole chain from the successful read above, so the IsEmpty check that
	// follows proves the refused read cleared it.
	EXPECT_EQ(back.Unflatten(tooDeep), B_BAD_DATA);
	EXPECT_TRUE(back.IsEmpty());
	// Adding the flattened form directly must meet the same limit as AddMessage. Otherwise a
	// message could be built that can't be read back.
	EXPECT_EQ(
	    outer.AddData("child", B_MESSAGE_TYPE, bytes.data(), ssize_t(bytes.size())), B_BAD_VALUE);
}

TEST(MessageFlattenTest, TrailingBytesAfterAMessageAreIgnored)
{
	// The header states the size of the body, so reading can stop there. Messages stored one after
	// another in a file depend on the same rule.
	std::string bytes = Flat(SampleMessage()) + "trailing";
	BMessage back;
	EXPECT_EQ(back.Unflatten(bytes), B_OK);
	EXPECT_STREQ(back.GetString("name"), "Jane");
}

// #pragma mark - Files

class TempFile {
public:
	TempFile()
	{
		// mkstemp replaces the X characters in place, so this must be a writable array, and the
		// path can be copied only after the call.
		char name[] = "/tmp/zem-message-XXXXXX";
		fFd = mkstemp(name);
		fPath = name;
	}
	~TempFile()
	{
		close(fFd);
		unlink(fPath.c_str());
	}
	int Fd() const { return fFd; }
	const std::string& Path() const { return fPath; }

private:
	int fFd;
	std::string fPath;
};

TEST(MessageFlattenTest, FilesHoldMessagesOneAfterAnother)
{
	TempFile file;
	BMessage first = SampleMessage();
	BMessage second(FourCC("scnd"));
	second.AddString("s", "two");
	ssize_t size = 0;
	ASSERT_EQ(first.Flatten(file.Fd(), &size), B_OK);
	EXPECT_EQ(size, first.FlattenedSize());
	// Goes through the same descriptor without a seek, so the second message lands right behind
	// the first.
	ASSERT_EQ(second.Flatten(file.Fd()), B_OK);

	FILE* in = fopen(file.Path().c_str(), "rb");
	ASSERT_NE(in, nullptr);
	BMessage a, b, c;
	EXPECT_EQ(a.Unflatten(in), B_OK);
	EXPECT_EQ(b.Unflatten(in), B_OK);
	// At the end of the file there is no header left to read, which gives the same status as empty
	// input.
	EXPECT_EQ(c.Unflatten(in), B_NOT_A_MESSAGE);
	fclose(in);
	EXPECT_EQ(Flat(a), Flat(first));
	EXPECT_EQ(b.what, FourCC("scnd"));

	// A new descriptor starts at offset 0. The one in file stands behind the second message after
	// the writes.
	int fd = open(file.Path().c_str(), O_RDONLY);
	BMessage viaFd;
	EXPECT_EQ(viaFd.Unflatten(fd), B_OK);
	EXPECT_EQ(Flat(viaFd), Flat(first));
	close(fd);
}

TEST(MessageFlattenTest, ATruncatedFileIsRefused)
{
	std::string bytes = Flat(SampleMessage());
	TempFile file;
	// Cuts three bytes from the end, so the header is whole and the loss is found while reading
	// the body.
	ASSERT_EQ(write(file.Fd(), bytes.data(), bytes.size() - 3), ssize_t(bytes.size() - 3));
	int fd = open(file.Path().c_str(), O_RDONLY);
	BMessage back;
	EXPECT_EQ(back.Unflatten(fd), B_BAD_DATA);
	EXPECT_TRUE(back.IsEmpty());
	close(fd);

	// A header that promises far more than the file holds allocates nothing big.
	std::string lying = bytes.substr(0, 20);
	// The 20 bytes kept are the header alone, and its body size at 16 now claims almost 4 GiB.
	PutUInt32(&lying, 16, 0xfffffff0);
	TempFile small;
	ASSERT_EQ(write(small.Fd(), lying.data(), lying.size()), 20);
	FILE* in = fopen(small.Path().c_str(), "rb");
	EXPECT_EQ(back.Unflatten(in), B_BAD_DATA);
	fclose(in);
}

TEST(MessageFlattenTest, AFullDiskIsReported)
{
	FILE* full = fopen("/dev/full", "wb");
	if (full == nullptr)
		GTEST_SKIP() << "no /dev/full here";
	// A message this small would normally stay in the stdio buffer, where a full disk goes
	// unnoticed until the flush. The error has to come from Flatten itself and not from the later
	// fclose.
	EXPECT_EQ(SampleMessage().Flatten(full), B_DEVICE_FULL);
	fclose(full);
	int fd = open("/dev/full", O_WRONLY);
	EXPECT_EQ(SampleMessage().Flatten(fd), B_DEVICE_FULL);
	close(fd);
}

} // namespace
