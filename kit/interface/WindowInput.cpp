// The window's input routing: the framework's part of every mouse and key
// event, done before any view's hook runs, so a view that forgets to call
// its base cannot break it.
#include <string>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/InterfaceDefs.h>
#include <interface/MenuBar.h>
#include <interface/MenuField.h>
#include <interface/ScrollView.h>
#include <interface/View.h>
#include <interface/Window.h>

namespace {

BPoint
WherePoint(const BMessage* message)
{
	BPoint where;
	message->FindPoint("where", &where);
	return where;
}

// Navigable views in tree order, shown ones only.
void
CollectNavigable(BView* view, std::vector<BView*>* out)
{
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (child->IsHidden())
			continue;
		if (child->Flags() & (B_NAVIGABLE | B_NAVIGABLE_JUMP))
			out->push_back(child);
		CollectNavigable(child, out);
	}
}

// Views that asked for every pointer event.
void
CollectPointerViews(BView* view, std::vector<BView*>* out)
{
	if (view->EventMask() & B_POINTER_EVENTS)
		out->push_back(view);
	for (int32 i = 0; i < view->CountChildren(); i++)
		CollectPointerViews(view->ChildAt(i), out);
}

// A view the keyboard reached comes into sight in every scroll view that
// holds it.
void
ScrollIntoSight(BView* view)
{
	for (BView* inner = view; inner->Parent() != nullptr; inner = inner->Parent()) {
		auto* scroller = dynamic_cast<BScrollView*>(inner->Parent());
		if (scroller == nullptr || scroller->Target() != inner)
			continue;
		scroller->ScrollToShow(inner->ConvertFromScreen(view->ConvertToScreen(view->Bounds())));
	}
}

} // namespace

void
BWindow::_SendPointerEvents(BView* view, uint32 what, BPoint where, const BView* skip)
{
	std::vector<BView*> views;
	CollectPointerViews(view, &views);
	for (BView* listener : views) {
		if (listener == skip || listener->Window() != this)
			continue;
		BPoint local = where - listener->_WindowOffset();
		if (what == B_MOUSE_DOWN)
			listener->MouseDown(local);
		else if (what == B_MOUSE_UP)
			listener->MouseUp(local);
		else {
			bool inside = listener->_VisibleWindowRect().Contains(where);
			listener->MouseMoved(local, inside ? B_INSIDE_VIEW : B_OUTSIDE_VIEW, nullptr);
		}
	}
}

void
BWindow::_UpdateHover(BPoint where)
{
	BView* hit = FindView(where);
	if (hit == fMouseView) {
		if (hit != nullptr)
			hit->MouseMoved(where - hit->_WindowOffset(), B_INSIDE_VIEW, nullptr);
		return;
	}
	BView* previous = fMouseView;
	fMouseView = hit;
	if (previous != nullptr)
		previous->MouseMoved(where - previous->_WindowOffset(), B_EXITED_VIEW, nullptr);
	// The exit hook may have removed the view that is now under the pointer.
	if (fMouseView != nullptr && fMouseView == hit)
		hit->MouseMoved(where - hit->_WindowOffset(), B_ENTERED_VIEW, nullptr);
}

void
BWindow::_MouseDown(BMessage* message)
{
	BPoint where = WherePoint(message);
	BView* target = fCaptureView;
	if (target == nullptr) {
		// A click without a move before it still enters its view first.
		BView* hit = FindView(where);
		if (hit != fMouseView)
			_UpdateHover(where);
		target = hit;
		fCaptureView = target;
		fCaptureInside = true;
	}
	if (target != nullptr && (target->Flags() & B_NAVIGABLE) && !target->IsFocus())
		target->MakeFocus(true);
	// MakeFocus may have removed the view.
	if (target != nullptr && target == fCaptureView)
		target->MouseDown(where - target->_WindowOffset());
	_SendPointerEvents(fTopView, B_MOUSE_DOWN, where, target);
}

void
BWindow::_MouseMoved(BMessage* message)
{
	BPoint where = WherePoint(message);
	if (message->GetBool("zem:exited", false)) {
		BView* previous = fMouseView;
		fMouseView = nullptr;
		if (previous != nullptr)
			previous->MouseMoved(where - previous->_WindowOffset(), B_EXITED_VIEW, nullptr);
		return;
	}
	BView* target = fCaptureView;
	if (target != nullptr) {
		// While a button is held only the captured view hears the pointer.
		bool inside = target->_VisibleWindowRect().Contains(where);
		uint32 transit;
		if (inside)
			transit = fCaptureInside ? B_INSIDE_VIEW : B_ENTERED_VIEW;
		else
			transit = fCaptureInside ? B_EXITED_VIEW : B_OUTSIDE_VIEW;
		fCaptureInside = inside;
		target->MouseMoved(where - target->_WindowOffset(), transit, nullptr);
	} else {
		_UpdateHover(where);
		target = fMouseView;
	}
	_SendPointerEvents(fTopView, B_MOUSE_MOVED, where, target);
}

void
BWindow::_MouseUp(BMessage* message)
{
	BPoint where = WherePoint(message);
	BView* target = fCaptureView;
	bool capturedInside = fCaptureInside;
	fCaptureView = nullptr;
	if (target == nullptr)
		target = FindView(where);
	if (target != nullptr) {
		target->fMouseEventMask = 0;
		target->MouseUp(where - target->_WindowOffset());
	}
	_SendPointerEvents(fTopView, B_MOUSE_UP, where, target);
	// The captured view was told when the pointer left it.
	if (!capturedInside && fMouseView == target)
		fMouseView = nullptr;
	if (FindView(where) != fMouseView)
		_UpdateHover(where);
}

void
BWindow::_KeyDown(BMessage* message)
{
	std::string bytes;
	message->FindString("bytes", &bytes);
	if (bytes.empty())
		return;
	uint32 modifiers = uint32(message->GetInt32("modifiers", 0));
	if ((modifiers & B_COMMAND_KEY) && HandleShortcut(uint8(bytes[0]), modifiers))
		return;
	if (bytes[0] == B_TAB && !(modifiers & (B_COMMAND_KEY | B_OPTION_KEY))) {
		_Navigate((modifiers & B_SHIFT_KEY) != 0 ? NavigationDirection::kBackward
		                                         : NavigationDirection::kForward);
		return;
	}
	if (_MenuKey(message, bytes, modifiers))
		return;
	BView* target = fFocus != nullptr ? fFocus : fTopView;
	if (bytes[0] == B_ENTER && fDefaultButton != nullptr)
		target = fDefaultButton;
	target->KeyDown(bytes.c_str(), int32(bytes.size()));
}

bool
BWindow::_MenuKey(BMessage* message, const std::string& bytes, uint32 modifiers)
{
	auto* bar = dynamic_cast<BMenuBar*>(fKeyMenuBar);
	if (bar == nullptr || bytes.size() != 1)
		return false;
	// While a pop-up's menu is open its keys are its own; opening a menu of
	// the bar over it would leave two menus open.
	if (auto* field = dynamic_cast<BMenuField*>(fFocus); field != nullptr && field->IsMenuOpen())
		return false;
	return bar->MenuKey(bytes[0], message->GetInt32("key", 0), modifiers);
}

void
BWindow::_ModifiersChanged(BMessage* message)
{
	// Alt held alone shows which letter opens which menu, as on every
	// desktop; with Ctrl it makes a shortcut instead.
	uint32 modifiers = uint32(message->GetInt32("modifiers", 0));
	bool show = (modifiers & B_OPTION_KEY) != 0 && (modifiers & B_COMMAND_KEY) == 0;
	if (auto* bar = dynamic_cast<BMenuBar*>(fKeyMenuBar))
		bar->ShowAccessLetters(show);
}

void
BWindow::_KeyUp(BMessage* message)
{
	std::string bytes;
	message->FindString("bytes", &bytes);
	if (bytes.empty() || fFocus == nullptr)
		return;
	fFocus->KeyUp(bytes.c_str(), int32(bytes.size()));
}

void
BWindow::_Navigate(NavigationDirection direction)
{
	bool backward = direction == NavigationDirection::kBackward;
	std::vector<BView*> views;
	CollectNavigable(fTopView, &views);
	if (views.empty())
		return;
	int32 count = int32(views.size());
	int32 current = -1;
	for (int32 i = 0; i < count; i++) {
		if (views[i] == fFocus)
			current = i;
	}
	int32 next;
	if (current < 0)
		next = backward ? count - 1 : 0;
	else
		next = (current + (backward ? count - 1 : 1)) % count;
	BView* target = views[next];
	target->MakeFocus(true);
	// Only a view that took the focus (and so still is in this window).
	if (fFocus == target)
		ScrollIntoSight(target);
}
