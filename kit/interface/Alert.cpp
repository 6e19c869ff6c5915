/*
 * Builds a modal alert, sizes it to its text and buttons, and delivers one answer to whoever
 * asked. The constructor wraps the text and places the buttons through Layout; AlertView then
 * draws the lines and turns keys into the same message the buttons send. MessageReceived checks
 * that message and passes the index to Finish, as QuitRequested does with index 0. Finish wakes
 * the thread blocked in Go through the shared Waiter, or sends the invoker's message, and acts on
 * the first answer only.
 */
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <app/Message.h>
#include <interface/Alert.h>
#include <interface/InterfaceDefs.h>
#include <interface/Invoker.h>
#include <interface/PushButton.h>
#include <interface/TextMetrics.h>
#include <interface/View.h>
#include <server/DisplayServer.h>
#include <support/GraphemeBreaks.h>

namespace {

constexpr uint32 kMsgAlertButton = FourCC("_aBT");
constexpr float kWidth = 330;
constexpr float kTextLeft = 64;
constexpr float kMargin = 12;
constexpr float kIconLeft = 16;
constexpr float kIconTop = 12;
constexpr float kIconSize = 32;
constexpr float kButtonGap = 10;
constexpr float kUsualButtonWidth = 75;

// Breaks text into lines no wider than width: at blanks where it can, and
// inside a word only when the word alone is too wide. "\n" ends a line.
std::vector<std::string>
WrapText(const BView* view, const std::string& text, float width)
{
	std::vector<std::string> lines;
	size_t start = 0;
	// The test is <= so that empty text still gives one empty line, and text ending in "\n" gives
	// an empty last line.
	while (start <= text.size()) {
		size_t end = text.find('\n', start);
		std::string paragraph
		    = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		std::string line;
		size_t at = 0;
		while (at < paragraph.size()) {
			size_t blank = paragraph.find(' ', at);
			std::string word
			    = paragraph.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
			std::string candidate = line.empty() ? word : line + " " + word;
			// The first word of a line is taken even when too wide, since the loop below cuts it.
			// An empty line gets no joining blank, so blanks at the start of a paragraph are
			// dropped.
			if (view->StringWidth(candidate.c_str()) <= width || line.empty()) {
				line = candidate;
			} else {
				lines.push_back(line);
				line = word;
			}
			// A word wider than the line is cut by characters.
			while (view->StringWidth(line.c_str()) > width && line.size() > 1) {
				size_t cut = line.size();
				do
					cut--;
				while (cut > 1 && view->StringWidth(line.substr(0, cut).c_str()) > width);
				// Back to a cluster boundary, keeping at least one cluster.
				std::vector<int32> breaks = GraphemeBreaks::Of(line.data(), int32(line.size()));
				// Picks the last boundary not beyond cut: with breaks 0, 3, 6 a cut of 5 becomes
				// 3. A cut of 2 lies inside the first cluster, so it moves up to 3 even if that is
				// too wide; a cut of 0 would keep the loop from ending.
				auto after = std::upper_bound(breaks.begin() + 1, breaks.end(), int32(cut));
				cut = size_t(after == breaks.begin() + 1 ? breaks[1] : *(after - 1));
				lines.push_back(line.substr(0, cut));
				line = line.substr(cut);
			}
			at = blank == std::string::npos ? paragraph.size() : blank + 1;
		}
		lines.push_back(line);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return lines;
}

struct IconLook {
	rgb_color disc;
	const char* sign;
};

IconLook
LookFor(alert_type type)
{
	switch (type) {
	case B_WARNING_ALERT:
		return { { 230, 170, 0, 255 }, "!" };
	case B_STOP_ALERT:
		return { { 200, 30, 30, 255 }, "!" };
	case B_IDEA_ALERT:
		return { { 0, 150, 60, 255 }, "?" };
	default:
		return { { 40, 90, 200, 255 }, "i" };
	}
}

} // namespace

// The meeting point of Go and Finish, which run in different threads. lock guards done and index.
// Both sides hold it by shared_ptr, so it outlives the alert while Go still reads from it.
struct BAlert::Waiter {
	std::mutex lock;
	std::condition_variable condition;
	bool done = false;
	int32 index = -1;
};

// The alert's content: a darker strip with the icon, and the text. It has
// the focus, so Escape and the shortcuts reach it.
class BAlert::AlertView : public BView {
public:
	AlertView(BRect frame, BAlert* alert)
	    : BView(frame, "alertview", B_FOLLOW_ALL, B_WILL_DRAW)
	    , fAlert(alert)
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	}

	void SetLines(std::vector<std::string> lines) { fLines = std::move(lines); }

	void Draw(BRect updateRect) override
	{
		BRect bounds = Bounds();
		SetHighColor(tint_color(ViewColor(), B_DARKEN_1_TINT));
		// The strip ends at 16 + 16 + 4 = 36, so the icon, which spans 16 to 47, overlaps its
		// right edge.
		FillRect(BRect(bounds.left, bounds.top, kIconLeft + kIconSize / 2 + 4, bounds.bottom));
		if (fAlert->Type() != B_EMPTY_ALERT)
			DrawIcon();
		font_height height;
		GetFontHeight(&height);
		float lineHeight = LineHeight(height) + 2;
		float baseline = kMargin + std::ceil(height.ascent);
		SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
		SetDrawingMode(B_OP_OVER);
		for (const std::string& line : fLines) {
			DrawString(line.c_str(), BPoint(kTextLeft, baseline));
			baseline += lineHeight;
		}
		SetDrawingMode(B_OP_COPY);
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		// Only single-byte keys can be shortcuts; longer sequences, and bytes that match no
		// button, go on to BView.
		int32 index = numBytes == 1 ? fAlert->IndexForKey(bytes[0]) : -1;
		if (index >= 0) {
			BMessage press(kMsgAlertButton);
			press.AddInt32("which", index);
			fAlert->PostMessage(&press);
			return;
		}
		BView::KeyDown(bytes, numBytes);
	}

private:
	void DrawIcon()
	{
		IconLook look = LookFor(fAlert->Type());
		BRect disc(kIconLeft, kIconTop, kIconLeft + kIconSize - 1, kIconTop + kIconSize - 1);
		SetHighColor(tint_color(look.disc, B_DARKEN_2_TINT));
		// The darker disc, one pixel down and right, must come first so that the coloured one
		// leaves just its rim showing as a shadow.
		FillEllipse(disc.OffsetByCopy(1, 1));
		SetHighColor(look.disc);
		FillEllipse(disc);
		BFont font(be_bold_font);
		font.SetSize(22);
		SetFont(&font);
		SetHighColor(kLookWhiteColor);
		font_height height;
		font.GetHeight(&height);
		float width = font.StringWidth(look.sign);
		SetDrawingMode(B_OP_OVER);
		DrawString(look.sign,
		    BPoint(
		        std::floor(disc.left + (kIconSize - width) / 2), CenteredBaseline(disc, height)));
		SetDrawingMode(B_OP_COPY);
		// Draw measures and draws the text right after this, so the large bold font must not stay
		// set.
		SetFont(be_plain_font);
	}

	static constexpr rgb_color kLookWhiteColor = { 255, 255, 255, 255 };

	BAlert* fAlert;
	std::vector<std::string> fLines;
};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
    const char* button2, button_width width, alert_type type)
    : BWindow(BRect(100, 100, 100 + kWidth, 200), title, B_MODAL_WINDOW,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE)
    , fText(text != nullptr ? text : "")
    , fType(type)
{
	std::vector<std::string> labels;
	// The first null ends the list: a button2 given after a null button1 is ignored.
	for (const char* label : { button0, button1, button2 }) {
		if (label == nullptr)
			break;
		labels.push_back(label);
	}
	if (labels.empty())
		labels.push_back("OK");
	// Needs one entry per button, as IndexForKey and SetShortcut check an index against
	// CountButtons alone. 0 stands for no shortcut.
	fShortcuts.assign(labels.size(), 0);
	Layout(labels, width);
	// Asked from a window's thread: the question is about that window.
	if (BWindow* asking = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread())))
		SetOwner(asking);
}

BAlert::~BAlert() = default;

void
BAlert::Layout(const std::vector<std::string>& labels, button_width width)
{
	fView = new AlertView(Bounds(), this);
	AddChild(fView);

	std::vector<float> widths;
	for (const std::string& label : labels) {
		float w = PushButton::LabelWidth(fView, label.c_str());
		widths.push_back(width == B_WIDTH_FROM_LABEL ? w : std::max(w, kUsualButtonWidth));
	}
	if (width == B_WIDTH_FROM_WIDEST)
		std::fill(widths.begin(), widths.end(), *std::max_element(widths.begin(), widths.end()));
	float buttonsWidth = kButtonGap * float(widths.size() - 1);
	for (float w : widths)
		buttonsWidth += w;
	// Three buttons of 100 take 320 with their gaps, so the window grows to 64 + 320 + 12 = 396.
	// Three of 75 need 321 and leave it at 330. The text is wrapped only after this, as its width
	// depends on the result.
	float windowWidth = std::max(kWidth, kTextLeft + buttonsWidth + kMargin);

	std::vector<std::string> lines = WrapText(fView, fText, windowWidth - kTextLeft - kMargin);
	font_height height;
	fView->GetFontHeight(&height);
	float lineHeight = LineHeight(height) + 2;
	float textBottom = kMargin + lineHeight * float(lines.size());
	float buttonHeight = LineHeight(height) + 10;
	// The buttons go below the taller of text and icon: the icon ends at 44, so with short text
	// they start at 56.
	float buttonTop = std::ceil(std::max(textBottom, kIconTop + kIconSize) + kMargin);
	float windowHeight = buttonTop + buttonHeight + kMargin;
	fView->SetLines(std::move(lines));

	ResizeTo(windowWidth, windowHeight);
	BRect screen = DisplayServer::Default()->ScreenFrame();
	// Centred across, with a third of the spare height above the window. Without a valid screen
	// frame it stays where it was created.
	if (screen.IsValid())
		MoveTo(std::floor(screen.left + (screen.Width() - windowWidth) / 2),
		    std::floor(screen.top + (screen.Height() - windowHeight) / 3));

	float right = windowWidth - kMargin;
	// Placed from the right edge inwards, and inserted at the front so that fButtons keeps the
	// order of the labels. In a 330 wide window a last button of 75 spans 244 to 318; the next one
	// ends at 233, which leaves 10 free pixels between them.
	for (int32 i = int32(labels.size()) - 1; i >= 0; i--) {
		BRect frame(right - widths[size_t(i)] + 1, buttonTop, right, buttonTop + buttonHeight - 1);
		BMessage* message = new BMessage(kMsgAlertButton);
		message->AddInt32("which", i);
		PushButton* button = new PushButton(frame, "_button_", labels[size_t(i)].c_str(), message);
		fView->AddChild(button);
		fButtons.insert(fButtons.begin(), button);
		right = frame.left - 1 - kButtonGap;
	}
	fButtons.back()->MakeDefault(true);
	fView->MakeFocus(true);
}

PushButton*
BAlert::ButtonAt(int32 index) const
{
	if (index < 0 || index >= CountButtons())
		return nullptr;
	return fButtons[size_t(index)];
}

void
BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < CountButtons())
		fShortcuts[size_t(index)] = key;
}

char
BAlert::Shortcut(int32 index) const
{
	if (index < 0 || index >= CountButtons())
		return 0;
	return fShortcuts[size_t(index)];
}

int32
BAlert::IndexForKey(char key) const
{
	for (int32 i = 0; i < CountButtons(); i++) {
		// Set shortcuts are tried before the Escape rule, so Escape can be given to another
		// button. If two buttons share a key, the lower index wins.
		if (fShortcuts[size_t(i)] != 0 && fShortcuts[size_t(i)] == key)
			return i;
	}
	// Escape means the leftmost button when there is a choice to cancel.
	if (key == B_ESCAPE && CountButtons() > 1)
		return 0;
	return -1;
}

int32
BAlert::Go()
{
	// The local pointer keeps the waiter alive once the alert is gone; no member may be touched
	// after Show. fWaiter is set before it so that even an immediate answer finds the waiter.
	std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
	fWaiter = waiter;
	// From here on the alert may delete itself at any moment.
	Show();
	std::unique_lock<std::mutex> lock(waiter->lock);
	// Testing done covers both an answer that came before the wait began and a spurious wakeup.
	waiter->condition.wait(lock, [&] { return waiter->done; });
	return waiter->index;
}

status_t
BAlert::Go(BInvoker* invoker)
{
	// The alert owns the invoker from here and deletes it with itself.
	fInvoker.reset(invoker);
	Show();
	return B_OK;
}

void
BAlert::Finish(int32 index)
{
	if (fFinished)
		return;
	fFinished = true;
	if (fWaiter != nullptr) {
		std::lock_guard<std::mutex> guard(fWaiter->lock);
		fWaiter->index = index;
		fWaiter->done = true;
		fWaiter->condition.notify_all();
	}
	if (fInvoker != nullptr) {
		// Works on a copy, so the invoker's own message stays unchanged. An old "which" is removed
		// first, because AddInt32 would add a second value behind it and readers would still get
		// the old one.
		BMessage answer(fInvoker->Message() != nullptr ? *fInvoker->Message() : BMessage());
		answer.RemoveName("which");
		answer.AddInt32("which", index);
		fInvoker->Invoke(&answer);
	}
}

void
BAlert::MessageReceived(BMessage* message)
{
	if (message->what != kMsgAlertButton) {
		BWindow::MessageReceived(message);
		return;
	}
	int32 index = message->GetInt32("which", -1);
	// A message without "which" gives -1 and is dropped here.
	if (index < 0 || index >= CountButtons() || fFinished)
		return;
	Finish(index);
	Quit();
}

bool
BAlert::QuitRequested()
{
	// The close box, or the application quitting: the safe answer is the
	// cancel (the leftmost button of several), never a destructive one.
	Finish(0);
	return true;
}
