// The OpenGL 3.3 core backend on the game window's SDL GL context: the display modes and the
// device's creation (gl_modes.cpp); draws and present (gl_device.cpp); textures, surfaces and
// stream buffers (gl_resources); the programs (gl_programs); the shadow of the context's
// state (gl_shadow.h). Its Present hands the screenshots of the test switches their picture.
#pragma once
#include "platform/gfx/device.h"

struct SDL_Window;

GfxSystem* GlGfxCreateSystem();
// A device on the window's current GL context, which it owns from here on.
GfxDevice* GlNewDevice(SDL_Window* window, void* context, const D3DPRESENT_PARAMETERS& params);
