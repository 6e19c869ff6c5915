#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Clipboard.h>
#include <app/Looper.h>
#include <app/Message.h>
#include <server/ComposeCache.h>
#include <server/DisplayScale.h>
#include <server/DisplayServer.h>
#include <server/HeadlessBackend.h>
#include <server/SdlModule.h>
#include <server/XlibBackend.h>
#include <storage/EntryRef.h>
#include <support/OS.h>

namespace {

// A screen answers its first request in milliseconds; one that is stopped
// or hung never does, and the program must not wait for it unseen.
constexpr bigtime_t kOpenTimeout = 10000000;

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

// The byte offset of a character of UTF-8 text; the end for one past it.
int32
ByteOffset(const std::string& text, int32 characters)
{
	int32 offset = 0;
	int32 size = int32(text.size());
	for (int32 seen = 0; seen < characters && offset < size; seen++) {
		offset++;
		while (offset < size && (uint8(text[size_t(offset)]) & 0xc0) == 0x80)
			offset++;
	}
	return offset;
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
	case DisplayEventType::TextEditing: {
		message.what = B_INPUT_METHOD_EVENT;
		message.AddInt32("be:opcode", 2);
		message.AddString("be:string", event.bytes);
		int32 start = ByteOffset(event.bytes, event.selectionStart);
		message.AddInt32("be:selection", start);
		message.AddInt32("be:selection",
		    ByteOffset(event.bytes, event.selectionStart + std::max(event.selectionLength, 0)));
		break;
	}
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
	case DisplayEventType::ModifiersChanged:
		message.what = B_MODIFIERS_CHANGED;
		message.AddInt64("when", event.when);
		message.AddInt32("modifiers", int32(event.modifiers));
		break;
	case DisplayEventType::FilesDropped:
		break;
	}
	return message;
}

// The logical pixel a screen pixel lies in.
float
LogicalCoordinate(float screen, int32 scale)
{
	return scale == 1 ? screen : std::floor(screen / float(scale));
}

// A size given as the last pixel's coordinate; a partly covered logical
// pixel counts, so the window's buffer covers the whole surface.
float
LogicalExtent(float screen, int32 scale)
{
	return scale == 1 ? screen : std::ceil((screen + 1) / float(scale)) - 1;
}

bool
HasDisplayVariable()
{
	const char* x11 = getenv("DISPLAY");
	const char* wayland = getenv("WAYLAND_DISPLAY");
	return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

bool
IsSet(const char* variable)
{
	const char* value = getenv(variable);
	return value != nullptr && value[0] != '\0';
}

// X through Xlib wherever there is an X server, unless the user asks for
// SDL by name (ZEM_DISPLAY_BACKEND=sdl), to tell a fault of ours from one
// of the screen's.
bool
UsesXlib()
{
	const char* wanted = getenv("ZEM_DISPLAY_BACKEND");
	return IsSet("DISPLAY") && (wanted == nullptr || std::string(wanted) != "sdl");
}

// The screen the variables name, for messages.
std::string
DisplayName()
{
	const char* x11 = getenv("DISPLAY");
	if (x11 != nullptr && x11[0] != '\0')
		return std::string("the X server at DISPLAY=") + x11;
	const char* wayland = getenv("WAYLAND_DISPLAY");
	return std::string("the Wayland compositor at WAYLAND_DISPLAY=")
	    + (wayland != nullptr ? wayland : "");
}

// The system clipboard of whatever screen is connected.
class ServerClipboard : public BClipboardSystem {
public:
	status_t GetText(std::string* text) override
	{
		DisplayServer* server = DisplayServer::Default();
		return server->IsConnected() ? server->GetClipboardText(text) : B_NO_INIT;
	}

	status_t SetText(const std::string& text) override
	{
		DisplayServer* server = DisplayServer::Default();
		return server->IsConnected() ? server->SetClipboardText(text) : B_NO_INIT;
	}
};

} // namespace

DisplayServer::DisplayServer() = default;

DisplayServer::~DisplayServer() { Disconnect(); }

DisplayServer*
DisplayServer::Default()
{
	// Never destroyed: window threads may still talk to it while static
	// objects are torn down at exit.
	static DisplayServer* sServer = [] {
		BClipboard::SetSystem(new ServerClipboard);
		return new DisplayServer;
	}();
	return sServer;
}

status_t
DisplayServer::Connect()
{
	status_t status = _BeginReal();
	return status == kOpening ? _FinishOpening() : status;
}

void
DisplayServer::BeginConnect()
{
	static_cast<void>(_BeginReal());
}

status_t
DisplayServer::_BeginReal()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fConnected)
			return fHeadless == nullptr ? B_OK : B_NOT_ALLOWED;
		if (fOpening.valid())
			return kOpening;
		fTried = true;
		if (!HasDisplayVariable()) {
			fError = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
			return B_NO_DISPLAY;
		}
		// The system's display library is stuck in an earlier attempt.
		if (fOpenHangs)
			return B_TIMED_OUT;
	}
	// Before the library starts, and before the server's thread does:
	// changing the environment while another thread reads it can crash it.
	if (IsSet("DISPLAY"))
		ComposeCache::Prepare();
	SdlModule::PrepareEnvironment();
	if (UsesXlib()) {
		// A Wayland compositor may still show windows when its X server
		// does not answer.
		Fallback fallback;
		if (IsSet("WAYLAND_DISPLAY"))
			fallback = [](std::string* error) { return SdlModule::Create(error); };
		_BeginOpening(std::make_unique<XlibBackend>(), kOpenTimeout, std::move(fallback));
		return kOpening;
	}
	std::string error;
	std::unique_ptr<DisplayBackend> sdl = SdlModule::Create(&error);
	if (sdl == nullptr) {
		std::lock_guard<std::mutex> lock(fLock);
		fError = "no display: " + error;
		return B_NO_DISPLAY;
	}
	_BeginOpening(std::move(sdl), kOpenTimeout);
	return kOpening;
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
	if (_Start(std::move(backend), B_INFINITE_TIMEOUT) != B_OK)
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
		if ((fConnected || fTried) && !fOpening.valid())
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
	int32 scale = fForcedScale != 0 ? fForcedScale : fScreenScale;
	return BRect(LogicalCoordinate(fScreenFrame.left, scale),
	    LogicalCoordinate(fScreenFrame.top, scale), LogicalExtent(fScreenFrame.right, scale),
	    LogicalExtent(fScreenFrame.bottom, scale));
}

BRect
DisplayServer::WorkArea()
{
	// Shared: a server that does not answer in time writes it later.
	auto answer = std::make_shared<BRect>();
	status_t status = _CallAndWait([answer](DisplayBackend& backend) {
		*answer = backend.WorkArea();
		return B_OK;
	});
	BRect area = status == B_OK ? *answer : BRect();
	if (!area.IsValid())
		return ScreenFrame();
	int32 scale = Scale();
	return BRect(LogicalCoordinate(area.left, scale), LogicalCoordinate(area.top, scale),
	    LogicalExtent(area.right, scale), LogicalExtent(area.bottom, scale));
}

void
DisplayServer::SetIcons(const std::vector<IconImage>& icons)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fIcons = icons;
	}
	_Submit([icons](DisplayBackend& backend) { backend.SetIcons(icons); });
}

void
DisplayServer::SetActivation(const LaunchActivation& activation)
{
	_Submit([activation](DisplayBackend& backend) { backend.SetActivation(activation); });
}

void
DisplayServer::CompleteStartup()
{
	_Submit([](DisplayBackend& backend) { backend.CompleteStartup(); });
}

int32
DisplayServer::Scale() const
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fForcedScale != 0)
		return fForcedScale;
	return fConnected ? fScreenScale : 1;
}

void
DisplayServer::SetScale(int32 scale)
{
	std::lock_guard<std::mutex> lock(fLock);
	fForcedScale = std::clamp(scale, int32(0), kMaxDisplayScale);
}

int32
DisplayServer::_ScaleOf(int32 surface) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaceScales.find(surface);
	return found != fSurfaceScales.end() ? found->second.scale : 1;
}

BRect
DisplayServer::_ScreenFrame(int32 surface, BRect frame)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fSurfaceScales.find(surface);
	if (found == fSurfaceScales.end())
		return frame;
	SurfaceScale& state = found->second;
	BRect screenFrame = ScaledRect(frame, state.scale);
	// A window the user left at an odd screen position stays there when
	// the program resizes it.
	if (LogicalCoordinate(state.screenOrigin.x, state.scale) == frame.left
	    && LogicalCoordinate(state.screenOrigin.y, state.scale) == frame.top)
		screenFrame.OffsetTo(state.screenOrigin);
	state.screenOrigin = screenFrame.LeftTop();
	return screenFrame;
}

status_t
DisplayServer::_Start(std::unique_ptr<DisplayBackend> backend, bigtime_t timeout)
{
	_BeginOpening(std::move(backend), timeout);
	return _FinishOpening();
}

void
DisplayServer::_BeginOpening(
    std::unique_ptr<DisplayBackend> backend, bigtime_t timeout, Fallback fallback)
{
	// The back end opens in the server's thread, where all its calls
	// happen; the caller waits for the outcome, shared with the thread
	// since the caller may stop waiting first.
	auto opening = std::make_shared<std::promise<status_t>>();
	DisplayBackend* raw = backend.get();
	{
		std::lock_guard<std::mutex> lock(fLock);
		fBackend = std::move(backend);
		fQuit = false;
		fOpenFinished = false;
		fOpening = opening->get_future().share();
		fOpeningDeadline
		    = timeout == B_INFINITE_TIMEOUT ? B_INFINITE_TIMEOUT : system_time() + timeout;
	}
	fThread = std::thread([this, raw, opening, fallback = std::move(fallback)]() mutable {
		status_t status = raw->Open(this);
		if (status != B_OK && fallback)
			status = _OpenFallback(fallback, &raw);
		{
			std::lock_guard<std::mutex> lock(fLock);
			fOpenFinished = true;
			if (fBackend.get() != raw) {
				// Given up on: the back end is this thread's to close.
				std::unique_ptr<DisplayBackend> abandoned(raw);
				if (status == B_OK)
					abandoned->Close();
				fOpenHangs = false;
				return;
			}
			if (status == B_OK) {
				fConnected = true;
				fScreenFrame = raw->ScreenFrame();
				fScreenScale = std::clamp(raw->Scale(), int32(1), kMaxDisplayScale);
				// Given before the screen was there.
				if (!fIcons.empty())
					raw->SetIcons(fIcons);
			}
		}
		if (status == B_OK)
			_SetWakeTarget(raw);
		opening->set_value(status);
		if (status != B_OK)
			return;
		_Run();
		// No wake-up reaches a back end that is closing.
		_SetWakeTarget(nullptr);
		// Closed in the thread that opened it: the system's display
		// connection belongs to this thread.
		raw->Close();
	});
}

status_t
DisplayServer::_OpenFallback(const Fallback& fallback, DisplayBackend** raw)
{
	std::string error;
	std::unique_ptr<DisplayBackend> next = fallback(&error);
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Given up on meanwhile: the first back end is this thread's.
		if (next == nullptr || fBackend.get() != *raw)
			return B_NO_DISPLAY;
		// The first one never opened, so it has nothing to close.
		fBackend = std::move(next);
		*raw = fBackend.get();
	}
	// SDL tries X too, and its message names both.
	return (*raw)->Open(this);
}

status_t
DisplayServer::_FinishOpening()
{
	std::shared_future<status_t> result;
	bigtime_t deadline;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!fOpening.valid())
			return fConnected ? B_OK : B_ERROR;
		result = fOpening;
		deadline = fOpeningDeadline;
	}
	bool answered = deadline == B_INFINITE_TIMEOUT
	    || result.wait_for(
	           std::chrono::microseconds(std::max<bigtime_t>(deadline - system_time(), 0)))
	        == std::future_status::ready;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Another caller waited for the same opening and has settled it.
		if (!fOpening.valid())
			return answered ? result.get() : B_TIMED_OUT;
		fOpening = std::shared_future<status_t>();
	}
	if (!answered && _AbandonOpening())
		return B_TIMED_OUT;
	status_t status = result.get();
	if (status != B_OK) {
		fThread.join();
		std::lock_guard<std::mutex> lock(fLock);
		fError = fError.empty() ? "the display cannot be opened" : fError;
		if (fBackend != nullptr && !fBackend->ErrorText().empty())
			fError = fBackend->ErrorText();
		fBackend.reset();
	}
	return status;
}

bool
DisplayServer::_AbandonOpening()
{
	std::lock_guard<std::mutex> lock(fLock);
	// Opened or failed just now: the outcome is on its way.
	if (fOpenFinished)
		return false;
	// Should the thread still finish opening, it sees that the back end is
	// no longer ours and closes it.
	static_cast<void>(fBackend.release());
	fThread.detach();
	fOpenHangs = true;
	fError = DisplayName() + " does not answer";
	return true;
}

void
DisplayServer::Disconnect()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!fConnected)
			return;
		fQuit = true;
		// Under the lock: once the server thread has seen fQuit it closes
		// the back end, and nobody may wake it any more.
		fBackend->Wake();
	}
	fThread.join();
	std::lock_guard<std::mutex> lock(fLock);
	fBackend.reset();
	fHeadless = nullptr;
	fConnected = false;
	fTried = false;
	fScreenScale = 1;
	fRequests.clear();
	fPointers.clear();
	fSurfaceScales.clear();
}

void
DisplayServer::_Run()
{
	for (;;) {
		_RunRequests();
		{
			std::unique_lock<std::mutex> lock(fLock);
			if (fQuit) {
				// The back end is closed once no window's thread uses it.
				fCondition.wait(lock, [this] { return fDirectPresents == 0; });
				return;
			}
		}
		fBackend->WaitForEvents();
	}
}

void
DisplayServer::_SetWakeTarget(DisplayBackend* backend)
{
	std::lock_guard<std::mutex> lock(fWakeLock);
	fWakeTarget = backend;
}

bool
DisplayServer::_Submit(Request request)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!fConnected || fQuit)
			return false;
		// Requests queued already have woken the thread, or are about to,
		// and it takes this one with them.
		bool woken = !fRequests.empty();
		fRequests.push_back(std::move(request));
		if (woken)
			return true;
	}
	// Outside fLock: the woken thread takes it at once, and would only
	// wait for us to let go.
	std::lock_guard<std::mutex> lock(fWakeLock);
	if (fWakeTarget != nullptr)
		fWakeTarget->Wake();
	return true;
}

void
DisplayServer::_RunRequests()
{
	std::vector<Request> requests;
	{
		std::unique_lock<std::mutex> lock(fLock);
		fCondition.wait(lock, [this] { return fDirectPresents == 0; });
		requests.swap(fRequests);
		fRunning = !requests.empty();
	}
	if (requests.empty())
		return;
	for (Request& request : requests)
		request(*fBackend);
	std::lock_guard<std::mutex> lock(fLock);
	fRunning = false;
	fCondition.notify_all();
}

void
DisplayServer::HandleEvent(const DisplayEvent& screenEvent)
{
	if (screenEvent.type == DisplayEventType::FilesDropped) {
		_PostDrop(screenEvent);
		return;
	}
	DisplayEvent event = _ToLogical(screenEvent);
	_UpdatePointer(event);
	BMessage message = MessageForEvent(event);
	// Each window's thread handles its own activations; the order they
	// happened in is only known here.
	if (event.type == DisplayEventType::Activated && event.active)
		message.AddInt64("zem:order", ++fActivations);
	if (message.what != 0)
		BLooper::PostToToken(event.surface, -1, message, LooperTarget::kLooper);
}

void
DisplayServer::_PostDrop(const DisplayEvent& event)
{
	// Dropped files are the program's business, whichever window took them.
	BMessage message(B_SIMPLE_DATA);
	for (const std::string& path : event.paths) {
		entry_ref ref;
		if (get_ref_for_path(path.c_str(), &ref) == B_OK)
			message.AddRef("refs", &ref);
	}
	if (message.IsEmpty())
		return;
	message.AddBool("zem:dropped", true);
	message.AddInt32("zem:surface", event.surface);
	be_app_messenger.SendMessage(&message);
}

DisplayEvent
DisplayServer::_ToLogical(const DisplayEvent& screenEvent)
{
	int32 scale;
	{
		std::lock_guard<std::mutex> lock(fLock);
		auto found = fSurfaceScales.find(screenEvent.surface);
		if (found == fSurfaceScales.end())
			return screenEvent;
		if (screenEvent.type == DisplayEventType::Moved)
			found->second.screenOrigin = screenEvent.where;
		scale = found->second.scale;
	}
	DisplayEvent event = screenEvent;
	if (scale == 1)
		return event;
	event.where
	    = BPoint(LogicalCoordinate(event.where.x, scale), LogicalCoordinate(event.where.y, scale));
	if (event.type == DisplayEventType::Resized) {
		event.width = LogicalExtent(event.width, scale);
		event.height = LogicalExtent(event.height, scale);
	}
	return event;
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

int32
DisplayServer::CreateSurface(const SurfaceLayout& layout)
{
	int32 scale = Scale();
	SurfaceLayout screenLayout = layout;
	screenLayout.frame = ScaledRect(layout.frame, scale);
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!fConnected)
			return 1;
		fSurfaceScales[layout.token] = SurfaceScale { scale, screenLayout.frame.LeftTop() };
	}
	_Submit([this, screenLayout](DisplayBackend& backend) {
		backend.CreateSurface(screenLayout);
		CaretBlinking blinking = backend.Blinking();
		std::lock_guard<std::mutex> lock(fLock);
		fBlinking = blinking;
	});
	return scale;
}

CaretBlinking
DisplayServer::Blinking() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fBlinking;
}

void
DisplayServer::DestroySurface(int32 surface)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fPointers.erase(surface);
		fSurfaceScales.erase(surface);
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
	BRect screenFrame = _ScreenFrame(surface, frame);
	_Submit([=](DisplayBackend& backend) { backend.SetSurfaceFrame(surface, screenFrame); });
}

void
DisplayServer::SetTextInputRect(int32 surface, BRect rect)
{
	int32 scale = _ScaleOf(surface);
	BRect screenRect = ScaledRect(rect, scale);
	_Submit([=](DisplayBackend& backend) { backend.SetTextInputRect(surface, screenRect); });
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
DisplayServer::Present(
    int32 surface, std::shared_ptr<const SurfaceBuffer> buffer, const std::vector<BRect>& rects)
{
	if (buffer == nullptr)
		return;
	auto request = std::make_shared<PresentRequest>();
	request->surface = surface;
	BRect bounds(0, 0, buffer->Width() - 1, buffer->Height() - 1);
	for (BRect rect : rects) {
		rect = rect & bounds;
		if (rect.IsValid())
			request->rects.push_back(rect);
	}
	if (request->rects.empty())
		return;
	request->buffer = std::move(buffer);
	if (_PresentDirect(*request))
		return;
	_Submit([request](DisplayBackend& backend) { backend.Present(*request); });
}

bool
DisplayServer::_PresentDirect(const PresentRequest& request)
{
	int64 pixels = 0;
	for (const BRect& rect : request.rects)
		pixels += int64(rect.IntegerWidth() + 1) * (rect.IntegerHeight() + 1);
	if (pixels > kDirectPresentPixels)
		return false;
	DisplayBackend* backend;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!fConnected || fQuit || fRunning || !fRequests.empty() || fBackend == nullptr)
			return false;
		backend = fBackend.get();
		// The server's thread starts no request this present would overtake,
		// and does not close the back end, until it is out.
		fDirectPresents++;
	}
	// Outside fLock: a screen that stops reading holds this window's
	// thread, not every window that presents.
	bool shown = backend->PresentDirect(request);
	std::lock_guard<std::mutex> lock(fLock);
	fDirectPresents--;
	fCondition.notify_all();
	return shown;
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
DisplayServer::_CallAndWait(std::function<status_t(DisplayBackend&)> call)
{
	auto done = std::make_shared<std::promise<status_t>>();
	std::future<status_t> result = done->get_future();
	if (!_Submit([call = std::move(call), done](
	                 DisplayBackend& backend) { done->set_value(call(backend)); }))
		return B_NO_DISPLAY;
	// A server that stopped answering must not hang the window asking.
	if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
		return B_TIMED_OUT;
	return result.get();
}

status_t
DisplayServer::SetClipboardText(const std::string& text)
{
	return _CallAndWait([text](DisplayBackend& backend) { return backend.SetClipboardText(text); });
}

status_t
DisplayServer::GetClipboardText(std::string* text)
{
	return _ReadText(&DisplayBackend::GetClipboardText, text);
}

void
DisplayServer::SetPrimarySelectionText(const std::string& text)
{
	_Submit([text](DisplayBackend& backend) { backend.SetPrimarySelectionText(text); });
}

status_t
DisplayServer::GetPrimarySelectionText(std::string* text)
{
	return _ReadText(&DisplayBackend::GetPrimarySelectionText, text);
}

status_t
DisplayServer::_ReadText(status_t (DisplayBackend::*read)(std::string*), std::string* text)
{
	// The copy outlives a call that timed out.
	auto copy = std::make_shared<std::string>();
	status_t status = _CallAndWait(
	    [copy, read](DisplayBackend& backend) { return (backend.*read)(copy.get()); });
	if (status == B_OK)
		*text = *copy;
	return status;
}

void
DisplayServer::Sync()
{
	auto done = std::make_shared<std::promise<void>>();
	std::future<void> result = done->get_future();
	if (!_Submit([done](DisplayBackend&) { done->set_value(); }))
		return;
	result.wait_for(std::chrono::seconds(5));
	// Done once the batch that carried it has ended, so that a small
	// present made next is shown from its own thread.
	std::unique_lock<std::mutex> lock(fLock);
	fCondition.wait_for(lock, std::chrono::seconds(5), [this] { return !fRunning || fQuit; });
}
