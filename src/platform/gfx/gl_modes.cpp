/*
 * Reports the single display adapter's modes and capabilities through the GfxSystem interface, and
 * creates the GL device. The constructor reads the desktop mode and SDL's mode list for display 0
 * once, so every later query answers from that stored list without asking SDL again. The mode
 * queries accept every stored mode in either of two colour formats and rewrite the format on the
 * way out. CreateDevice finds the SDL window behind the handle, makes a GL context current on it
 * and keeps it only at version 3.3 or above, then passes window, context and parameters to
 * GlNewDevice. GlGfxCreateSystem builds the system only after platform video starts.
 */
#include <cstdio>
#include <vector>
#include "platform/gfx/ff_shader.h"
#include "platform/gfx/gl_calls.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/window_sdl.h"

namespace {

class GlSystem : public GfxSystem {
public:
    GlSystem()
    {
        SDL_DisplayMode desk;
        // When SDL cannot report the desktop, a fixed 800x600, 60 Hz, 32-bit desktop is assumed,
        // so GetAdapterDisplayMode and the classic-size filter below still have a size.
        if (SDL_GetDesktopDisplayMode(0, &desk) == 0)
            desktop_ = Convert(desk);
        else
            desktop_ = {800, 600, 60, D3DFMT_X8R8G8B8};
        // Modes SDL fails to describe are skipped rather than stored as zeros.
        int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) == 0)
                modes_.push_back(Convert(m));
        }
        // The classic sizes that fit the desktop are offered too (windowed play, small screens).
        static const unsigned classic[][2] = {{640, 480}, {800, 600}, {1024, 768}};
        for (auto& c : classic) {
            // A classic size is added only when both sides fit the desktop and SDL has not already
            // listed it; e.g. on a 1280x720 desktop 1024x768 is dropped because 768 > 720, while a
            // missing 640x480 is added with the desktop's refresh rate and format.
            if (c[0] > desktop_.Width || c[1] > desktop_.Height)
                continue;
            bool have = false;
            for (auto& m : modes_)
                have |= m.Width == c[0] && m.Height == c[1];
            if (!have)
                modes_.push_back({c[0], c[1], desktop_.RefreshRate, desktop_.Format});
        }
        // Keeps the list non-empty, so EnumAdapterModes at index 0 succeeds for either accepted
        // format.
        if (modes_.empty())
            modes_.push_back(desktop_);
    }
    static D3DDISPLAYMODE Convert(const SDL_DisplayMode& m)
    {
        D3DDISPLAYMODE d;
        d.Width = (unsigned)m.w;
        d.Height = (unsigned)m.h;
        d.RefreshRate = (unsigned)m.refresh_rate;
        // Only 16-bit modes map to R5G6B5; any other depth, 24 or 30 bits included, is reported as
        // X8R8G8B8.
        d.Format = SDL_BITSPERPIXEL(m.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
        return d;
    }
    unsigned GetAdapterCount() override { return 1; }
    GfxResult GetAdapterDisplayMode(unsigned adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter != 0 || !mode)
            return D3DERR_INVALIDCALL;
        *mode = desktop_;
        return D3D_OK;
    }
    unsigned GetAdapterModeCount(unsigned adapter, D3DFORMAT format) override
    {
        // Every stored mode counts once for an accepted format; any other adapter or format gives
        // zero.
        unsigned n = 0;
        for (auto& m : modes_)
            n += adapter == 0 && Matches(m, format);
        return n;
    }
    static bool Matches(const D3DDISPLAYMODE& m, D3DFORMAT f)
    {
        // The GL visual does any depth of colour: every mode is offered in either format.
        (void)m;
        return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5;
    }
    GfxResult EnumAdapterModes(unsigned adapter, D3DFORMAT format, unsigned index, D3DDISPLAYMODE* mode) override
    {
        if (adapter != 0 || !mode)
            return D3DERR_INVALIDCALL;
        unsigned n = 0;
        for (auto& m : modes_) {
            if (!Matches(m, format))
                continue;
            // The index counts only matching modes, so valid values run from 0 to
            // GetAdapterModeCount - 1; the returned copy carries the requested format in place of
            // the stored one.
            if (n++ == index) {
                *mode = m;
                mode->Format = format;
                return D3D_OK;
            }
        }
        return D3DERR_INVALIDCALL;
    }
    GfxResult CheckDeviceType(unsigned adapter, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT backBuffer, int) override
    {
        // The back buffer must use the display's own format, and that format must be one of the
        // two the modes report.
        if (adapter != 0 || display != backBuffer)
            return D3DERR_NOTAVAILABLE;
        return display == D3DFMT_X8R8G8B8 || display == D3DFMT_R5G6B5 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    GfxResult CheckDepthStencilMatch(unsigned adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depth) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        // The three depth formats are accepted whatever the colour formats are.
        return depth == D3DFMT_D24S8 || depth == D3DFMT_D24X8 || depth == D3DFMT_D16 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    GfxResult GetDeviceCaps(unsigned adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (adapter != 0 || !caps)
            return D3DERR_INVALIDCALL;
        *caps = D3DCAPS9();
        // Every capability not set below reads as zero from the reset just above.
        caps->DeviceType = type;
        // A GL 3.3 core context (required by CreateDevice) runs GLSL 3.30: shader model 2.0 and up.
        caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
        caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
        // The texture size limit is reported as a fixed value, not queried from a context.
        caps->MaxTextureWidth = caps->MaxTextureHeight = 4096;
        caps->MaxActiveLights = FF_MAX_LIGHTS;
        caps->MaxSimultaneousTextures = FF_MAX_STAGES;
        caps->MaxTextureBlendStages = FF_MAX_STAGES;
        return D3D_OK;
    }
    GfxResult CreateDevice(unsigned adapter, D3DDEVTYPE, void* focus, unsigned, D3DPRESENT_PARAMETERS* params,
                           GfxDevice** device) override
    {
        if (!device || !params || adapter != 0)
            return D3DERR_INVALIDCALL;
        *device = nullptr;
        // The present parameters' window takes priority over the focus window; if both are null,
        // the call fails before any context is made.
        void* handle = params->hDeviceWindow ? params->hDeviceWindow : focus;
        SDL_Window* window = handle ? GetSdlWindow((WindowHandle)handle) : nullptr;
        if (!window) {
            std::fprintf(stderr, "gfx: no window for the device\n");
            return D3DERR_INVALIDCALL;
        }
        SDL_GLContext ctx = SDL_GL_CreateContext(window);
        if (!ctx) {
            std::fprintf(stderr, "gfx: GL context failed: %s\n", SDL_GetError());
            return D3DERR_NOTAVAILABLE;
        }
        // The version query needs the new context current; the version is compared as
        // major*10+minor, so 3.2 gives 32 and fails, while 4.0 gives 40 and passes.
        SDL_GL_MakeCurrent(window, ctx);
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major * 10 + minor < 33) {
            std::fprintf(stderr, "gfx: OpenGL %d.%d is below 3.3\n", major, minor);
            // No device takes the rejected context, so it is deleted here.
            SDL_GL_DeleteContext(ctx);
            return D3DERR_NOTAVAILABLE;
        }
        *device = GlNewDevice(window, ctx, *params);
        return D3D_OK;
    }

private:
    D3DDISPLAYMODE desktop_;
    std::vector<D3DDISPLAYMODE> modes_;
};

} // namespace

GfxSystem* GlGfxCreateSystem()
{
    // Returns null when platform video cannot start; otherwise a system allocated with new.
    if (!PlatformVideoInit())
        return nullptr;
    return new GlSystem();
}
