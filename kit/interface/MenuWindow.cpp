/*
 * Runs an open menu's window from its placement on the screen to the report of one choice. The
 * constructor sizes the window around the display copy and scrolls to a marked item; after that,
 * forwarded messages and direct events move the highlight, scroll, or end the menu. Choose and
 * Cancel both go through Finish, and the fFinished flag in Report keeps a second ending from being
 * told. The scrolling methods share fScroll, the distance the menu view is shifted up inside the
 * window.
 */
#include <algorithm>
#include <cstring>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/Menu.h>
#include <interface/MenuItem.h>
#include <interface/MenuWindow.h>
#include <server/DisplayServer.h>

namespace {

constexpr float kScrollZone = 8;

BRect
ScreenFrame()
{
	// An invalid frame from the server is replaced by 1280 by 1024 pixels, so that placement has
	// an area to fit into.
	BRect screen = DisplayServer::Default()->ScreenFrame();
	return screen.IsValid() ? screen : BRect(0, 0, 1279, 1023);
}

BRect
FittedFrame(BMenu* menu, BPoint where)
{
	float width = 0, height = 0;
	menu->GetPreferredSize(&width, &height);
	BRect screen = ScreenFrame();
	BRect frame(where.x, where.y, where.x + width, where.y + std::min(height, screen.Height()));
	// A menu 200 wide opened at x 1200 on a screen ending at 1279 has its right edge at 1400, so
	// it moves back by 121 to 1079.
	if (frame.right > screen.right)
		frame.OffsetBy(screen.right - frame.right, 0);
	if (frame.bottom > screen.bottom)
		frame.OffsetBy(0, screen.bottom - frame.bottom);
	// This comes last so that the top-left corner wins when the menu is wider than the screen.
	frame.OffsetBy(
	    std::max(0.0f, screen.left - frame.left), std::max(0.0f, screen.top - frame.top));
	return frame;
}

} // namespace

MenuWindow::MenuWindow(
    BMenu* display, BPoint where, BMessenger opener, int32 session, std::shared_ptr<Result> result)
    : BWindow(FittedFrame(display, where), display->Name(), B_BORDERED_WINDOW,
        B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_AVOID_FOCUS)
    , fMenu(display)
    , fOpener(opener)
    , fSession(session)
    , fResult(std::move(result))
{
	// The menu takes its full size even where the window was cut to the screen height; the
	// difference is what MaxScroll allows.
	fMenu->ResizeToPreferred();
	fMenu->MoveTo(0, 0);
	AddChild(fMenu);
	fMenu->MakeFocus(true);
	if (BMenuItem* marked = fMenu->FindMarked())
		ShowItem(fMenu->IndexOf(marked));
}

float
MenuWindow::MaxScroll() const
{
	return std::max(0.0f, fMenu->Frame().Height() - Bounds().Height());
}

void
MenuWindow::ScrollMenu(float delta)
{
	// A positive delta moves towards later items. The clamp makes a call at either end do nothing.
	float scroll = std::clamp(fScroll + delta, 0.0f, MaxScroll());
	if (scroll == fScroll)
		return;
	fScroll = scroll;
	fMenu->MoveTo(0, -fScroll);
}

void
MenuWindow::ShowItem(int32 index)
{
	BMenuItem* item = fMenu->ItemAt(index);
	if (item == nullptr)
		return;
	// The item's frame is in menu coordinates; less fScroll it is in the window's, and the part
	// sticking out is the delta to scroll by.
	BRect frame = item->Frame();
	float top = frame.top - fScroll;
	float bottom = frame.bottom - fScroll;
	if (top < 0)
		ScrollMenu(top);
	else if (bottom > Bounds().bottom)
		ScrollMenu(bottom - Bounds().bottom);
}

void
MenuWindow::PointerMoved(BPoint screen)
{
	BPoint local = fMenu->ConvertFromScreen(screen);
	BPoint inWindow = screen - Frame().LeftTop();
	bool inside = Bounds().Contains(inWindow);
	fMenu->SetHighlightedIndex(inside ? fMenu->ChoosableIndexAt(local) : -1);
	if (!inside || MaxScroll() <= 0)
		return;
	// Near the edges a long menu scrolls towards the hidden items.
	if (inWindow.y < kScrollZone)
		ScrollMenu(-kScrollZone * 2);
	else if (inWindow.y > Bounds().bottom - kScrollZone)
		ScrollMenu(kScrollZone * 2);
}

void
MenuWindow::PointerReleased(BPoint screen)
{
	BPoint inWindow = screen - Frame().LeftTop();
	if (!Bounds().Contains(inWindow)) {
		Cancel();
		return;
	}
	int32 index = fMenu->ChoosableIndexAt(fMenu->ConvertFromScreen(screen));
	// A release inside the window where nothing can be chosen leaves the menu open.
	if (index >= 0)
		Choose(index);
}

void
MenuWindow::Choose(int32 index)
{
	Finish(index);
}

void
MenuWindow::Cancel()
{
	Finish(-1);
}

void
MenuWindow::Finish(int32 index)
{
	if (!Report(index))
		return;
	Quit();
}

bool
MenuWindow::Report(int32 index)
{
	if (fFinished)
		return false;
	fFinished = true;
	// Both fields are set under the lock and before the wake-up, so a thread waiting on the
	// condition sees them together. Without a Result the opener gets a message carrying the
	// session, by which it tells a late report from a current one.
	if (fResult != nullptr) {
		std::lock_guard<std::mutex> guard(fResult->lock);
		fResult->index = index;
		fResult->done = true;
		fResult->condition.notify_all();
	} else {
		BMessage done(kMsgMenuDone);
		done.AddInt32("session", fSession);
		done.AddInt32("index", index);
		fOpener.SendMessage(&done);
	}
	return true;
}

void
MenuWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgMenuPointer: {
		BPoint where;
		message->FindPoint("where", &where);
		if (message->GetBool("released", false))
			PointerReleased(where);
		else
			PointerMoved(where);
		break;
	}
	case kMsgMenuKey: {
		const char* bytes = message->GetString("bytes", "");
		fMenu->KeyDown(bytes, int32(strlen(bytes)));
		break;
	}
	// MenuOpener::Close sends this and ends its own side at once, so the report from Cancel finds
	// it closed or in a newer session and is ignored.
	case kMsgMenuClose:
		Cancel();
		break;
	case B_MOUSE_WHEEL_CHANGED: {
		float delta = 0;
		message->FindFloat("be:wheel_delta_y", &delta);
		// One wheel unit scrolls by 3 * 8 = 24 pixels.
		ScrollMenu(delta * 3 * kScrollZone);
		break;
	}
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

void
MenuWindow::UnhandledKeyDown(const char* bytes, int32 numBytes)
{
	// Keys reach this window directly when it holds the input focus; the
	// ones that move between menus belong to the opener.
	BMessage* current = CurrentMessage();
	// The key and modifiers are read from the message being handled, so outside a B_KEY_DOWN there
	// is nothing to forward.
	if (current == nullptr || current->what != B_KEY_DOWN)
		return;
	BMessage key(kMsgMenuOpenerKey);
	key.AddString("bytes", std::string(bytes, size_t(numBytes)));
	key.AddInt32("key", current->GetInt32("key", 0));
	key.AddInt32("modifiers", current->GetInt32("modifiers", 0));
	fOpener.SendMessage(&key);
}

bool
MenuWindow::QuitRequested()
{
	// The application is quitting: the opener hears of it, then we go.
	Report(-1);
	return true;
}

void
MenuWindow::WindowActivated(bool active)
{
	// A menu that took the focus closes when the focus moves on, as when the
	// user turns to another program.
	if (active)
		fHadFocus = true;
	else if (fHadFocus)
		Cancel();
}
