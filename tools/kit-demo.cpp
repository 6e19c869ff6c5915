// A demonstration of the kit: two windows, each in its own thread, with
// views that draw every primitive and answer the mouse and the keyboard.
//
//   kit-demo                   opens the windows on the screen
//   kit-demo --headless DIR    renders both to DIR/kit-demo-1.png and -2.png
//   kit-demo --bench IDLE KIND opens one window (KIND "strings": 28 lines of
//                              text, as the start-up benchmark's bare SDL
//                              program draws; "demo": the drawing window),
//                              prints "painted <monotonic microseconds> <cpu
//                              microseconds>" once it is on the screen,
//                              stays idle IDLE seconds, exits
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>

#include <interface/Bitmap.h>
#include <interface/InterfaceDefs.h>
#include <interface/Painter.h>
#include <interface/Picture.h>
#include <interface/Screen.h>
#include <interface/Shape.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <server/HeadlessBackend.h>
#include <support/OS.h>

namespace {

constexpr rgb_color kInk = { 30, 30, 40, 255 };
constexpr rgb_color kAccent = { 40, 110, 200, 255 };
constexpr rgb_color kWarm = { 220, 90, 40, 255 };

// Counts open windows so that main can wait for the last one.
class WindowCount {
public:
	void Add()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fCount++;
	}
	void Remove()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fCount--;
		// Every removal wakes the waiter, whose predicate decides: with two windows open, the
		// first to close leaves a count of 1 and main sleeps on.
		fCondition.notify_all();
	}
	void WaitForNone()
	{
		std::unique_lock<std::mutex> lock(fLock);
		fCondition.wait(lock, [this] { return fCount == 0; });
	}

private:
	// Guards fCount, since windows may be destroyed in threads other than the one that waits.
	std::mutex fLock;
	std::condition_variable fCondition;
	int fCount = 0;
};

WindowCount gWindows;

// Ties the count to the object's lifetime. The constructor adds, so a window is counted before it
// is shown and before RunOnScreen starts to wait.
class DemoWindow : public BWindow {
public:
	DemoWindow(BRect frame, const char* title)
	    : BWindow(frame, title, B_TITLED_WINDOW, 0)
	{
		gWindows.Add();
	}
	~DemoWindow() override { gWindows.Remove(); }
};

// A 32 x 32 gradient with a transparent corner, and a palette strip.
BBitmap*
MakeGradient()
{
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 31, 31), B_RGB32);
	uint32* bits = static_cast<uint32*>(bitmap->Bits());
	// The row length in pixels, taken from the bitmap because a row may be padded beyond its 32
	// pixels.
	int32 stride = bitmap->BytesPerRow() / 4;
	for (int32 y = 0; y < 32; y++) {
		for (int32 x = 0; x < 32; x++) {
			rgb_color c = make_color(uint8(x * 8), uint8(y * 8), 160);
			// Pixels with x + y below 8 form the transparent corner, 36 in all. For the rest the
			// largest colour value is 31 * 8 = 248, which fits a uint8.
			bits[y * stride + x] = PixelFromColor(x + y < 8 ? B_TRANSPARENT_COLOR : c);
		}
	}
	return bitmap;
}

// Holds each of the 256 palette indexes once, 64 to a row: x = 63 in row 3 gives 3 * 64 + 63 =
// 255.
BBitmap*
MakePaletteStrip()
{
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 63, 3), B_CMAP8);
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	for (int32 y = 0; y < 4; y++) {
		for (int32 x = 0; x < 64; x++)
			bits[y * bitmap->BytesPerRow() + x] = uint8(y * 64 + x);
	}
	return bitmap;
}

// Every drawing primitive once.
class PrimitivesView : public BView {
public:
	PrimitivesView(BRect frame)
	    : BView(frame, "primitives", B_FOLLOW_ALL, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE)
	    , fGradient(MakeGradient())
	    , fStrip(MakePaletteStrip())
	{
		SetViewColor(250, 250, 245);
	}
	~PrimitivesView() override
	{
		delete fGradient;
		delete fStrip;
	}

	// Recorded here and not in the constructor, because BeginPicture needs a view that is attached
	// to a window.
	void AttachedToWindow() override
	{
		// A small badge recorded once and played twice.
		BeginPicture(&fBadge);
		SetHighColor(kWarm);
		FillRect(BRect(0, 0, 15, 15));
		SetHighColor(255, 255, 255);
		StrokeLine(BPoint(3, 8), BPoint(12, 8));
		StrokeLine(BPoint(8, 3), BPoint(8, 12));
		EndPicture();
		SetHighColor(kInk);
	}

	// Ignores the update rectangle and draws everything. Colours, pen size, drawing mode and font
	// stay with the view between calls, so each one changed here is put back or set again before
	// it matters.
	void Draw(BRect) override
	{
		SetHighColor(kInk);
		// The low colour fills the other half of the B_MIXED_COLORS pattern below, so that
		// rectangle blends with the background.
		SetLowColor(ViewColor());
		DrawString("Lines, rectangles, patterns", BPoint(10, 18));
		StrokeLine(BPoint(10, 28), BPoint(110, 28));
		SetPenSize(3);
		StrokeLine(BPoint(10, 36), BPoint(110, 46));
		SetPenSize(1);
		// The count is the room reserved for lines, so it must grow with the AddLine calls.
		BeginLineArray(3);
		AddLine(BPoint(10, 52), BPoint(110, 52), kWarm);
		AddLine(BPoint(10, 54), BPoint(110, 54), kAccent);
		AddLine(BPoint(10, 56), BPoint(110, 56), kInk);
		EndLineArray();
		StrokeRect(BRect(130, 26, 179, 56));
		SetHighColor(kAccent);
		FillRect(BRect(190, 26, 239, 56), B_MIXED_COLORS);
		SetHighColor(kInk);

		DrawString("Polygons, shapes, ellipses", BPoint(10, 78));
		// The corners are listed in the order a pen draws a five-pointed star, each joined to one
		// that is not its neighbour; another order gives another figure.
		BPoint star[]
		    = { BPoint(30, 86), BPoint(38, 116), BPoint(12, 98), BPoint(48, 98), BPoint(22, 116) };
		SetHighColor(kWarm);
		FillPolygon(star, 5);
		SetHighColor(kInk);
		StrokePolygon(star, 5);
		BShape arrow;
		arrow.MoveTo(BPoint(70, 90));
		arrow.LineTo(BPoint(100, 100));
		arrow.LineTo(BPoint(70, 110));
		arrow.LineTo(BPoint(78, 100));
		arrow.Close();
		SetHighColor(kAccent);
		FillShape(&arrow);
		SetHighColor(kInk);
		StrokeShape(&arrow);
		FillEllipse(BRect(130, 88, 169, 115));
		StrokeEllipse(BRect(180, 88, 239, 115));

		DrawString("Bitmaps and pictures", BPoint(10, 138));
		// B_OP_OVER leaves out the gradient's transparent corner. The mode goes back to B_OP_COPY
		// before the strip is drawn.
		SetDrawingMode(B_OP_OVER);
		DrawBitmap(fGradient, BPoint(10, 146));
		// Scales 32 x 32 pixels to 64 x 64: 50 to 113 is 64 pixels, as both edges count.
		DrawBitmap(fGradient, BRect(0, 0, 31, 31), BRect(50, 146, 113, 177));
		SetDrawingMode(B_OP_COPY);
		DrawBitmap(fStrip, BRect(130, 146, 257, 161));
		DrawPicture(&fBadge, BPoint(130, 166));
		DrawPicture(&fBadge, BPoint(150, 166));

		BFont bold(be_bold_font);
		bold.SetSize(14);
		SetFont(&bold);
		// DrawString without a point starts at the pen and leaves it after the text, so the plain
		// words follow the bold ones without measuring them.
		MovePenTo(10, 204);
		DrawString("Bold 14 ");
		SetFont(be_plain_font);
		DrawString("then plain");
	}

private:
	BBitmap* fGradient;
	BBitmap* fStrip;
	BPicture fBadge;
};

// Answers the pointer and keys: a cross where it was clicked, a trail while
// dragging, the typed text with a blinking caret.
class InputView : public BView {
public:
	InputView(BRect frame)
	    : BView(frame, "input", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE | B_PULSE_NEEDED)
	{
		SetViewColor(235, 240, 250);
	}

	// Each handler invalidates just the part its state shows in: the hover text lies in rows 0 to
	// 20, the typed line in 21 to 40. Moving either text means changing those rectangles too.
	void Draw(BRect) override
	{
		SetHighColor(IsFocus() ? kAccent : make_color(160, 160, 170));
		StrokeRect(Bounds());
		SetHighColor(kInk);
		DrawString(fHover ? "Pointer inside" : "Pointer outside", BPoint(8, 16));
		// Characters the plain font lacks come from a fallback font.
		DrawString("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", BPoint(180, 16));
		DrawString(("Typed: " + fText + (fCaret && IsFocus() ? "|" : "")).c_str(), BPoint(8, 34));
		SetHighColor(kWarm);
		for (const BPoint& p : fTrail)
			FillRect(BRect(p.x - 1, p.y - 1, p.x + 1, p.y + 1));
		if (fClicked) {
			StrokeLine(fClick - BPoint(6, 0), fClick + BPoint(6, 0));
			StrokeLine(fClick - BPoint(0, 6), fClick + BPoint(0, 6));
		}
	}
	void MouseDown(BPoint where) override
	{
		fClick = where;
		fClicked = true;
		fDragging = true;
		// The old trail and cross may lie anywhere in the view, hence the full redraw that
		// follows.
		fTrail.clear();
		Invalidate();
	}
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		bool hover = transit == B_ENTERED_VIEW || transit == B_INSIDE_VIEW;
		if (hover != fHover) {
			fHover = hover;
			Invalidate(BRect(0, 0, Bounds().right, 20));
		}
		// The limit bounds the work of Draw. After 400 points a drag leaves no more marks until
		// the next click clears the trail.
		if (fDragging && fTrail.size() < 400) {
			fTrail.push_back(where);
			// The same 3 x 3 square that Draw fills for the point.
			Invalidate(BRect(where.x - 1, where.y - 1, where.x + 1, where.y + 1));
		}
	}
	void MouseUp(BPoint) override { fDragging = false; }
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		if (bytes[0] == B_BACKSPACE) {
			// Removes one UTF-8 character, not one byte. For the bytes c3 a9 the loop drops a9, a
			// continuation byte, and stops at c3, which the next step drops. An ASCII letter skips
			// the loop, and empty text stays empty.
			while (!fText.empty() && (uint8(fText.back()) & 0xc0) == 0x80)
				fText.pop_back();
			if (!fText.empty())
				fText.pop_back();
		} else if (uint8(bytes[0]) >= 0x20 && bytes[0] != B_DELETE) {
			// Appends all bytes of the key, as one character may take several. The uint8 cast in
			// the test lets bytes from 0x80 up through, which a signed char would hold as
			// negative.
			fText.append(bytes, size_t(numBytes));
		}
		Invalidate(BRect(0, 21, Bounds().right, 40));
	}
	void MakeFocus(bool focus) override
	{
		// The base class goes first so that IsFocus gives the new state when Draw picks the border
		// colour and the caret.
		BView::MakeFocus(focus);
		Invalidate();
	}
	void Pulse() override
	{
		fCaret = !fCaret;
		Invalidate(BRect(0, 21, Bounds().right, 40));
	}

	// Neither setter invalidates; RunHeadless calls them before the window is shown, so the first
	// Draw includes them.
	void SetText(const char* text) { fText = text; }
	void SetClick(BPoint where)
	{
		fClick = where;
		fClicked = true;
	}

private:
	std::string fText;
	std::vector<BPoint> fTrail;
	BPoint fClick;
	bool fClicked = false;
	bool fDragging = false;
	bool fHover = false;
	bool fCaret = true;
};

// A grid of palette cells; a click marks one and redraws only two cells.
class GridView : public BView {
public:
	GridView(BRect frame)
	    : BView(frame, "grid", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
	{
		SetViewColor(0, 0, 0);
	}
	void Draw(BRect update) override
	{
		BScreen screen;
		for (int32 i = 0; i < 256; i++) {
			BRect cell = Cell(i);
			// Skips cells outside the update area, so a click repaints two cells and not 256.
			if (!cell.Intersects(update))
				continue;
			SetHighColor(screen.ColorForIndex(uint8(i)));
			FillRect(cell);
			if (i == fSelected) {
				SetHighColor(255, 255, 255);
				// The mark lies one pixel outside the cell, in the 2-pixel gap. Cell 0 spans 3 to
				// 8 and its mark 2 to 9, while the next cell's mark would start at 10, so marks do
				// not overlap.
				StrokeRect(cell.InsetByCopy(-1, -1));
			}
		}
	}
	void MouseDown(BPoint where) override
	{
		for (int32 i = 0; i < 256; i++) {
			if (!Cell(i).InsetByCopy(-1, -1).Contains(where))
				continue;
			// Must run before fSelected changes, or the old mark would stay on the screen.
			Invalidate(Cell(fSelected).InsetByCopy(-1, -1));
			fSelected = i;
			Invalidate(Cell(i).InsetByCopy(-1, -1));
			return;
		}
	}

private:
	// Sixteen cells to a row, 8 pixels apart and 6 wide. Index 31 is column 15, row 1, which gives
	// left 123 and top 11.
	static BRect Cell(int32 i)
	{
		int32 column = i % 16;
		int32 row = i / 16;
		float left = float(3 + 8 * column);
		float top = float(3 + 8 * row);
		return BRect(left, top, left + 5, top + 5);
	}

	int32 fSelected = 31;
};

// Twenty-eight lines of text in two columns.
class StringsView : public BView {
public:
	StringsView(BRect frame)
	    : BView(frame, "strings", B_FOLLOW_ALL, B_WILL_DRAW)
	{ }
	void Draw(BRect) override
	{
		SetHighColor(0, 0, 0);
		for (int i = 0; i < 28; i++) {
			char text[64];
			snprintf(text, sizeof(text), "String %d of the kit window", i + 1);
			// Fourteen lines to a column: i = 14 starts the second one at (148, 14) with "String
			// 15".
			int column = i / 14;
			int row = i % 14;
			DrawString(text, BPoint(float(8 + column * 140), float(14 + row * 15)));
		}
	}
};

BWindow*
MakeFirstWindow()
{
	DemoWindow* window = new DemoWindow(BRect(60, 60, 339, 279), "Kit demo: drawing");
	window->AddChild(new PrimitivesView(window->Bounds()));
	return window;
}

// Returns the window hidden and hands out its input view, which belongs to the window and must not
// be used after the window is gone.
BWindow*
MakeSecondWindow(InputView** input)
{
	DemoWindow* window = new DemoWindow(BRect(360, 60, 619, 279), "Kit demo: input");
	*input = new InputView(BRect(10, 10, 249, 69));
	// Added before MakeFocus is called, since the focus is a matter of the window the view sits
	// in.
	window->AddChild(*input);
	window->AddChild(new GridView(BRect(10, 76, 143, 209)));
	(*input)->MakeFocus(true);
	return window;
}

// User plus system time of the whole process, all threads included. 1 s 200000 us of user time and
// 0 s 300000 us of system time give 1500000.
bigtime_t
CpuMicroseconds()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return bigtime_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000
	    + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Quit must be called with the window locked and also destroys it, so the pointer is dead
// afterwards.
void
QuitWindow(BWindow* window)
{
	if (window->Lock())
		window->Quit();
}

int
RunHeadless(const char* folder)
{
	HeadlessBackend* backend = DisplayServer::Default()->ConnectHeadless();
	if (backend == nullptr) {
		fprintf(stderr, "kit-demo: the in-memory screen cannot start\n");
		return 1;
	}
	InputView* input;
	BWindow* windows[] = { MakeFirstWindow(), MakeSecondWindow(&input) };
	// A fixed state, so the picture does not depend on timing.
	input->SetText("Hello, kit");
	input->SetClick(BPoint(200, 40));
	// One failed picture does not stop the other; it only turns the exit code to 1.
	int status = 0;
	for (int i = 0; i < 2; i++) {
		// Without pulses the caret keeps its initial state, so the picture does not depend on when
		// it is taken.
		windows[i]->SetPulseRate(0);
		windows[i]->Show();
		windows[i]->Sync();
		DisplayServer::Default()->Sync();
		std::string path = std::string(folder) + "/kit-demo-" + std::to_string(i + 1) + ".png";
		status_t written = backend->WritePNG(windows[i]->_SurfaceToken(), path.c_str());
		if (written != B_OK) {
			fprintf(
			    stderr, "kit-demo: cannot write %s: %s\n", path.c_str(), BStatusString(written));
			status = 1;
		}
	}
	for (BWindow* window : windows)
		QuitWindow(window);
	return status;
}

int
RunBench(int idleSeconds, const char* kind)
{
	if (DisplayServer::Default()->Connect() != B_OK) {
		fprintf(stderr, "kit-demo: %s\n", DisplayServer::Default()->ErrorText().c_str());
		return 1;
	}
	BWindow* window;
	if (strcmp(kind, "demo") == 0) {
		window = MakeFirstWindow();
	} else {
		// Any kind other than "demo" ends up here, not just "strings".
		window = new DemoWindow(BRect(60, 60, 339, 279), "Kit demo: strings");
		StringsView* strings = new StringsView(window->Bounds());
		strings->SetViewColor(255, 255, 255);
		window->AddChild(strings);
	}
	window->Show();
	window->Sync();
	DisplayServer::Default()->Sync();
	printf("painted %lld %lld\n", (long long)system_time(), (long long)CpuMicroseconds());
	// Output to a pipe is buffered; without the flush a reader would get the line only after the
	// idle time.
	fflush(stdout);
	snooze(bigtime_t(idleSeconds) * 1000000);
	QuitWindow(window);
	return 0;
}

int
RunOnScreen()
{
	if (DisplayServer::Default()->Connect() != B_OK) {
		fprintf(stderr, "kit-demo: %s\n", DisplayServer::Default()->ErrorText().c_str());
		return 1;
	}
	InputView* input;
	MakeFirstWindow()->Show();
	MakeSecondWindow(&input)->Show();
	// Each window runs in its own thread, so main has nothing to do but wait; returning would end
	// the process with them.
	gWindows.WaitForNone();
	return 0;
}

} // namespace

int
main(int argc, char** argv)
{
	if (argc == 3 && strcmp(argv[1], "--headless") == 0)
		return RunHeadless(argv[2]);
	// atoi gives 0 for text that is no number, so such a run quits right after painting.
	if (argc == 4 && strcmp(argv[1], "--bench") == 0)
		return RunBench(atoi(argv[2]), argv[3]);
	if (argc != 1) {
		fprintf(stderr, "usage: kit-demo [--headless DIR | --bench IDLE_SECONDS strings|demo]\n");
		return 2;
	}
	return RunOnScreen();
}
