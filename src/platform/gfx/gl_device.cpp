#include "platform/gfx/gl_device.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "platform/gfx/ff_shader.h"
#include "platform/gfx/gl_programs.h"
#include "platform/gfx/gl_resources.h"
#include "platform/gfx/gl_shadow.h"
#include "platform/gfx/state_device.h"
#include "platform/gfx/texture_base.h"
#include "platform/win/test_switches.h"
#include "platform/win/window_sdl.h"

unsigned long g_GlCallCount = 0;

namespace {

// Stream buffer sizes; a frame of the busiest scenes fits several times over.
constexpr size_t kVertexStreamBytes = 2u << 20;
constexpr size_t kIndexStreamBytes = 1u << 20;

GLenum CompareFunc(unsigned f)
{
    static const GLenum m[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f <= 8 ? m[f] : GL_ALWAYS;
}

GLenum BlendFactor(unsigned b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum BlendOp(unsigned op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum StencilOp(unsigned op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLint AddressMode(unsigned a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

class GlDevice : public GfxStateDevice {
public:
    GlDevice(SDL_Window* window, SDL_GLContext context, const D3DPRESENT_PARAMETERS& params)
        : window_(window), context_(context)
    {
        InitState(params);
        backBuffer_ = GfxSurfaceBase::NewBackBuffer(params.BackBufferFormat, params.BackBufferWidth,
                                                    params.BackBufferHeight);
        autoDepth_ = GfxSurfaceBase::NewAutoDepth(params.AutoDepthStencilFormat, params.BackBufferWidth,
                                                  params.BackBufferHeight);
        state_.renderTarget = backBuffer_;
        backBuffer_->AddRef();
        state_.depthStencil = autoDepth_;
        autoDepth_->AddRef();

        // One vertex array, bound for the device's life, over the two stream buffers.
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        vertexStream_.Create();
        indexStream_.Create();
        glGenSamplers(FF_MAX_STAGES, samplers_);
        glGenSamplers(1, &effectSampler_);
        glSamplerParameteri(effectSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(effectSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &fbo_);
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        ApplyPresentParams(params);
        backTarget_.Make(gl_, params.BackBufferWidth, params.BackBufferHeight);
    }

    GfxResult Present(const GfxRect*, const GfxRect*, void*, const void*) override
    {
        if (DeviceIsLost())
            return D3DERR_DEVICELOST;
        if (TestScreenshotDue()) {
            const std::vector<uint32_t> picture = backTarget_.Read(gl_);
            TestWriteScreenshot(backTarget_.Width(), backTarget_.Height(), picture.data());
        }
        backTarget_.Show(gl_, window_);
        SDL_GL_SwapWindow(window_);
        FrameDone();
        return D3D_OK;
    }

    GfxResult Clear(unsigned count, const GfxRect* rects, unsigned flags, unsigned colour, float z, unsigned stencil) override
    {
        BindTarget();
        gl_.ColorMask(0xF);
        gl_.DepthMask(true);
        gl_.StencilMask(0xFF);
        gl_.Cap(S_SCISSOR_TEST, GL_SCISSOR_TEST, true);
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET) {
            mask |= GL_COLOR_BUFFER_BIT;
            if (gl_.sent.Differs(S_CLEAR_COLOR, colour))
                glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                             (colour & 0xFF) / 255.0f, ((colour >> 24) & 0xFF) / 255.0f);
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            mask |= GL_DEPTH_BUFFER_BIT;
            if (gl_.sent.Differs(S_CLEAR_DEPTH, GfxFloatBits(z)))
                glClearDepth(z);
        }
        if (flags & D3DCLEAR_STENCIL) {
            mask |= GL_STENCIL_BUFFER_BIT;
            if (gl_.sent.Differs(S_CLEAR_STENCIL, stencil))
                glClearStencil((GLint)stencil);
        }
        const D3DVIEWPORT9& vp = state_.viewport;
        if (count && rects) {
            for (unsigned i = 0; i < count; ++i) {
                const GfxRect& r = rects[i];
                Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
                glClear(mask);
            }
        } else {
            Scissor((int)vp.x, (int)vp.y, (int)vp.width, (int)vp.height);
            glClear(mask);
        }
        // Draws set the scissor test as they need it.
        return D3D_OK;
    }

    GfxResult GetDeviceCaps(D3DCAPS9* caps) override
    {
        if (!caps)
            return D3DERR_INVALIDCALL;
        *caps = D3DCAPS9();
        caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
        caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
        GLint maxTex = 2048;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
        caps->MaxTextureWidth = caps->MaxTextureHeight = (unsigned)maxTex;
        caps->MaxActiveLights = FF_MAX_LIGHTS;
        caps->MaxSimultaneousTextures = FF_MAX_STAGES;
        caps->MaxTextureBlendStages = FF_MAX_STAGES;
        return D3D_OK;
    }

    GfxResult CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, GfxVertexDeclaration** decl) override
    {
        if (!elements || !decl)
            return D3DERR_INVALIDCALL;
        *decl = new GfxVertexDeclarationBase(elements);
        return D3D_OK;
    }

    GfxResult DrawPrimitiveUP(D3DPRIMITIVETYPE type, unsigned count, const void* vertices, unsigned stride) override
    {
        if (!vertices || !count || !stride)
            return D3DERR_INVALIDCALL;
        unsigned n = VertexCount(type, count);
        size_t first = 0;
        if (!Prepare(vertices, (size_t)n * stride, stride, &first))
            return D3DERR_INVALIDCALL;
        glDrawArrays(PrimitiveMode(type), (GLint)first, (GLsizei)n);
        ++draws_;
        return D3D_OK;
    }

    GfxResult DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, unsigned minIndex, unsigned numVertices, unsigned count,
                                     const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                     unsigned stride) override
    {
        if (!vertices || !indices || !count || !stride)
            return D3DERR_INVALIDCALL;
        unsigned n = VertexCount(type, count);
        size_t isize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        size_t first = 0;
        if (!Prepare(vertices, (size_t)(minIndex + numVertices) * stride, stride, &first))
            return D3DERR_INVALIDCALL;
        const size_t at = indexStream_.Write(indices, n * isize, isize);
        glDrawElementsBaseVertex(PrimitiveMode(type), (GLsizei)n, isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 (const void*)at, (GLint)first);
        ++draws_;
        return D3D_OK;
    }

    GfxResult CreateTexture(unsigned w, unsigned h, unsigned levels, unsigned usage, D3DFORMAT format, D3DPOOL pool,
                            GfxTexture** texture) override
    {
        if (!texture || !w || !h || w > 8192 || h > 8192)
            return D3DERR_INVALIDCALL;
        if (usage & D3DUSAGE_RENDERTARGET)
            levels = 1;
        *texture = new GlTexture(gl_, w, h, levels, usage, format, pool);
        return D3D_OK;
    }

    GfxResult CreateDepthStencilSurface(unsigned w, unsigned h, D3DFORMAT format, D3DMULTISAMPLE_TYPE, unsigned, int,
                                        GfxSurface** surface) override
    {
        if (!surface || !w || !h)
            return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC d;
        d.Format = format;
        d.Usage = D3DUSAGE_DEPTHSTENCIL;
        d.Width = w;
        d.Height = h;
        *surface = new GlDepthSurface(gl_, d);
        return D3D_OK;
    }

    GfxResult CreateProgram(const char* vs, const char* fs, GfxProgram** program, char* errors,
                            unsigned errorsSize) override
    {
        if (!program || !vs || !fs)
            return D3DERR_INVALIDCALL;
        *program = nullptr;
        std::string log;
        GLuint id = GlLinkProgram(vs, fs, &log);
        if (!id) {
            if (errors && errorsSize)
                std::snprintf(errors, errorsSize, "%s", log.c_str());
            return E_FAIL;
        }
        *program = new GlProgram(gl_, id);
        return D3D_OK;
    }

protected:
    ~GlDevice() override
    {
        ReleaseBindings();
        backBuffer_->Release();
        autoDepth_->Release();
        glUseProgram(0);
        ffPrograms_.Release();
        glDeleteSamplers(FF_MAX_STAGES, samplers_);
        glDeleteSamplers(1, &effectSampler_);
        glDeleteFramebuffers(1, &fbo_);
        backTarget_.Release();
        vertexStream_.Release();
        indexStream_.Release();
        glDeleteVertexArrays(1, &vao_);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }

    GfxResult OnReset(D3DPRESENT_PARAMETERS* params) override
    {
        D3DSURFACE_DESC d;
        backBuffer_->GetDesc(&d);
        backBuffer_->Release();
        backBuffer_ = GfxSurfaceBase::NewBackBuffer(d.Format, params->BackBufferWidth, params->BackBufferHeight);
        ApplyPresentParams(*params);
        backTarget_.Make(gl_, params->BackBufferWidth, params->BackBufferHeight);
        return D3D_OK;
    }
    GfxSurface* BackBufferSurface() override { return backBuffer_; }
    GfxSurface* AutoDepthSurface() override { return autoDepth_; }

public:
    GfxDeviceCounts Counts() const override
    {
        GfxDeviceCounts c;
        c.draws = draws_;
        c.driverCalls = g_GlCallCount;
        c.streamWraps = vertexStream_.Wraps() + indexStream_.Wraps();
        return c;
    }

private:
    void ApplyPresentParams(const D3DPRESENT_PARAMETERS& p)
    {
        if (p.Windowed) {
            SDL_SetWindowFullscreen(window_, 0);
            SDL_SetWindowSize(window_, (int)p.BackBufferWidth, (int)p.BackBufferHeight);
        } else {
            SDL_DisplayMode mode;
            if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
                mode.w = (int)p.BackBufferWidth;
                mode.h = (int)p.BackBufferHeight;
                mode.refresh_rate = (int)p.FullScreen_RefreshRateInHz;
                SDL_SetWindowDisplayMode(window_, &mode);
            }
            SDL_SetWindowSize(window_, (int)p.BackBufferWidth, (int)p.BackBufferHeight);
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
        }
        int interval = p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0
                       : p.PresentationInterval == D3DPRESENT_INTERVAL_TWO    ? 2
                                                                              : 1;
        if (SDL_GL_SetSwapInterval(interval) != 0 && interval == 2)
            SDL_GL_SetSwapInterval(1);
    }

    static unsigned VertexCount(D3DPRIMITIVETYPE type, unsigned n)
    {
        switch (type) {
        case D3DPT_POINTLIST: return n;
        case D3DPT_LINELIST: return n * 2;
        case D3DPT_LINESTRIP: return n + 1;
        case D3DPT_TRIANGLELIST: return n * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return n + 2;
        }
        return 0;
    }
    static GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
    {
        switch (type) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
        default: return GL_TRIANGLES;
        }
    }

    // Size of the current target and whether it is a texture (drawn upside down).
    void TargetInfo(unsigned* w, unsigned* h, bool* flipped)
    {
        D3DSURFACE_DESC d;
        state_.renderTarget->GetDesc(&d);
        *w = d.Width;
        *h = d.Height;
        *flipped = !static_cast<GfxSurfaceBase*>(state_.renderTarget)->isBackBuffer;
    }

    void BindTarget()
    {
        auto* rt = static_cast<GfxSurfaceBase*>(state_.renderTarget);
        if (rt->isBackBuffer) {
            gl_.BindFramebuffer(GL_FRAMEBUFFER, backTarget_.Framebuffer());
            return;
        }
        GfxTextureBase* tex = static_cast<GfxTextureBase*>(rt->OwnerTexture());
        auto* ds = static_cast<GfxSurfaceBase*>(state_.depthStencil);
        GLuint depth = ds && ds != autoDepth_ ? ds->handle : 0;
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        if (gl_.sent.Differs(S_FBO_COLOR, tex->handle, rt->Level()))
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->handle,
                                   (GLint)rt->Level());
        if (gl_.sent.Differs(S_FBO_DEPTH, depth))
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }

    void Scissor(int x, int y, int w, int h)
    {
        unsigned tw, th;
        bool flipped;
        TargetInfo(&tw, &th, &flipped);
        gl_.ScissorBox(x, flipped ? y : (int)th - (y + h), w, h);
    }

    void Viewport(bool rhw)
    {
        unsigned tw, th;
        bool flipped;
        TargetInfo(&tw, &th, &flipped);
        const D3DVIEWPORT9& vp = state_.viewport;
        GLint x = 0, y = 0;
        GLsizei w = (GLsizei)tw, h = (GLsizei)th;
        float zn = 0.0f, zf = 1.0f;
        if (!rhw) {
            x = (GLint)vp.x;
            y = flipped ? (GLint)vp.y : (GLint)th - (GLint)(vp.y + vp.height);
            w = (GLsizei)vp.width;
            h = (GLsizei)vp.height;
            zn = vp.minZ;
            zf = vp.maxZ;
        }
        // Pre-transformed vertices address the whole target; the viewport only clips.
        if (gl_.sent.Differs(S_VIEWPORT, (uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h))
            glViewport(x, y, w, h);
        if (gl_.sent.Differs(S_DEPTH_RANGE, GfxFloatBits(zn), GfxFloatBits(zf)))
            glDepthRange(zn, zf);
        gl_.Cap(S_SCISSOR_TEST, GL_SCISSOR_TEST, rhw);
        if (rhw)
            Scissor((int)vp.x, (int)vp.y, (int)vp.width, (int)vp.height);
    }

    void ApplyRenderStates(bool flipped)
    {
        const unsigned* rs = state_.rs;
        gl_.Cap(S_DEPTH_TEST, GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != 0);
        if (gl_.sent.Differs(S_DEPTH_FUNC, CompareFunc(rs[D3DRS_ZFUNC])))
            glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
        gl_.DepthMask(rs[D3DRS_ZWRITEENABLE] != 0);
        gl_.Cap(S_BLEND, GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
            const GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]), dst = BlendFactor(rs[D3DRS_DESTBLEND]);
            const GLenum srcA = separate ? BlendFactor(rs[D3DRS_SRCBLENDALPHA]) : src;
            const GLenum dstA = separate ? BlendFactor(rs[D3DRS_DESTBLENDALPHA]) : dst;
            const GLenum op = BlendOp(rs[D3DRS_BLENDOP]), opA = separate ? BlendOp(rs[D3DRS_BLENDOPALPHA]) : op;
            if (gl_.sent.Differs(S_BLEND_FUNC, src, dst, srcA, dstA))
                glBlendFuncSeparate(src, dst, srcA, dstA);
            if (gl_.sent.Differs(S_BLEND_EQ, op, opA))
                glBlendEquationSeparate(op, opA);
        }
        unsigned cull = rs[D3DRS_CULLMODE];
        const bool culling = cull == D3DCULL_CW || cull == D3DCULL_CCW;
        gl_.Cap(S_CULL, GL_CULL_FACE, culling);
        if (culling) {
            if (gl_.sent.Differs(S_CULL_FACE, GL_BACK))
                glCullFace(GL_BACK);
            // The image of a texture target is upside down, which turns the winding round.
            bool cullCw = (cull == D3DCULL_CW) != flipped;
            if (gl_.sent.Differs(S_FRONT_FACE, cullCw ? GL_CCW : GL_CW))
                glFrontFace(cullCw ? GL_CCW : GL_CW);
        }
        unsigned fill = rs[D3DRS_FILLMODE];
        const GLenum mode = fill == D3DFILL_WIREFRAME ? GL_LINE : fill == D3DFILL_POINT ? GL_POINT : GL_FILL;
        if (gl_.sent.Differs(S_POLYGON, mode))
            glPolygonMode(GL_FRONT_AND_BACK, mode);
        gl_.ColorMask(rs[D3DRS_COLORWRITEENABLE] & 0xF);
        gl_.Cap(S_STENCIL_TEST, GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
        if (rs[D3DRS_STENCILENABLE]) {
            const GLenum func = CompareFunc(rs[D3DRS_STENCILFUNC]);
            if (gl_.sent.Differs(S_STENCIL_FUNC, func, rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]))
                glStencilFunc(func, (GLint)rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]);
            const GLenum fail = StencilOp(rs[D3DRS_STENCILFAIL]), zfail = StencilOp(rs[D3DRS_STENCILZFAIL]),
                         pass = StencilOp(rs[D3DRS_STENCILPASS]);
            if (gl_.sent.Differs(S_STENCIL_OP, fail, zfail, pass))
                glStencilOp(fail, zfail, pass);
            gl_.StencilMask(rs[D3DRS_STENCILWRITEMASK]);
        }
    }

    void ApplySampler(unsigned s)
    {
        const unsigned* p = state_.samp[s];
        if (!gl_.sent.Differs(S_SAMPLER_STATE0 + s, p, sizeof(unsigned) * GFX_SAMP_COUNT))
            return;
        GLuint smp = samplers_[s];
        unsigned minf = p[D3DSAMP_MINFILTER], mip = p[D3DSAMP_MIPFILTER];
        GLint min;
        if (mip == D3DTEXF_NONE)
            min = minf == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR;
        else if (mip == D3DTEXF_POINT)
            min = minf == D3DTEXF_POINT ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
        else
            min = minf == D3DTEXF_POINT ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
        glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, min);
        glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, p[D3DSAMP_MAGFILTER] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, AddressMode(p[D3DSAMP_ADDRESSU]));
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, AddressMode(p[D3DSAMP_ADDRESSV]));
        glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, GfxBitsFloat(p[D3DSAMP_MIPMAPLODBIAS]));
        unsigned b = p[D3DSAMP_BORDERCOLOR];
        float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                           ((b >> 24) & 0xFF) / 255.0f};
        glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
    }

    // The vertex layout GL holds: the FVF or the declaration's elements, and the stride.
    struct Layout {
        unsigned fvf = 0, stride = 0;
        std::vector<D3DVERTEXELEMENT9> elements;
        bool ok = false;
        FFVertexInfo info;
        bool Same(unsigned f, unsigned s, const D3DVERTEXELEMENT9* e, unsigned n) const
        {
            return f == fvf && s == stride && n == elements.size() &&
                   (n == 0 || std::memcmp(e, elements.data(), n * sizeof *e) == 0);
        }
    };

    // Vertex attributes of the current FVF or declaration, sent when the layout changes.
    bool SetupAttributes(unsigned stride, FFVertexInfo* info)
    {
        unsigned count = 0;
        const D3DVERTEXELEMENT9* e = state_.declaration ? state_.declaration->Elements(&count) : nullptr;
        const unsigned fvf = state_.declaration ? 0 : state_.fvf;
        if (!layout_.Same(fvf, stride, e, count)) {
            layout_.fvf = fvf;
            layout_.stride = stride;
            layout_.elements.assign(e, e + count);
            layout_.info = FFVertexInfo();
            layout_.ok = SendAttributes(stride, &layout_.info);
        }
        *info = layout_.info;
        return layout_.ok;
    }

    bool SendAttributes(unsigned stride, FFVertexInfo* info)
    {
        bool enabled[ATTR_COUNT] = {};
        auto attrib = [&](unsigned loc, GLint size, GLenum type, bool norm, size_t offset) {
            if (offset >= stride)
                return;
            if (attribOn_[loc] != 1)
                glEnableVertexAttribArray(loc);
            attribOn_[loc] = 1;
            glVertexAttribPointer(loc, size, type, norm ? GL_TRUE : GL_FALSE, (GLsizei)stride, (const void*)offset);
            enabled[loc] = true;
        };
        if (state_.declaration) {
            unsigned count = 0;
            const D3DVERTEXELEMENT9* e = state_.declaration->Elements(&count);
            for (unsigned i = 0; i < count; ++i) {
                int loc = -1;
                switch (e[i].Usage) {
                case D3DDECLUSAGE_POSITIONT: info->rhw = true; loc = ATTR_POSITION; break;
                case D3DDECLUSAGE_POSITION: loc = ATTR_POSITION; break;
                case D3DDECLUSAGE_NORMAL: info->normal = true; loc = ATTR_NORMAL; break;
                case D3DDECLUSAGE_COLOR:
                    loc = e[i].UsageIndex == 0 ? ATTR_DIFFUSE : ATTR_SPECULAR;
                    (e[i].UsageIndex == 0 ? info->diffuse : info->specular) = true;
                    break;
                case D3DDECLUSAGE_TEXCOORD: loc = e[i].UsageIndex < 4 ? ATTR_TEXCOORD0 + e[i].UsageIndex : -1; break;
                case D3DDECLUSAGE_TANGENT: loc = ATTR_TANGENT; break;
                default: break;
                }
                if (loc < 0 || e[i].Stream != 0)
                    continue;
                switch (e[i].Type) {
                case D3DDECLTYPE_FLOAT1: attrib(loc, 1, GL_FLOAT, false, e[i].Offset); break;
                case D3DDECLTYPE_FLOAT2: attrib(loc, 2, GL_FLOAT, false, e[i].Offset); break;
                case D3DDECLTYPE_FLOAT3: attrib(loc, 3, GL_FLOAT, false, e[i].Offset); break;
                case D3DDECLTYPE_FLOAT4: attrib(loc, 4, GL_FLOAT, false, e[i].Offset); break;
                case D3DDECLTYPE_D3DCOLOR: attrib(loc, GL_BGRA, GL_UNSIGNED_BYTE, true, e[i].Offset); break;
                case D3DDECLTYPE_UBYTE4: attrib(loc, 4, GL_UNSIGNED_BYTE, false, e[i].Offset); break;
                default: break;
                }
            }
        } else {
            unsigned fvf = state_.fvf;
            size_t off = 0;
            unsigned pos = fvf & D3DFVF_POSITION_MASK;
            if (pos == D3DFVF_XYZRHW) {
                info->rhw = true;
                attrib(ATTR_POSITION, 4, GL_FLOAT, false, 0);
                off = 16;
            } else if (pos == D3DFVF_XYZ) {
                attrib(ATTR_POSITION, 3, GL_FLOAT, false, 0);
                off = 12;
            } else {
                return false;
            }
            if (fvf & D3DFVF_NORMAL) {
                info->normal = true;
                attrib(ATTR_NORMAL, 3, GL_FLOAT, false, off);
                off += 12;
            }
            if (fvf & D3DFVF_PSIZE)
                off += 4;
            if (fvf & D3DFVF_DIFFUSE) {
                info->diffuse = true;
                attrib(ATTR_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, true, off);
                off += 4;
            }
            if (fvf & D3DFVF_SPECULAR) {
                info->specular = true;
                attrib(ATTR_SPECULAR, GL_BGRA, GL_UNSIGNED_BYTE, true, off);
                off += 4;
            }
            unsigned texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
            static const unsigned floats[4] = {2, 3, 4, 1};
            for (unsigned i = 0; i < texCount && i < 8; ++i) {
                unsigned f = floats[(fvf >> (16 + i * 2)) & 3];
                if (i < 4)
                    attrib(ATTR_TEXCOORD0 + i, (GLint)f, GL_FLOAT, false, off);
                off += f * 4;
            }
        }
        // Missing inputs read as Direct3D's defaults.
        for (unsigned i = 0; i < ATTR_COUNT; ++i) {
            if (enabled[i] || attribOn_[i] == 0)
                continue;
            attribOn_[i] = 0;
            glDisableVertexAttribArray(i);
            if (i == ATTR_DIFFUSE)
                glVertexAttrib4f(i, 1, 1, 1, 1);
            else if (i == ATTR_POSITION || i >= ATTR_TEXCOORD0)
                glVertexAttrib4f(i, 0, 0, 0, 1);
            else
                glVertexAttrib4f(i, 0, 0, 0, 0);
        }
        return true;
    }

    // Everything a draw needs in GL, its vertices streamed; *first: the index of its first
    // vertex in the stream buffer.
    bool Prepare(const void* vertices, size_t bytes, unsigned stride, size_t* first)
    {
        BindTarget();
        unsigned tw, th;
        bool flipped;
        TargetInfo(&tw, &th, &flipped);
        FFVertexInfo info;
        if (!SetupAttributes(stride, &info))
            return false;
        // A whole number of vertices from the start, so that the draw's base vertex finds them.
        *first = vertexStream_.Write(vertices, bytes, stride) / stride;
        ApplyRenderStates(flipped);
        Viewport(info.rhw);
        if (state_.program) {
            auto* prog = static_cast<GlProgram*>(state_.program);
            gl_.UseProgram(prog->Id());
            float flip = flipped ? -1.0f : 1.0f;
            prog->SetFloats("fx_FlipY", &flip, 1);
            const D3DVIEWPORT9& vp = state_.viewport;
            float off[2] = {vp.width ? 1.0f / vp.width : 0.0f, vp.height ? (flipped ? 1.0f : -1.0f) / vp.height : 0.0f};
            prog->SetFloats("fx_PixelOffset", off, 2);
            for (unsigned u = 0; u < 8; ++u)
                gl_.BindSampler(u, prog->samplerUnits & (1u << u) ? effectSampler_ : 0);
            return true;
        }
        bool hasTex[FF_MAX_STAGES];
        for (unsigned s = 0; s < FF_MAX_STAGES; ++s)
            hasTex[s] = state_.textures[s] != nullptr;
        FFKey key = FFMakeKey(state_, info, hasTex);
        FFProgram* p = ffPrograms_.Get(key, gl_);
        if (!p)
            return false;
        ffPrograms_.SetUniforms(p, gl_, state_, tw, th, flipped);
        for (unsigned s = 0; s < key.stageCount; ++s) {
            gl_.BindTexture(s, state_.textures[s] ? static_cast<GfxTextureBase*>(state_.textures[s])->handle : 0);
            ApplySampler(s);
            gl_.BindSampler(s, samplers_[s]);
        }
        return true;
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    // What this context holds; the textures, surfaces and programs made here keep a reference,
    // and the renderer releases them all before the device.
    GlShadow gl_;
    GfxSurface* backBuffer_ = nullptr;
    GfxSurface* autoDepth_ = nullptr;
    GLuint vao_ = 0, fbo_ = 0;
    GlStreamBuffer vertexStream_{GL_ARRAY_BUFFER, kVertexStreamBytes}, indexStream_{GL_ELEMENT_ARRAY_BUFFER, kIndexStreamBytes};
    Layout layout_;
    int attribOn_[ATTR_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1}; // 1 on, 0 off (defaults set), -1 unknown
    GlBackBuffer backTarget_;
    GLuint samplers_[FF_MAX_STAGES] = {};
    GLuint effectSampler_ = 0;
    GlFFPrograms ffPrograms_;
};

} // namespace

GfxDevice* GlNewDevice(SDL_Window* window, void* context, const D3DPRESENT_PARAMETERS& params)
{
    return new GlDevice(window, (SDL_GLContext)context, params);
}
