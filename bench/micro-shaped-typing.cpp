// Typing into a full field on the in-memory screen: the time from a key to
// the presented pixels, for a field of 255 bytes of Arabic (joined,
// right to left, reshaped on every key) beside the same field holding 255
// bytes of Latin text. Each key types a letter and the next erases it, so
// the field stays full. Prints medians and worst keys against 2 ms.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <interface/InterfaceDefs.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <server/HeadlessBackend.h>
#include <support/OS.h>

namespace {

constexpr bigtime_t kGoal = 2000;
constexpr int32 kKeys = 400;

void
Settle(BWindow* window)
{
	window->Sync();
	window->Sync();
	DisplayServer::Default()->Sync();
}

struct Figures {
	bigtime_t median;
	bigtime_t worst;
};

Figures
TimeTyping(HeadlessBackend* backend, const std::string& text, const std::string& letter)
{
	BWindow* window = new BWindow(BRect(50, 50, 749, 99), "typing", B_TITLED_WINDOW, 0);
	BTextControl* field = new BTextControl(BRect(10, 10, 689, 30), "name", "Name", "", nullptr);
	window->AddChild(field);
	window->Show();
	window->Lock();
	field->TextView()->SetMaxBytes(255 + int32(letter.size()));
	field->SetText(text.c_str());
	field->TextView()->MakeFocus(true);
	window->Unlock();
	Settle(window);

	int32 surface = window->_SurfaceToken();
	const std::string backspace(1, char(B_BACKSPACE));
	std::vector<bigtime_t> times;
	for (int32 i = 0; i < kKeys; i++) {
		bigtime_t start = system_time();
		backend->InjectKey(surface, i % 2 == 0 ? letter : backspace);
		Settle(window);
		times.push_back(system_time() - start);
	}
	window->Lock();
	window->Quit();
	std::sort(times.begin(), times.end());
	return Figures { times[times.size() / 2], times.back() };
}

std::string
Repeat(const std::string& word, size_t bytes)
{
	std::string text;
	while (text.size() + word.size() <= bytes)
		text += word;
	// Filled up with the word's first letter.
	size_t letter = (uint8(word[0]) & 0x80) != 0 ? 2 : 1;
	while (text.size() + letter <= bytes)
		text += word.substr(0, letter);
	return text;
}

} // namespace

int
main()
{
	HeadlessBackend* backend = DisplayServer::Default()->ConnectHeadless();
	if (backend == nullptr) {
		fprintf(stderr, "shaped-typing: no in-memory screen\n");
		return 1;
	}
	// محمد علي and a space, over and over, then the Latin anchor.
	std::string arabic = Repeat("\xd9\x85\xd8\xad\xd9\x85\xd8\xaf \xd8\xb9\xd9\x84\xd9\x8a ", 253);
	std::string latin = Repeat("Mohamed Ali ", 253);
	Figures shaped = TimeTyping(backend, arabic, "\xd9\x85");
	Figures plain = TimeTyping(backend, latin, "m");
	printf("arabic field: %zu bytes\n", arabic.size());
	printf("arabic key to pixels median: %.3f ms (worst %.3f ms)\n", shaped.median / 1000.0,
	    shaped.worst / 1000.0);
	printf("latin key to pixels median: %.3f ms (worst %.3f ms)\n", plain.median / 1000.0,
	    plain.worst / 1000.0);
	printf("ratio arabic/latin: %.2f\n",
	    double(shaped.median) / double(std::max<bigtime_t>(plain.median, 1)));
	printf("goal: %.3f ms; arabic median %s\n", kGoal / 1000.0,
	    shaped.median <= kGoal ? "meets it" : "misses it");
	return 0;
}
