#include "Headless.h"

#include <gtest/gtest.h>

#include <app/Messenger.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>

namespace headless {

HeadlessBackend*
Start()
{
	HeadlessBackend* backend = DisplayServer::Default()->ConnectHeadless();
	EXPECT_NE(backend, nullptr) << "the real screen is connected; tests need the headless one";
	return backend;
}

int32
Surface(const BWindow* window)
{
	return window->_SurfaceToken();
}

status_t
Flush(BWindow* window)
{
	// Input injected so far is in the window's queue already.
	status_t status = window->Sync();
	DisplayServer::Default()->Sync();
	return status;
}

uint32
Pixel(const BWindow* window, int32 x, int32 y)
{
	HeadlessBackend* backend = Start();
	return backend != nullptr ? backend->PixelAt(Surface(window), x, y) : 0;
}

status_t
SavePNG(const BWindow* window, const std::string& path)
{
	HeadlessBackend* backend = Start();
	return backend != nullptr ? backend->WritePNG(Surface(window), path.c_str()) : B_NO_INIT;
}

void
Quit(BWindow* window)
{
	if (window->Lock())
		window->Quit();
}

void
Quit(const BMessenger& window)
{
	// The lock keeps the window from going until it is told to.
	if (!window.LockTarget())
		return;
	BLooper* looper = nullptr;
	window.Target(&looper);
	if (looper != nullptr)
		looper->Quit();
}

} // namespace headless
