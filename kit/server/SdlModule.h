// The SDL back end, for screens without X (a Wayland compositor alone),
// lives in a module of its own, so that a program on X never loads SDL and
// the fifty libraries it pulls in. This finds and loads the module; what
// crosses its edge is the DisplayBackend interface only.
#pragma once

#include <memory>
#include <string>

#include <server/DisplayBackend.h>

class SdlModule {
public:
	static constexpr const char* kModuleName = "people-zem-sdl.so";
	static constexpr const char* kEntryName = "ZemSdlBackend";

	// Sets the variables SDL reads as it starts (it takes the window class
	// from the environment alone). Called before the server's thread
	// starts, since changing the environment while another thread reads it
	// can crash that thread.
	static void PrepareEnvironment();
	// A new SDL back end, or null with the reason in *error.
	static std::unique_ptr<DisplayBackend> Create(std::string* error);
};
