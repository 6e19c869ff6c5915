#include "DisplayServer.h"

#include "AppDefs.h"
#include "HeadlessBackend.h"
#include "Looper.h"
#include "Message.h"
#include "OS.h"
#include "SdlBackend.h"

#include <cstdlib>
#include <future>

namespace
{

void
AddMouseFields(BMessage* message, const DisplayEvent& event)
{
	message->AddInt64("when", event.when);
	message->AddPoint("where", event.where);
	message->AddInt32("buttons", int32(event.buttons));
	message->AddInt32("modifiers", int32(event.modifiers));
}

void
AddKeyFields(BMessage* message, const DisplayEvent& event)
{
	message->AddInt64("when", event.when);
	message->AddString("bytes", event.bytes);
	for (char byte : event.bytes)
		message->AddInt8("byte", int8(byte));
	message->AddInt32("key", event.key);
	message->AddInt32("modifiers", int32(event.modifiers));
	message->AddInt32("raw_char", event.bytes.empty() ? 0 : int32(uint8(event.bytes[0])));
}

// The message a window gets for an event, or what 0 for none.
BMessage
MessageForEvent(const DisplayEvent& event)
{
	BMessage message;
	switch (event.type) {
	case DisplayEventType::MouseDown:
		message.what = B_MOUSE_DOWN;
		AddMouseFields(&message, event);
		message.AddInt32("clicks", event.clicks);
		break;
	case DisplayEventType::MouseUp:
		message.what = B_MOUSE_UP;
		AddMouseFields(&message, event);
		break;
	case DisplayEventType::MouseMoved:
	case DisplayEventType::MouseExited:
		message.what = B_MOUSE_MOVED;
		AddMouseFields(&message, event);
		if (event.type == DisplayEventType::MouseExited)
			message.AddBool("zem:exited", true);
		break;
	case DisplayEventType::Wheel:
		message.what = B_MOUSE_WHEEL_CHANGED;
		message.AddInt64("when", event.when);
		message.AddFloat("be:wheel_delta_x", event.deltaX);
		message.AddFloat("be:wheel_delta_y", event.deltaY);
		break;
	case DisplayEventType::KeyDown:
	case DisplayEventType::KeyUp:
		message.what = event.type == DisplayEventType::KeyDown ? B_KEY_DOWN : B_KEY_UP;
		AddKeyFields(&message, event);
		break;
	case DisplayEventType::TextEditing:
		message.what = B_INPUT_METHOD_EVENT;
		message.AddInt32("be:opcode", 2);
		message.AddString("be:string", event.bytes);
		message.AddInt32("be:selection", event.selectionStart);
		message.AddInt32("be:selection", event.selectionStart + event.selectionLength);
		break;
	case DisplayEventType::CloseRequested:
		message.what = B_QUIT_REQUESTED;
		message.AddBool("zem:close_box", true);
		break;
	case DisplayEventType::Activated:
		message.what = B_WINDOW_ACTIVATED;
		message.AddBool("active", event.active);
		break;
	case DisplayEventType::Resized:
		message.what = B_WINDOW_RESIZED;
		message.AddFloat("width", event.width);
		message.AddFloat("height", event.height);
		break;
	case DisplayEventType::Moved:
		message.what = B_WINDOW_MOVED;
		message.AddPoint("where", event.where);
		break;
	}
	return message;
}

bool
HasDisplayVariable()
{
	const char* x11 = getenv("DISPLAY");
	const char* wayland = getenv("WAYLAND_DISPLAY");
	return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

} // namespace

DisplayServer::DisplayServer() = default;

DisplayServer::~DisplayServer() { Disconnect(); }

DisplayServer*
DisplayServer::Default()
{
	// Never destroyed: window threads may still talk to it while static
	// objects are torn down at exit.
	static DisplayServer* sServer = new DisplayServer;
	return sServer;
}

status_t
DisplayServer::Connect()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fConnected)
			return fHeadless == nullptr ? B_OK : B_NOT_ALLOWED;
		fTried = true;
		if (!HasDisplayVariable()) {
			fError = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
			return B_NO_DISPLAY;
		}
	}
	return _Start(std::make_unique<SdlBackend>());
}

HeadlessBackend*
DisplayServer::ConnectHeadless(int32 width, int32 height)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fConnected)
			return fHeadless;
	}
	auto backend = std::make_unique<HeadlessBackend>(width, height);
	HeadlessBackend* headless = backend.get();
	if (_Start(std::move(backend)) != B_OK)
		return nullptr;
	std::lock_guard<std::mutex> lock(fLock);
	fHeadless = headless;
	return headless;
}

bool
DisplayServer::EnsureConnected()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fConnected || fTried)
			return fConnected;
	}
	return Connect() == B_OK;
}

bool
DisplayServer::IsConnected() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fConnected;
}

bool
DisplayServer::IsHeadless() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fHeadless != nullptr;
}

std::string
DisplayServer::ErrorText() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fError;
}

BRect
DisplayServer::ScreenFrame() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fScreenFrame;
}

status_t
DisplayServer::_Start(std::unique_ptr<DisplayBackend> backend)
{
	// The back end opens in the server's thread, where all its calls
	// happen; the caller waits for the outcome.
	std::promise<status_t> opened;
	std::future<status_t> result = opened.get_future();
	DisplayBackend* raw = backend.get();
	{
		std::lock_guard<std::mutex> lock(fLock);
		fBackend = std::move(backend);
		fQuit = false;
	}
	fThread = std::thread([this, raw, &opened] {
		status_t status = raw->Open(this);
		{
			std::lock_guard<std::mutex> lock(fLock);
			if (status == B_OK) {
				fConnected = true;
				fScreenFrame = raw->ScreenFrame();
			}
		}
		opened.set_value(status);
		if (status != B_OK)
			return;
		_Run();
		// Closed in the thread that opened it: the system's display
		// connection belongs to this thread.
		raw->Close();
	});
	status_t status = result.get();
	if (status != B_OK) {
		fThread.join();
		std::lock_guard<std::mutex> lock(fLock);
		fError = fError.empty() ? "the display cannot be opened" : fError;
		if (SdlBackend* sdl = dynamic_cast<SdlBackend*>(fBackend.get()))
			fError = sdl->ErrorText();
		fBackend.reset();
	}
	return status;
}

void
DisplayServer::Disconnect()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!fConnected)
			return;
		fQuit = true;
	}
	fBackend->Wake();
	fThread.join();
	std::lock_guard<std::mutex> lock(fLock);
	fBackend.reset();
	fHeadless = nullptr;
	fConnected = false;
	fTried = false;
	fRequests.clear();
	fPointers.clear();
}

void
DisplayServer::_Run()
{
	for (;;) {
		_RunRequests();
		{
			std::lock_guard<std::mutex> lock(fLock);
			if (fQuit)
				return;
		}
		fBackend->WaitForEvents();
	}
}

void
DisplayServer::_Submit(Request request)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!fConnected)
		return;
	fRequests.push_back(std::move(request));
	fBackend->Wake();
}

void
DisplayServer::_RunRequests()
{
	std::vector<Request> requests;
	{
		std::lock_guard<std::mutex> lock(fLock);
		requests.swap(fRequests);
	}
	for (Request& request : requests)
		request(*fBackend);
}

void
DisplayServer::HandleEvent(const DisplayEvent& event)
{
	_UpdatePointer(event);
	BMessage message = MessageForEvent(event);
	if (message.what != 0)
		BLooper::PostToToken(event.surface, -1, message, false);
}

void
DisplayServer::_UpdatePointer(const DisplayEvent& event)
{
	switch (event.type) {
	case DisplayEventType::MouseDown:
	case DisplayEventType::MouseUp:
	case DisplayEventType::MouseMoved:
	case DisplayEventType::MouseExited:
		break;
	default:
		return;
	}
	std::lock_guard<std::mutex> lock(fLock);
	Pointer& pointer = fPointers[event.surface];
	pointer.where = event.where;
	pointer.buttons = event.buttons;
}

void
DisplayServer::CreateSurface(const SurfaceLayout& layout)
{
	_Submit([layout](DisplayBackend& backend) { backend.CreateSurface(layout); });
}

void
DisplayServer::DestroySurface(int32 surface)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fPointers.erase(surface);
	}
	_Submit([surface](DisplayBackend& backend) { backend.DestroySurface(surface); });
}

void
DisplayServer::SetSurfaceVisible(int32 surface, bool visible)
{
	_Submit([=](DisplayBackend& backend) { backend.SetSurfaceVisible(surface, visible); });
}

void
DisplayServer::SetSurfaceFrame(int32 surface, BRect frame)
{
	_Submit([=](DisplayBackend& backend) { backend.SetSurfaceFrame(surface, frame); });
}

void
DisplayServer::SetSurfaceTitle(int32 surface, const std::string& title)
{
	_Submit([=](DisplayBackend& backend) { backend.SetSurfaceTitle(surface, title); });
}

void
DisplayServer::ActivateSurface(int32 surface)
{
	_Submit([=](DisplayBackend& backend) { backend.ActivateSurface(surface); });
}

void
DisplayServer::Present(int32 surface, const uint32* pixels, int32 width, int32 height,
    int32 strideInPixels, const std::vector<BRect>& rects)
{
	auto request = std::make_shared<PresentRequest>();
	request->surface = surface;
	request->bufferWidth = width;
	request->bufferHeight = height;
	BRect bounds(0, 0, width - 1, height - 1);
	for (BRect rect : rects) {
		rect = rect & bounds;
		if (!rect.IsValid())
			continue;
		request->rects.push_back(rect);
		for (int32 y = int32(rect.top); y <= int32(rect.bottom); y++) {
			const uint32* row = pixels + size_t(y) * strideInPixels;
			request->pixels.insert(
			    request->pixels.end(), row + int32(rect.left), row + int32(rect.right) + 1);
		}
	}
	if (request->rects.empty())
		return;
	_Submit([request](DisplayBackend& backend) { backend.Present(*request); });
}

bool
DisplayServer::GetPointer(int32 surface, BPoint* where, uint32* buttons) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fPointers.find(surface);
	if (found == fPointers.end())
		return false;
	*where = found->second.where;
	*buttons = found->second.buttons;
	return true;
}

status_t
DisplayServer::SetClipboardText(const std::string& text)
{
	if (!IsConnected())
		return B_NO_DISPLAY;
	auto done = std::make_shared<std::promise<status_t>>();
	std::future<status_t> result = done->get_future();
	_Submit(
	    [text, done](DisplayBackend& backend) { done->set_value(backend.SetClipboardText(text)); });
	return result.wait_for(std::chrono::seconds(5)) == std::future_status::ready ? result.get()
	                                                                             : B_TIMED_OUT;
}

status_t
DisplayServer::GetClipboardText(std::string* text)
{
	if (!IsConnected())
		return B_NO_DISPLAY;
	auto done = std::make_shared<std::promise<status_t>>();
	auto copy = std::make_shared<std::string>();
	std::future<status_t> result = done->get_future();
	_Submit([copy, done](DisplayBackend& backend) {
		done->set_value(backend.GetClipboardText(copy.get()));
	});
	if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
		return B_TIMED_OUT;
	status_t status = result.get();
	if (status == B_OK)
		*text = *copy;
	return status;
}

void
DisplayServer::Sync()
{
	if (!IsConnected())
		return;
	auto done = std::make_shared<std::promise<void>>();
	std::future<void> result = done->get_future();
	_Submit([done](DisplayBackend&) { done->set_value(); });
	result.wait_for(std::chrono::seconds(5));
}
