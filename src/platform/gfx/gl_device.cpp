/*
 * Implements the game's Direct3D 9 style graphics system and device over an OpenGL 3.3 core
 * context opened through SDL. GlSystem reports display modes and creates a GlDevice, which owns
 * the context, one vertex array over two streamed buffers, sampler objects, an offscreen back
 * buffer and a cache of generated fixed-function programs. Every draw goes through Prepare: bind
 * the target, set up attributes, stream the vertices, apply render states and the viewport, then
 * either use the bound effect program or build and feed a fixed-function one. The wrappers skip
 * any GL call whose value the file-wide shadow g_gl says the context already holds. That shadow is
 * emptied when a device is made and when it is destroyed, which is why only one context may be
 * live. Present optionally writes screenshots and then copies the back buffer to the window.
 */
#include "platform/gfx/gl_device.h"
#include "platform/gfx/gl_calls.h"
#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include "platform/gfx/ff_shader.h"
#include "platform/gfx/image.h"
#include "platform/gfx/state_device.h"
#include "platform/gfx/stream_ring.h"
#include "platform/gfx/texture_base.h"
#include "platform/win/test_switches.h"
#include "platform/win/window_sdl.h"

// GlDevice::Counts reports this as the number of driver calls.
unsigned long g_GlCallCount = 0;

namespace {

// What the context holds, so that a state goes to GL only when it changes. One context lives
// at a time; a new one starts with nothing known.
enum GlSlot : unsigned {
    S_DEPTH_TEST, S_BLEND, S_CULL, S_STENCIL_TEST, S_SCISSOR_TEST, S_DEPTH_FUNC, S_DEPTH_MASK, S_BLEND_FUNC,
    S_BLEND_EQ, S_CULL_FACE, S_FRONT_FACE, S_POLYGON, S_COLOR_MASK, S_STENCIL_FUNC, S_STENCIL_OP, S_STENCIL_MASK,
    S_VIEWPORT, S_DEPTH_RANGE, S_SCISSOR, S_ACTIVE_TEXTURE, S_DRAW_FBO, S_READ_FBO, S_PROGRAM, S_CLEAR_COLOR,
    S_CLEAR_DEPTH, S_CLEAR_STENCIL, S_FBO_COLOR, S_FBO_DEPTH,
    // Each of these three groups takes eight consecutive numbers, one per texture unit: unit 3's
    // texture is S_TEXTURE0 + 3 and its sampler object is S_SAMPLER0 + 3.
    S_TEXTURE0, S_SAMPLER0 = S_TEXTURE0 + 8, S_SAMPLER_STATE0 = S_SAMPLER0 + 8,
};
// Shadow keyed by GlSlot. Each wrapper sends its GL call only when Differs reports a change.
// Assume records a value GL already holds without sending anything. Forget makes a slot unknown,
// so the next send for that slot goes through.
GfxSentStates g_gl;

// The slot must be the one paired with cap, or two capabilities would share one shadow entry and
// one of them would be skipped wrongly.
void Cap(unsigned slot, GLenum cap, bool on)
{
    if (g_gl.Differs(slot, on ? 1u : 0u)) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }
}

void UseProgram(GLuint id)
{
    if (g_gl.Differs(S_PROGRAM, id))
        glUseProgram(id);
}

// Only BindTexture calls this. The active unit stays switched afterwards and is shadowed, so later
// binds on the same unit do not switch it again.
void ActiveTexture(unsigned unit)
{
    if (g_gl.Differs(S_ACTIVE_TEXTURE, unit))
        glActiveTexture(GL_TEXTURE0 + unit);
}

// The shadow is per unit, so binding a handle the unit already holds costs nothing. The active
// unit is switched only when a bind is actually sent.
void BindTexture(unsigned unit, GLuint handle)
{
    if (g_gl.Differs(S_TEXTURE0 + unit, handle)) {
        ActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, handle);
    }
}

// Binding sampler 0 leaves the texture's own parameters in force on that unit.
void BindSampler(unsigned unit, GLuint sampler)
{
    if (g_gl.Differs(S_SAMPLER0 + unit, sampler))
        glBindSampler(unit, sampler);
}

// GL_FRAMEBUFFER binds both the draw and the read framebuffer.
void BindFramebuffer(GLenum target, GLuint fbo)
{
    // Thanks to the && short-circuit, a read-only bind never consults or changes the draw slot,
    // and a draw-only bind never touches the read slot.
    const bool draw = target != GL_READ_FRAMEBUFFER && g_gl.Differs(S_DRAW_FBO, fbo);
    const bool read = target != GL_DRAW_FRAMEBUFFER && g_gl.Differs(S_READ_FBO, fbo);
    // Example: binding GL_FRAMEBUFFER to an object that is already the read framebuffer, but not
    // the draw framebuffer, sends only a draw bind.
    if (draw && read)
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    else if (draw)
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    else if (read)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
}

// Bit 0 is red, bit 1 green, bit 2 blue and bit 3 alpha, the Direct3D colour-write layout; 0xF
// writes all four channels.
void ColorMask(unsigned mask)
{
    if (g_gl.Differs(S_COLOR_MASK, mask))
        glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                    mask & 8 ? GL_TRUE : GL_FALSE);
}

void DepthMask(bool on)
{
    if (g_gl.Differs(S_DEPTH_MASK, on ? 1u : 0u))
        glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void StencilMask(unsigned mask)
{
    if (g_gl.Differs(S_STENCIL_MASK, mask))
        glStencilMask(mask);
}

// The four values are shadowed as one slot, so any change resends the whole box. The coordinates
// arrive from Scissor already bottom-up, as GL counts them.
void ScissorBox(int x, int y, int w, int h)
{
    if (g_gl.Differs(S_SCISSOR, (uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h))
        glScissor(x, y, w, h);
}

// GL unbinds a deleted texture from every unit. A framebuffer that is not bound keeps it
// attached, and the name may come back for a new texture: the attachment is sent again.
void TextureDeleted(GLuint handle)
{
    // Eight units, matching the eight texture slots in GlSlot.
    for (unsigned u = 0; u < 8; ++u)
        if (g_gl.Holds(S_TEXTURE0 + u, handle))
            g_gl.Assume(S_TEXTURE0 + u, 0);
    // The colour attachment is forgotten without checking which texture it held. The next
    // BindTarget therefore attaches again, even if the name is the same.
    g_gl.Forget(S_FBO_COLOR);
}

// GL returns -1 for a uniform the program lacks, and for that location nothing is sent.
void UploadMatrix(GLint loc, const Matrix& m)
{
    // Row-major rows as GLSL rows, so "row vector * matrix" reads as the game writes it.
    if (loc >= 0)
        glUniformMatrix4fv(loc, 1, GL_TRUE, &m.m[0][0]);
}

// Returns the shader name. On failure it appends the stage's label and the info log to *log,
// deletes the shader and returns 0.
GLuint CompileShader(GLenum type, const char* src, std::string* log)
{
    GLuint sh = glCreateShader(type);
    glShaderSource(sh, 1, &src, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[4096] = {};
        // Passing one byte less than the zero-filled buffer keeps the terminator, so a log is cut
        // at 4095 characters.
        glGetShaderInfoLog(sh, sizeof(buf) - 1, nullptr, buf);
        *log += type == GL_VERTEX_SHADER ? "vertex shader: " : "pixel shader: ";
        *log += buf;
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

// Both stages compile before anything is attached. A failure at any step deletes what was made and
// returns 0, so on failure the caller owns no GL object.
GLuint LinkProgram(const char* vs, const char* fs, std::string* log)
{
    GLuint v = CompileShader(GL_VERTEX_SHADER, vs, log);
    if (!v)
        return 0;
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs, log);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Attribute locations are fixed before linking. That way every program, effect or
    // fixed-function, reads its vertex inputs at the indices SendAttributes fills; index i takes
    // the name g_GfxAttribNames[i].
    for (unsigned i = 0; i < ATTR_COUNT; ++i)
        glBindAttribLocation(p, i, g_GfxAttribNames[i]);
    // A shader's colour output must be named fx_Color to reach colour attachment 0.
    glBindFragDataLocation(p, 0, "fx_Color");
    glLinkProgram(p);
    // Shaders that are still attached are only flagged by these deletes; GL frees them when the
    // program is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[4096] = {};
        glGetProgramInfoLog(p, sizeof(buf) - 1, nullptr, buf);
        *log += "link: ";
        *log += buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A 2D texture with every level allocated up front as RGBA8, with texels moved in BGRA order. The
// base class hands each level's bytes to UploadLevel and reads them back through DownloadLevel.
class GlTexture : public GfxTextureBase {
public:
    GlTexture(unsigned w, unsigned h, unsigned levels, unsigned usage, D3DFORMAT format, D3DPOOL pool)
        : GfxTextureBase(w, h, levels, usage, format, pool)
    {
        // Storage only: the loader's unlock of each level is its one upload, and GL keeps
        // the texels (a context is never lost), so no copy stays in memory.
        keepTexels = false;
        // The bind goes through unit 0's shadow, so a later draw that needs another texture on
        // unit 0 rebinds correctly.
        glGenTextures(1, &handle);
        BindTexture(0, handle);
        for (unsigned i = 0; i < GetLevelCount(); ++i)
            glTexImage2D(GL_TEXTURE_2D, (GLint)i, GL_RGBA8, (GLsizei)Width(i), (GLsizei)Height(i), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        // Without a maximum level that matches the allocated levels, a mipmapping sampler would
        // find the texture incomplete. A one-level texture gets maximum level 0.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)GetLevelCount() - 1);
        // A format without alpha reads as opaque, whatever blending left in the storage's
        // alpha: a panel texture drawn into with blended text would otherwise show that text
        // dimmed by its own alpha, again and again.
        if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }

protected:
    // The texture's own framebuffer is deleted first. TextureDeleted then clears the shadow slots
    // that held this name, so a new texture that reuses the name is bound again.
    ~GlTexture() override
    {
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &handle);
        TextureDeleted(handle);
    }
    // Writes the whole level from the base class's copy of the texels, leaving the texture bound
    // on unit 0.
    void UploadLevel(unsigned level) override
    {
        BindTexture(0, handle);
        glTexSubImage2D(GL_TEXTURE_2D, (GLint)level, 0, 0, (GLsizei)Width(level), (GLsizei)Height(level), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, Texels(level).data());
    }
    // Reads the whole level into the base class's buffer for that level.
    void DownloadLevel(unsigned level) override
    {
        BindTexture(0, handle);
        glGetTexImage(GL_TEXTURE_2D, (GLint)level, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, Texels(level).data());
    }
};

// A renderbuffer that is always stored as 24-bit depth with 8-bit stencil, whatever format the
// description names. BindTarget attaches it when it is the depth surface of a texture target.
class GlDepthSurface : public GfxSurfaceBase {
public:
    GlDepthSurface(const D3DSURFACE_DESC& d) : GfxSurfaceBase(d, nullptr, 0)
    {
        glGenRenderbuffers(1, &handle);
        glBindRenderbuffer(GL_RENDERBUFFER, handle);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)d.Width, (GLsizei)d.Height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }

protected:
    ~GlDepthSurface() override
    {
        glDeleteRenderbuffers(1, &handle);
        g_gl.Forget(S_FBO_DEPTH); // as a deleted texture's attachment
    }
};

// An effect program. Each uniform is looked up by name on first use and its value shadowed per
// program, so setting the same value twice sends nothing. A change makes this program current
// first.
class GlProgram : public GfxProgram {
public:
    explicit GlProgram(GLuint id) : id_(id) {}
    GLuint Id() const { return id_; }
    void SetFloats(const char* name, const float* v, unsigned count) override
    {
        const Uniform* u = Find(name);
        // Only the first min(count, 4) floats are compared, matching the largest glUniform call
        // below; a count above four still sends four.
        if (!u || !sent_.Differs(u->slot, v, sizeof(float) * (count < 4 ? count : 4)))
            return;
        // glUniform writes to the current program, so it must be made current before each send.
        UseProgram(id_);
        switch (count) {
        case 1: glUniform1fv(u->loc, 1, v); break;
        case 2: glUniform2fv(u->loc, 1, v); break;
        case 3: glUniform3fv(u->loc, 1, v); break;
        default: glUniform4fv(u->loc, 1, v); break;
        }
    }
    void SetMatrix(const char* name, const Matrix& m) override
    {
        const Uniform* u = Find(name);
        if (!u || !sent_.Differs(u->slot, &m, sizeof m))
            return;
        UseProgram(id_);
        UploadMatrix(u->loc, m);
    }
    // The unit number is a uniform of this program, while the texture bound to a unit is global
    // and shadowed by g_gl. Marking the unit in samplerUnits makes Prepare give it the effect
    // sampler.
    void SetSampler(const char* name, unsigned unit, GfxTexture* texture) override
    {
        const Uniform* u = Find(name);
        if (!u)
            return;
        if (sent_.Differs(u->slot, unit)) {
            UseProgram(id_);
            glUniform1i(u->loc, (GLint)unit);
        }
        // A null texture unbinds the unit.
        BindTexture(unit, texture ? static_cast<GfxTextureBase*>(texture)->handle : 0);
        samplerUnits |= 1u << unit;
    }
    unsigned samplerUnits = 0; // units this program's textures use

protected:
    // If this program is current it is unbound first and the shadow told so. Otherwise a later
    // program that reuses the id would be skipped by UseProgram.
    ~GlProgram() override
    {
        if (g_gl.Holds(S_PROGRAM, id_)) {
            glUseProgram(0);
            g_gl.Assume(S_PROGRAM, 0);
        }
        glDeleteProgram(id_);
    }

private:
    struct Uniform {
        GLint loc;
        unsigned slot;
    };
    // Null for a name the program does not use.
    const Uniform* Find(const char* name)
    {
        // Every name is cached after its first lookup, including absent ones with location -1, so
        // glGetUniformLocation runs once per name. The slot is the map's size at insertion: the
        // first name gets slot 0 and the second slot 1, giving each name its own entry in sent_.
        auto it = locs_.find(std::string_view(name));
        if (it == locs_.end())
            it = locs_.emplace(name, Uniform{glGetUniformLocation(id_, name), (unsigned)locs_.size()}).first;
        return it->second.loc >= 0 ? &it->second : nullptr;
    }
    GLuint id_;
    // std::less<> allows lookup by string_view without building a std::string on each call.
    std::map<std::string, Uniform, std::less<>> locs_;
    GfxSentStates sent_; // the values this program's uniforms hold
};

// A generated fixed-function program. It holds the locations of its uniforms, -1 for any its
// shader leaves out, plus a per-program shadow so uniforms are resent only when they change.
struct FFProgram {
    GLuint id = 0;
    GLint world, view, proj, targetSize, flipY, pixelOffset, matDiffuse, matAmbient, matSpecular, matEmissive,
        matPower, globalAmbient, lightDiffuse, lightSpecular, lightAmbient, lightPos, lightDir,
        lightAtten, tfactor, alphaRef, tex[FF_MAX_STAGES];
    unsigned lights = 0; // lights its shader handles
    GfxSentStates sent; // the values its uniforms hold
};

// Uniforms of the fixed-function programs, as slots of their shadow.
enum FFUniform : unsigned {
    // Each name is one slot in FFProgram::sent. U_LIGHTS shadows the whole FFLights block as a
    // single value.
    U_WORLD, U_VIEW, U_PROJ, U_TARGET, U_FLIP, U_PIXEL_OFFSET, U_MAT_DIFFUSE, U_MAT_AMBIENT, U_MAT_SPECULAR,
    U_MAT_EMISSIVE, U_MAT_POWER, U_AMBIENT, U_TFACTOR, U_ALPHA_REF, U_LIGHTS,
};

// Packed light arrays: colours and attenuation take four floats per light, position and direction
// three. Zero initialisation makes the entries of unused lights compare equal from one draw to the
// next.
struct FFLights {
    int count = 0;
    float diff[FF_MAX_LIGHTS * 4] = {}, spec[FF_MAX_LIGHTS * 4] = {}, amb[FF_MAX_LIGHTS * 4] = {};
    float pos[FF_MAX_LIGHTS * 3] = {}, dir[FF_MAX_LIGHTS * 3] = {}, att[FF_MAX_LIGHTS * 4] = {};
};

// Stream buffer sizes; a frame of the busiest scenes fits several times over.
constexpr size_t kVertexStreamBytes = 2u << 20;
constexpr size_t kIndexStreamBytes = 1u << 20;

// Indexed by the Direct3D compare value, 1 for NEVER through 8 for ALWAYS, in the same order as
// GL's functions. A value of 0 or anything above 8 gives GL_ALWAYS.
GLenum CompareFunc(unsigned f)
{
    static const GLenum m[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f <= 8 ? m[f] : GL_ALWAYS;
}

// Any factor without a case here maps to GL_ONE.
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

// ADD, and any operation without a case here, gives GL_FUNC_ADD.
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

// Direct3D's saturating INCRSAT and DECRSAT match GL's clamping GL_INCR and GL_DECR. Its wrapping
// INCR and DECR match the _WRAP forms. KEEP and any unknown operation give GL_KEEP.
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

// GL has no mirror-once mode, so MIRRORONCE maps to mirrored repeat. WRAP and unknown modes
// repeat.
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

Vec3 TransformPoint(const Vec3& p, const Matrix& m) { return Vec3TransformCoord(p, m); }

// The device. GfxStateDevice records the Direct3D-style state in state_, and this class turns that
// state into GL calls at each draw through Prepare.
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
        // state_ takes its own reference to each surface, which ReleaseBindings drops at
        // destruction; the device's own pointer keeps the first reference.
        state_.renderTarget = backBuffer_;
        backBuffer_->AddRef();
        state_.depthStencil = autoDepth_;
        autoDepth_->AddRef();

        // A new context starts from GL's defaults, not from what an earlier device sent, so the
        // shadow must start empty.
        g_gl.ForgetAll();
        // One vertex array, bound for the device's life, over the two stream buffers.
        glGenVertexArrays(1, &vao_);
        // The element array binding belongs to the vertex array, so binding ebo_ while vao_ is
        // bound keeps it there for the device's life. GL_ARRAY_BUFFER stays vbo_, and Stream
        // relies on both.
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ebo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
        // One sampler object serves each fixed-function stage. effectSampler_, trilinear with GL's
        // default wrapping, serves every unit an effect program samples.
        glGenSamplers(FF_MAX_STAGES, samplers_);
        glGenSamplers(1, &effectSampler_);
        glSamplerParameteri(effectSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(effectSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &fbo_);
        // Direct3D takes flat-shaded attributes from a primitive's first vertex, GL by default
        // from its last.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        // Rows of 4-byte pixels always meet this alignment, so readbacks have no row padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        ApplyPresentParams(params);
        MakeBackBuffer(params.BackBufferWidth, params.BackBufferHeight);

        // A non-empty screenshot directory in the environment turns captures on. The frame list is
        // sorted so that Present can walk it once with nextShot_.
        const char* dir = std::getenv("KORVANE_SCREENSHOT");
        if (dir && *dir) {
            shotDir_ = dir;
            shotFrames_ = GfxParseFrameList(std::getenv("KORVANE_SHOT_FRAMES"));
            std::sort(shotFrames_.begin(), shotFrames_.end());
            // A device made again (a new video mode) leaves the frames already passed to the old one.
            while (nextShot_ < shotFrames_.size() && shotFrames_[nextShot_] <= PlatformFrameCount())
                ++nextShot_;
        }
    }

    GfxResult Present(const GfxRect*, const GfxRect*, void*, const void*) override
    {
        if (DeviceIsLost())
            return D3DERR_DEVICELOST;
        // Shots go by the platform's frame count, which also counts the loading passes that
        // present nothing: a shot asked for such a frame is this picture, under its own number.
        const unsigned frame = PlatformFrameCount() + 1;
        // Example: a list of {3,5,5,7} with nextShot_ past 3 and frame 5 consumes both 5s and
        // keeps one, so one file is written per distinct frame. If the next Present is frame 8,
        // the 7 is due then and gets this later picture.
        std::vector<unsigned> due;
        while (nextShot_ < shotFrames_.size() && shotFrames_[nextShot_] <= frame) {
            if (due.empty() || due.back() != shotFrames_[nextShot_])
                due.push_back(shotFrames_[nextShot_]);
            ++nextShot_;
        }
        if (!shotDir_.empty() && !due.empty())
            Screenshot(due);
        // The screenshot reads the back buffer itself, before the blit, so it does not depend on
        // the window's size or on scaling.
        ShowBackBuffer();
        SDL_GL_SwapWindow(window_);
        FrameDone();
        return D3D_OK;
    }

    GfxResult Clear(unsigned count, const GfxRect* rects, unsigned flags, unsigned colour, float z, unsigned stencil) override
    {
        // All masks are opened and scissoring is turned on, so the clear reaches every channel and
        // every depth and stencil bit inside the rectangle; the following draw sets its own masks
        // again.
        BindTarget();
        ColorMask(0xF);
        DepthMask(true);
        StencilMask(0xFF);
        Cap(S_SCISSOR_TEST, GL_SCISSOR_TEST, true);
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET) {
            mask |= GL_COLOR_BUFFER_BIT;
            // The colour is packed ARGB: 0xFF336699 clears to alpha 1, red 0x33/255 (0.2), green
            // 0.4, blue 0.6.
            if (g_gl.Differs(S_CLEAR_COLOR, colour))
                glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                             (colour & 0xFF) / 255.0f, ((colour >> 24) & 0xFF) / 255.0f);
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            mask |= GL_DEPTH_BUFFER_BIT;
            if (g_gl.Differs(S_CLEAR_DEPTH, GfxFloatBits(z)))
                glClearDepth(z);
        }
        if (flags & D3DCLEAR_STENCIL) {
            mask |= GL_STENCIL_BUFFER_BIT;
            if (g_gl.Differs(S_CLEAR_STENCIL, stencil))
                glClearStencil((GLint)stencil);
        }
        const D3DVIEWPORT9& vp = state_.viewport;
        // Each rectangle is cleared under its own scissor. With no rectangles, the viewport bounds
        // the clear. Scissor turns the top-down coordinates into GL's.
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
        // Stays 2048 only if the query writes nothing. All other caps are zero apart from the
        // shader versions and the fixed-function limits.
        GLint maxTex = 2048;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
        caps->MaxTextureWidth = caps->MaxTextureHeight = (unsigned)maxTex;
        caps->MaxActiveLights = FF_MAX_LIGHTS;
        caps->MaxSimultaneousTextures = FF_MAX_STAGES;
        caps->MaxTextureBlendStages = FF_MAX_STAGES;
        return D3D_OK;
    }

    // A declaration is plain data that SendAttributes reads back through Elements; no GL object is
    // made for it.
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
        // The primitive count becomes a vertex count: 10 triangle-list primitives need 30
        // vertices, 10 strip triangles need 12. first, the stream position in whole vertices, is
        // glDrawArrays' start.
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
        // Any format other than INDEX32 is read as 16-bit indices.
        size_t isize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        size_t first = 0;
        // Vertices from 0 up to minIndex + numVertices are streamed so the raw indices still
        // address them. The base vertex then shifts every index to where the block landed: with
        // stride 32 and the block at byte 6400, first is 200 and index 5 reads stream vertex 205.
        if (!Prepare(vertices, (size_t)(minIndex + numVertices) * stride, stride, &first))
            return D3DERR_INVALIDCALL;
        // Indices are aligned to their own size. With an element buffer bound, the returned byte
        // offset is passed in glDrawElementsBaseVertex's pointer argument.
        const size_t at = Stream(GL_ELEMENT_ARRAY_BUFFER, indexRing_, indices, n * isize, isize);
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
        // Render targets get a single level. Sizes of zero or above 8192 are refused.
        if (usage & D3DUSAGE_RENDERTARGET)
            levels = 1;
        *texture = new GlTexture(w, h, levels, usage, format, pool);
        return D3D_OK;
    }

    // Multisampling and discard arguments are ignored; the surface description carries only the
    // format, the usage and the size.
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
        *surface = new GlDepthSurface(d);
        return D3D_OK;
    }

    GfxResult CreateProgram(const char* vs, const char* fs, GfxProgram** program, char* errors,
                            unsigned errorsSize) override
    {
        if (!program || !vs || !fs)
            return D3DERR_INVALIDCALL;
        *program = nullptr;
        std::string log;
        GLuint id = LinkProgram(vs, fs, &log);
        if (!id) {
            // The "%s" format copies the log without interpreting percent signs in it and
            // truncates it to errorsSize.
            if (errors && errorsSize)
                std::snprintf(errors, errorsSize, "%s", log.c_str());
            return E_FAIL;
        }
        *program = new GlProgram(id);
        return D3D_OK;
    }

protected:
    // GL objects are deleted while the context is still current. Then the context is detached and
    // destroyed, and the shadow is cleared for any later device.
    ~GlDevice() override
    {
        // Drops the references state_ holds before the device releases its own pointers.
        ReleaseBindings();
        backBuffer_->Release();
        autoDepth_->Release();
        glUseProgram(0);
        for (auto& p : ffPrograms_)
            glDeleteProgram(p.second.id);
        glDeleteSamplers(FF_MAX_STAGES, samplers_);
        glDeleteSamplers(1, &effectSampler_);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteFramebuffers(1, &backFbo_);
        glDeleteRenderbuffers(1, &backColor_);
        glDeleteRenderbuffers(1, &backDepth_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ebo_);
        glDeleteVertexArrays(1, &vao_);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        g_gl.ForgetAll();
    }

    // Only the back buffer surface object is made again, keeping its format. MakeBackBuffer
    // reallocates the GL colour and depth storage at the new size; the auto depth surface object
    // is kept.
    GfxResult OnReset(D3DPRESENT_PARAMETERS* params) override
    {
        D3DSURFACE_DESC d;
        backBuffer_->GetDesc(&d);
        backBuffer_->Release();
        backBuffer_ = GfxSurfaceBase::NewBackBuffer(d.Format, params->BackBufferWidth, params->BackBufferHeight);
        ApplyPresentParams(*params);
        MakeBackBuffer(params->BackBufferWidth, params->BackBufferHeight);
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
        // Wraps are counted for both stream buffers together.
        c.streamWraps = vertexRing_.Wraps() + indexRing_.Wraps();
        return c;
    }

private:
    // The back buffer is a framebuffer object of exactly the requested size, copied to the
    // window at each Present. The window system resizes the window's own buffers late (the
    // first frames after a mode change would be cut to the old size) and the screenshots
    // must hold exactly what each Present showed.
    void MakeBackBuffer(unsigned w, unsigned h)
    {
        // The names are generated once; the storage is reallocated on every call.
        if (!backFbo_) {
            glGenFramebuffers(1, &backFbo_);
            glGenRenderbuffers(1, &backColor_);
            glGenRenderbuffers(1, &backDepth_);
        }
        // A zero size becomes 1, so the renderbuffers are never empty and the blit and readback
        // sizes stay valid.
        backW_ = w ? w : 1;
        backH_ = h ? h : 1;
        glBindRenderbuffer(GL_RENDERBUFFER, backColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, (GLsizei)backW_, (GLsizei)backH_);
        glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)backW_, (GLsizei)backH_);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        // Binds both draw and read targets, so the completeness check and the clear below act on
        // the back buffer.
        BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
        // An incomplete framebuffer is only reported; the device goes on.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            std::fprintf(stderr, "gfx: back buffer %ux%u incomplete\n", backW_, backH_);
        // A new back buffer starts black, as a new window does.
        Cap(S_SCISSOR_TEST, GL_SCISSOR_TEST, false);
        ColorMask(0xF);
        DepthMask(true);
        StencilMask(0xFF);
        // 0xFF000000 is opaque black in the packed ARGB form Clear shadows, so a later Clear to
        // black skips glClearColor.
        if (g_gl.Differs(S_CLEAR_COLOR, 0xFF000000u))
            glClearColor(0, 0, 0, 1);
        if (g_gl.Differs(S_CLEAR_DEPTH, GfxFloatBits(1.0f)))
            glClearDepth(1.0);
        // The scissor test is off, so the whole new buffer is cleared.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Copies the back buffer to the window, stretched to the window's drawable size.
    void ShowBackBuffer()
    {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        // When the drawable size is unknown, the back buffer's own size is used and the copy is
        // one to one.
        if (dw <= 0 || dh <= 0) {
            dw = (int)backW_;
            dh = (int)backH_;
        }
        BindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
        BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The scissor test and the colour mask apply to blits too, so both are opened first.
        Cap(S_SCISSOR_TEST, GL_SCISSOR_TEST, false);
        ColorMask(0xF);
        // Equal sizes copy pixel for pixel; a stretch is filtered. Both framebuffers are
        // bottom-up, so no flip is needed.
        const bool same = dw == (int)backW_ && dh == (int)backH_;
        glBlitFramebuffer(0, 0, (GLint)backW_, (GLint)backH_, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT,
                          same ? GL_NEAREST : GL_LINEAR);
    }

    // A windowed mode leaves fullscreen and then sizes the window. A fullscreen mode starts from
    // the desktop mode with the requested size and refresh rate, sizes the window and then enters
    // exclusive fullscreen.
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
        // IMMEDIATE gives no vsync, TWO every second refresh, and any other value every refresh.
        int interval = p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0
                       : p.PresentationInterval == D3DPRESENT_INTERVAL_TWO    ? 2
                                                                              : 1;
        // A driver that refuses an interval of 2 falls back to syncing on every refresh.
        if (SDL_GL_SetSwapInterval(interval) != 0 && interval == 2)
            SDL_GL_SetSwapInterval(1);
    }

    // Examples: 4 line-strip primitives need 5 vertices and 4 fan triangles need 6. An unknown
    // type gives 0.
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
    // Triangle lists and unknown types draw as GL_TRIANGLES.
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

    // The back buffer has its own fully attached framebuffer. All texture targets share fbo_,
    // whose colour and depth attachments are resent only when the texture, the level or the depth
    // surface changes. A texture target drawn with the auto depth surface gets no depth
    // attachment.
    void BindTarget()
    {
        auto* rt = static_cast<GfxSurfaceBase*>(state_.renderTarget);
        if (rt->isBackBuffer) {
            BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
            return;
        }
        GfxTextureBase* tex = static_cast<GfxTextureBase*>(rt->OwnerTexture());
        auto* ds = static_cast<GfxSurfaceBase*>(state_.depthStencil);
        GLuint depth = ds && ds != autoDepth_ ? ds->handle : 0;
        BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        // The handle and the level are shadowed together, so a new level of the same texture
        // attaches again.
        if (g_gl.Differs(S_FBO_COLOR, tex->handle, rt->Level()))
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->handle,
                                   (GLint)rt->Level());
        if (g_gl.Differs(S_FBO_DEPTH, depth))
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }

    // Takes a top-down Direct3D rectangle. On the back buffer y becomes th - (y + h): with a
    // 600-high target, a rectangle at y 100 that is 50 high has GL y 450. Texture targets are
    // stored upside down, so there y passes unchanged.
    void Scissor(int x, int y, int w, int h)
    {
        unsigned tw, th;
        bool flipped;
        TargetInfo(&tw, &th, &flipped);
        ScissorBox(x, flipped ? y : (int)th - (y + h), w, h);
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
        // Ordinary draws use the viewport rectangle, flipped for the back buffer as in Scissor,
        // and its Z range as the depth range.
        if (!rhw) {
            x = (GLint)vp.x;
            // A full 768-high viewport at y 0 on a 768-high back buffer gives GL y 0.
            y = flipped ? (GLint)vp.y : (GLint)th - (GLint)(vp.y + vp.height);
            w = (GLsizei)vp.width;
            h = (GLsizei)vp.height;
            zn = vp.minZ;
            zf = vp.maxZ;
        }
        // Pre-transformed vertices address the whole target; the viewport only clips.
        if (g_gl.Differs(S_VIEWPORT, (uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h))
            glViewport(x, y, w, h);
        if (g_gl.Differs(S_DEPTH_RANGE, GfxFloatBits(zn), GfxFloatBits(zf)))
            glDepthRange(zn, zf);
        Cap(S_SCISSOR_TEST, GL_SCISSOR_TEST, rhw);
        if (rhw)
            Scissor((int)vp.x, (int)vp.y, (int)vp.width, (int)vp.height);
    }

    // Translates state_.rs on every draw, each piece through the shadow so unchanged state sends
    // nothing. The blend function and equation are examined only while blending is on, and the
    // stencil details only while stencil is on.
    void ApplyRenderStates(bool flipped)
    {
        const unsigned* rs = state_.rs;
        Cap(S_DEPTH_TEST, GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != 0);
        if (g_gl.Differs(S_DEPTH_FUNC, CompareFunc(rs[D3DRS_ZFUNC])))
            glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
        DepthMask(rs[D3DRS_ZWRITEENABLE] != 0);
        Cap(S_BLEND, GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
            const GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]), dst = BlendFactor(rs[D3DRS_DESTBLEND]);
            // Without separate alpha blending, the alpha factors and operation copy the colour
            // ones, as in Direct3D.
            const GLenum srcA = separate ? BlendFactor(rs[D3DRS_SRCBLENDALPHA]) : src;
            const GLenum dstA = separate ? BlendFactor(rs[D3DRS_DESTBLENDALPHA]) : dst;
            const GLenum op = BlendOp(rs[D3DRS_BLENDOP]), opA = separate ? BlendOp(rs[D3DRS_BLENDOPALPHA]) : op;
            if (g_gl.Differs(S_BLEND_FUNC, src, dst, srcA, dstA))
                glBlendFuncSeparate(src, dst, srcA, dstA);
            if (g_gl.Differs(S_BLEND_EQ, op, opA))
                glBlendEquationSeparate(op, opA);
        }
        unsigned cull = rs[D3DRS_CULLMODE];
        const bool culling = cull == D3DCULL_CW || cull == D3DCULL_CCW;
        Cap(S_CULL, GL_CULL_FACE, culling);
        if (culling) {
            // GL always culls back faces here; glFrontFace decides which winding counts as back.
            if (g_gl.Differs(S_CULL_FACE, GL_BACK))
                glCullFace(GL_BACK);
            // The image of a texture target is upside down, which turns the winding round.
            bool cullCw = (cull == D3DCULL_CW) != flipped;
            // D3DCULL_CW culls clockwise faces, so on the back buffer counter-clockwise is front.
            // On a texture target the flip swaps this, and CW culling gives GL_CW as front.
            if (g_gl.Differs(S_FRONT_FACE, cullCw ? GL_CCW : GL_CW))
                glFrontFace(cullCw ? GL_CCW : GL_CW);
        }
        unsigned fill = rs[D3DRS_FILLMODE];
        const GLenum mode = fill == D3DFILL_WIREFRAME ? GL_LINE : fill == D3DFILL_POINT ? GL_POINT : GL_FILL;
        if (g_gl.Differs(S_POLYGON, mode))
            glPolygonMode(GL_FRONT_AND_BACK, mode);
        // Only the low four bits count: 0x7 writes red, green and blue but not alpha.
        ColorMask(rs[D3DRS_COLORWRITEENABLE] & 0xF);
        Cap(S_STENCIL_TEST, GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
        if (rs[D3DRS_STENCILENABLE]) {
            const GLenum func = CompareFunc(rs[D3DRS_STENCILFUNC]);
            if (g_gl.Differs(S_STENCIL_FUNC, func, rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]))
                glStencilFunc(func, (GLint)rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]);
            const GLenum fail = StencilOp(rs[D3DRS_STENCILFAIL]), zfail = StencilOp(rs[D3DRS_STENCILZFAIL]),
                         pass = StencilOp(rs[D3DRS_STENCILPASS]);
            if (g_gl.Differs(S_STENCIL_OP, fail, zfail, pass))
                glStencilOp(fail, zfail, pass);
            // The write mask is sent only while stencil is on. Clear opens it to 0xFF for itself.
            StencilMask(rs[D3DRS_STENCILWRITEMASK]);
        }
    }

    // The whole row of sampler states for the stage is shadowed as one block, so the sampler
    // object is rewritten only when any of them changes.
    void ApplySampler(unsigned s)
    {
        const unsigned* p = state_.samp[s];
        if (!g_gl.Differs(S_SAMPLER_STATE0 + s, p, sizeof(unsigned) * GFX_SAMP_COUNT))
            return;
        GLuint smp = samplers_[s];
        // The minification filter combines MINFILTER and MIPFILTER: LINEAR minification with POINT
        // mipmapping gives GL_LINEAR_MIPMAP_NEAREST. Any filter other than point counts as linear.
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
        // The LOD bias is kept as float bits in the unsigned state word.
        glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, GfxBitsFloat(p[D3DSAMP_MIPMAPLODBIAS]));
        // The border colour is packed ARGB, unpacked as Clear does.
        unsigned b = p[D3DSAMP_BORDERCOLOR];
        float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                           ((b >> 24) & 0xFF) / 255.0f};
        glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
    }

    // Writes a draw's bytes into the next range of a stream buffer; the range's offset.
    size_t Stream(GLenum target, GfxStreamRing& ring, const void* data, size_t bytes, size_t align)
    {
        bool orphan = false;
        // Place returns the offset for the bytes and sets orphan when the ring starts over.
        // Reallocating the whole store without data then lets draws still queued keep the old
        // storage, while new ranges go into fresh storage.
        const size_t at = ring.Place(bytes, align, &orphan);
        if (orphan)
            glBufferData(target, (GLsizeiptr)ring.Capacity(), nullptr, GL_STREAM_DRAW);
        // Unsynchronized: the range was never handed to a draw since the storage was new.
        void* p = glMapBufferRange(target, (GLintptr)at, (GLsizeiptr)bytes,
                                   GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        // If mapping fails, the same range is written with glBufferSubData instead.
        if (p) {
            std::memcpy(p, data, bytes);
            glUnmapBuffer(target);
        } else {
            glBufferSubData(target, (GLintptr)at, (GLsizeiptr)bytes, data);
        }
        return at;
    }

    // The vertex layout GL holds: the FVF or the declaration's elements, and the stride.
    struct Layout {
        unsigned fvf = 0, stride = 0;
        std::vector<D3DVERTEXELEMENT9> elements;
        bool ok = false;
        FFVertexInfo info;
        // Compares the FVF, the stride and the declaration elements byte for byte. An FVF layout
        // has no elements, so n is 0 and only the FVF and stride decide.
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
        // With a declaration the FVF is taken as 0, so switching between a declaration and an FVF
        // always changes the layout.
        const unsigned fvf = state_.declaration ? 0 : state_.fvf;
        if (!layout_.Same(fvf, stride, e, count)) {
            layout_.fvf = fvf;
            layout_.stride = stride;
            layout_.elements.assign(e, e + count);
            // The vertex flags are reset before SendAttributes sets them, and ok caches its result
            // for later draws with the same layout.
            layout_.info = FFVertexInfo();
            layout_.ok = SendAttributes(stride, &layout_.info);
        }
        *info = layout_.info;
        return layout_.ok;
    }

    // Enables and points every attribute the declaration or FVF names, then disables the rest with
    // constant defaults. attribOn_ remembers each enable state, so only changes are sent.
    bool SendAttributes(unsigned stride, FFVertexInfo* info)
    {
        bool enabled[ATTR_COUNT] = {};
        auto attrib = [&](unsigned loc, GLint size, GLenum type, bool norm, size_t offset) {
            // An element whose offset is not inside the vertex is skipped and reads its default.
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
                // Texture coordinate sets above 3 have no attribute and are ignored.
                case D3DDECLUSAGE_TEXCOORD: loc = e[i].UsageIndex < 4 ? ATTR_TEXCOORD0 + e[i].UsageIndex : -1; break;
                case D3DDECLUSAGE_TANGENT: loc = ATTR_TANGENT; break;
                default: break;
                }
                // Only stream 0 is streamed; elements of other streams and unknown usages are
                // skipped.
                if (loc < 0 || e[i].Stream != 0)
                    continue;
                switch (e[i].Type) {
                case D3DDECLTYPE_FLOAT1: attrib(loc, 1, GL_FLOAT, false, e[i].Offset); break;
                case D3DDECLTYPE_FLOAT2: attrib(loc, 2, GL_FLOAT, false, e[i].Offset); break;
                case D3DDECLTYPE_FLOAT3: attrib(loc, 3, GL_FLOAT, false, e[i].Offset); break;
                case D3DDECLTYPE_FLOAT4: attrib(loc, 4, GL_FLOAT, false, e[i].Offset); break;
                // GL_BGRA as the size, with normalised unsigned bytes, reads Direct3D's packed
                // ARGB colours in their own byte order.
                case D3DDECLTYPE_D3DCOLOR: attrib(loc, GL_BGRA, GL_UNSIGNED_BYTE, true, e[i].Offset); break;
                // Unnormalised, so the shader sees values from 0 to 255.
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
                // An FVF with neither XYZ nor XYZRHW fails the layout, and the draw is refused.
                return false;
            }
            if (fvf & D3DFVF_NORMAL) {
                info->normal = true;
                attrib(ATTR_NORMAL, 3, GL_FLOAT, false, off);
                off += 12;
            }
            // Point size has no attribute but still takes its 4 bytes in the vertex.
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
            // Each texture set's size sits in two bits from bit 16: 0 means 2 floats, 1 means 3, 2
            // means 4 and 3 means 1. An FVF with two sets and those bits clear has two 2-float
            // sets, 8 bytes apart.
            unsigned texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
            static const unsigned floats[4] = {2, 3, 4, 1};
            // Sets beyond the fourth get no attribute but still advance the offset.
            for (unsigned i = 0; i < texCount && i < 8; ++i) {
                unsigned f = floats[(fvf >> (16 + i * 2)) & 3];
                if (i < 4)
                    attrib(ATTR_TEXCOORD0 + i, (GLint)f, GL_FLOAT, false, off);
                off += f * 4;
            }
        }
        // Missing inputs read as Direct3D's defaults.
        for (unsigned i = 0; i < ATTR_COUNT; ++i) {
            // An attribute in the unknown state (-1) is disabled too, so the first layout sets
            // every default.
            if (enabled[i] || attribOn_[i] == 0)
                continue;
            attribOn_[i] = 0;
            glDisableVertexAttribArray(i);
            // glVertexAttrib sets the constant that a disabled array reads.
            if (i == ATTR_DIFFUSE)
                glVertexAttrib4f(i, 1, 1, 1, 1);
            else if (i == ATTR_POSITION || i >= ATTR_TEXCOORD0)
                glVertexAttrib4f(i, 0, 0, 0, 1);
            else
                glVertexAttrib4f(i, 0, 0, 0, 0);
        }
        return true;
    }

    // Programs are cached by the key's byte form. A miss generates both shader sources, links
    // them, looks up every uniform location and points each texture sampler at its stage's unit
    // once. A failed link is not cached, so the same key tries again on the next draw.
    FFProgram* GetFFProgram(const FFKey& key)
    {
        // A member string is reused, so building the key does not allocate on every draw.
        std::string& bytes = keyBytes_;
        bytes.clear();
        key.AppendTo(&bytes);
        auto it = ffPrograms_.find(bytes);
        if (it != ffPrograms_.end())
            return &it->second;
        std::string log;
        std::string vs = FFVertexSource(key), fs = FFFragmentSource(key);
        GLuint id = LinkProgram(vs.c_str(), fs.c_str(), &log);
        if (!id) {
            std::fprintf(stderr, "gfx: fixed-function shader failed: %s\n", log.c_str());
            return nullptr;
        }
        FFProgram p;
        p.id = id;
        // Lights count only when lighting is on; with 0, SetFFUniforms sends no light arrays.
        p.lights = key.lighting ? key.lightCount : 0;
#define LOC(field, name) p.field = glGetUniformLocation(id, name)
        LOC(world, "u_World");
        LOC(view, "u_View");
        LOC(proj, "u_Proj");
        LOC(targetSize, "u_TargetSize");
        LOC(flipY, "u_FlipY");
        LOC(pixelOffset, "u_PixelOffset");
        LOC(matDiffuse, "u_MatDiffuse");
        LOC(matAmbient, "u_MatAmbient");
        LOC(matSpecular, "u_MatSpecular");
        LOC(matEmissive, "u_MatEmissive");
        LOC(matPower, "u_MatPower");
        LOC(globalAmbient, "u_GlobalAmbient");
        LOC(lightDiffuse, "u_LightDiffuse");
        LOC(lightSpecular, "u_LightSpecular");
        LOC(lightAmbient, "u_LightAmbient");
        LOC(lightPos, "u_LightPos");
        LOC(lightDir, "u_LightDir");
        LOC(lightAtten, "u_LightAtten");
        LOC(tfactor, "u_TFactor");
        LOC(alphaRef, "u_AlphaRef");
        LOC(tex[0], "u_Tex0");
        LOC(tex[1], "u_Tex1");
        LOC(tex[2], "u_Tex2");
        LOC(tex[3], "u_Tex3");
#undef LOC
        // Setting the sampler units needs the program current. Going through UseProgram keeps the
        // shadow right.
        UseProgram(id);
        for (unsigned s = 0; s < FF_MAX_STAGES; ++s)
            if (p.tex[s] >= 0)
                glUniform1i(p.tex[s], (GLint)s);
        // std::map nodes never move, so the pointer returned here stays valid as more programs are
        // added.
        return &(ffPrograms_[bytes] = std::move(p));
    }

    // Compares the value's bytes with what this program last received in that slot and records the
    // new value.
    template <class T>
    static bool Changed(FFProgram* p, FFUniform u, const T& value)
    {
        return p->sent.Differs(u, &value, sizeof value);
    }
    // Each helper skips a uniform the shader lacks before touching the shadow, then sends only on
    // change.
    static void Matrix4(FFProgram* p, FFUniform u, GLint loc, const Matrix& m)
    {
        if (loc >= 0 && Changed(p, u, m))
            UploadMatrix(loc, m);
    }
    static void Colour4(FFProgram* p, FFUniform u, GLint loc, const D3DCOLORVALUE& c)
    {
        if (loc >= 0 && Changed(p, u, c))
            glUniform4f(loc, c.r, c.g, c.b, c.a);
    }
    // The colour is packed ARGB, as in Clear.
    static void Packed4(FFProgram* p, FFUniform u, GLint loc, unsigned c)
    {
        if (loc >= 0 && Changed(p, u, c))
            glUniform4f(loc, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                        ((c >> 24) & 0xFF) / 255.0f);
    }
    static void Float2(FFProgram* p, FFUniform u, GLint loc, float x, float y)
    {
        const float v[2] = {x, y};
        if (loc >= 0 && Changed(p, u, v))
            glUniform2f(loc, x, y);
    }
    static void Float1(FFProgram* p, FFUniform u, GLint loc, float x)
    {
        if (loc >= 0 && Changed(p, u, x))
            glUniform1f(loc, x);
    }

    void SetFFUniforms(FFProgram* p, unsigned tw, unsigned th, bool flipped)
    {
        // Made current first, because glUniform writes to the current program.
        UseProgram(p->id);
        Matrix4(p, U_WORLD, p->world, state_.world);
        Matrix4(p, U_VIEW, p->view, state_.view);
        Matrix4(p, U_PROJ, p->proj, state_.projection);
        Float2(p, U_TARGET, p->targetSize, (float)tw, (float)th);
        // -1 on texture targets, whose image is stored upside down.
        Float1(p, U_FLIP, p->flipY, flipped ? -1.0f : 1.0f);
        const D3DVIEWPORT9& vp = state_.viewport;
        // In clip space a pixel is 2/width wide, so 1/width is half a pixel: 0.00125 for an
        // 800-wide viewport. The sign of y follows the flip, and a zero-sized viewport gives 0.
        float ox = vp.width ? 1.0f / vp.width : 0.0f, oy = vp.height ? 1.0f / vp.height : 0.0f;
        Float2(p, U_PIXEL_OFFSET, p->pixelOffset, ox, flipped ? oy : -oy);
        Colour4(p, U_MAT_DIFFUSE, p->matDiffuse, state_.material.Diffuse);
        Colour4(p, U_MAT_AMBIENT, p->matAmbient, state_.material.Ambient);
        Colour4(p, U_MAT_SPECULAR, p->matSpecular, state_.material.Specular);
        Colour4(p, U_MAT_EMISSIVE, p->matEmissive, state_.material.Emissive);
        Float1(p, U_MAT_POWER, p->matPower, state_.material.Power);
        Packed4(p, U_AMBIENT, p->globalAmbient, state_.rs[D3DRS_AMBIENT]);
        Packed4(p, U_TFACTOR, p->tfactor, state_.rs[D3DRS_TEXTUREFACTOR]);
        // The reference is the low byte of ALPHAREF: 0x180 gives 128.
        Float1(p, U_ALPHA_REF, p->alphaRef, (float)(state_.rs[D3DRS_ALPHAREF] & 0xFF));
        if (p->lights) {
            FFLights L;
            unsigned slots[FF_MAX_LIGHTS];
            // slots receives the indices of the enabled lights. Only as many as the program
            // handles are packed; the rest of the arrays stay zero.
            const unsigned count = FFEnabledLights(state_, slots);
            int& n = L.count;
            for (unsigned i = 0; i < count && i < p->lights; ++i) {
                const D3DLIGHT9& l = state_.lights[slots[i]];
                const D3DCOLORVALUE* cs[3] = {&l.Diffuse, &l.Specular, &l.Ambient};
                float* dst[3] = {L.diff, L.spec, L.amb};
                for (int k = 0; k < 3; ++k) {
                    dst[k][n * 4] = cs[k]->r;
                    dst[k][n * 4 + 1] = cs[k]->g;
                    dst[k][n * 4 + 2] = cs[k]->b;
                    dst[k][n * 4 + 3] = cs[k]->a;
                }
                // Lighting runs in view space.
                Vec3 p3 = TransformPoint(l.Position, state_.view);
                Vec3 d3 = Vec3TransformNormal(l.Direction, state_.view);
                L.pos[n * 3] = p3.x;
                L.pos[n * 3 + 1] = p3.y;
                L.pos[n * 3 + 2] = p3.z;
                L.dir[n * 3] = d3.x;
                L.dir[n * 3 + 1] = d3.y;
                L.dir[n * 3 + 2] = d3.z;
                L.att[n * 4] = l.Attenuation0;
                L.att[n * 4 + 1] = l.Attenuation1;
                L.att[n * 4 + 2] = l.Attenuation2;
                // The range rides in the fourth component of the attenuation.
                L.att[n * 4 + 3] = l.Range;
                ++n;
            }
            // The whole block is compared, so a change in any light resends all the arrays.
            if (Changed(p, U_LIGHTS, L)) {
                // Point lights only read positions and ranges, directional ones only directions.
                const GLsizei c = (GLsizei)p->lights;
                // Arrays go with the program's full light count even when fewer lights are
                // enabled. GL ignores location -1, so diffuse and ambient are sent without a
                // check.
                glUniform4fv(p->lightDiffuse, c, L.diff);
                glUniform4fv(p->lightAmbient, c, L.amb);
                if (p->lightSpecular >= 0)
                    glUniform4fv(p->lightSpecular, c, L.spec);
                if (p->lightPos >= 0)
                    glUniform3fv(p->lightPos, c, L.pos);
                if (p->lightDir >= 0)
                    glUniform3fv(p->lightDir, c, L.dir);
                if (p->lightAtten >= 0)
                    glUniform4fv(p->lightAtten, c, L.att);
            }
        }
    }

    // Everything a draw needs in GL, its vertices streamed; *first: the index of its first
    // vertex in the stream buffer.
    bool Prepare(const void* vertices, size_t bytes, unsigned stride, size_t* first)
    {
        // The target is bound first; TargetInfo and the viewport below read from the same render
        // target.
        BindTarget();
        unsigned tw, th;
        bool flipped;
        TargetInfo(&tw, &th, &flipped);
        FFVertexInfo info;
        // A layout that fails refuses the draw before any bytes are streamed.
        if (!SetupAttributes(stride, &info))
            return false;
        // A whole number of vertices from the start, so that the draw's base vertex finds them.
        *first = Stream(GL_ARRAY_BUFFER, vertexRing_, vertices, bytes, stride) / stride;
        ApplyRenderStates(flipped);
        Viewport(info.rhw);
        // For an effect program the device sets only the flip and the pixel offset; its other
        // uniforms and textures come through GlProgram.
        if (state_.program) {
            auto* prog = static_cast<GlProgram*>(state_.program);
            UseProgram(prog->Id());
            float flip = flipped ? -1.0f : 1.0f;
            prog->SetFloats("fx_FlipY", &flip, 1);
            const D3DVIEWPORT9& vp = state_.viewport;
            // The same half-pixel offset as for fixed-function programs, with y negative on the
            // back buffer.
            float off[2] = {vp.width ? 1.0f / vp.width : 0.0f, vp.height ? (flipped ? 1.0f : -1.0f) / vp.height : 0.0f};
            prog->SetFloats("fx_PixelOffset", off, 2);
            // Units the program has sampled get the shared effect sampler; every other unit gets
            // 0.
            for (unsigned u = 0; u < 8; ++u)
                BindSampler(u, prog->samplerUnits & (1u << u) ? effectSampler_ : 0);
            return true;
        }
        bool hasTex[FF_MAX_STAGES];
        for (unsigned s = 0; s < FF_MAX_STAGES; ++s)
            hasTex[s] = state_.textures[s] != nullptr;
        // The key is built from the state, the vertex inputs and which stages hold a texture.
        FFKey key = FFMakeKey(state_, info, hasTex);
        FFProgram* p = GetFFProgram(key);
        if (!p)
            return false;
        SetFFUniforms(p, tw, th, flipped);
        // Only the stages the key uses are bound; later units keep whatever they held.
        for (unsigned s = 0; s < key.stageCount; ++s) {
            BindTexture(s, state_.textures[s] ? static_cast<GfxTextureBase*>(state_.textures[s])->handle : 0);
            ApplySampler(s);
            BindSampler(s, samplers_[s]);
        }
        return true;
    }

    void Screenshot(const std::vector<unsigned>& frames)
    {
        // The picture this Present shows, at the back buffer's size.
        const unsigned w = backW_, h = backH_;
        // Two buffers: GL returns rows bottom-up, and the second holds them top-down for the PNG.
        std::vector<uint32_t> px((size_t)w * h), flipped((size_t)w * h);
        BindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Reads the back buffer's colour attachment at its own size, not the window's.
        glReadPixels(0, 0, (GLsizei)w, (GLsizei)h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
        for (unsigned y = 0; y < h; ++y)
            std::memcpy(&flipped[(size_t)y * w], &px[(size_t)(h - 1 - y) * w], w * 4);
        // Called before each set of files; a directory that already exists makes mkdir fail
        // harmlessly.
        mkdir(shotDir_.c_str(), 0755);
        // Each due frame gets its own frame_N.png file, all holding the same picture.
        for (unsigned f : frames) {
            std::string path = shotDir_ + "/frame_" + std::to_string(f) + ".png";
            std::string err;
            if (!GfxWritePng(path.c_str(), w, h, flipped.data(), &err))
                std::fprintf(stderr, "gfx: screenshot %s failed: %s\n", path.c_str(), err.c_str());
        }
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    // Each surface holds a reference owned by the device, released in the destructor.
    GfxSurface* backBuffer_ = nullptr;
    GfxSurface* autoDepth_ = nullptr;
    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0, fbo_ = 0;
    // Each ring hands out offsets in its buffer and reports the wraps that Counts sums.
    GfxStreamRing vertexRing_{kVertexStreamBytes}, indexRing_{kIndexStreamBytes};
    Layout layout_;
    int attribOn_[ATTR_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1}; // 1 on, 0 off (defaults set), -1 unknown
    GLuint backFbo_ = 0, backColor_ = 0, backDepth_ = 0;
    // Never 0: MakeBackBuffer stores at least 1.
    unsigned backW_ = 1, backH_ = 1;
    GLuint samplers_[FF_MAX_STAGES] = {};
    GLuint effectSampler_ = 0;
    // Keyed by the byte form of FFKey.
    std::map<std::string, FFProgram> ffPrograms_;
    std::string keyBytes_;
    std::string shotDir_;
    // Index into the sorted shotFrames_ of the first frame not yet captured.
    std::size_t nextShot_ = 0;
    std::vector<unsigned> shotFrames_;
};

// Reports the desktop's display modes plus the classic sizes that fit, and creates a device for a
// window only once its context reaches GL 3.3.
class GlSystem : public GfxSystem {
public:
    GlSystem()
    {
        SDL_DisplayMode desk;
        // Without a desktop mode, 800x600 at 60 Hz in 32-bit colour stands in.
        if (SDL_GetDesktopDisplayMode(0, &desk) == 0)
            desktop_ = Convert(desk);
        else
            desktop_ = {800, 600, 60, D3DFMT_X8R8G8B8};
        int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) == 0)
                modes_.push_back(Convert(m));
        }
        // The classic sizes that fit the desktop are offered too (windowed play, small screens).
        static const unsigned classic[][2] = {{640, 480}, {800, 600}, {1024, 768}};
        for (auto& c : classic) {
            // Sizes larger than the desktop are skipped: 1024x768 is not offered on an 800x600
            // desktop.
            if (c[0] > desktop_.Width || c[1] > desktop_.Height)
                continue;
            bool have = false;
            for (auto& m : modes_)
                have |= m.Width == c[0] && m.Height == c[1];
            if (!have)
                modes_.push_back({c[0], c[1], desktop_.RefreshRate, desktop_.Format});
        }
        // The list is never empty, so enumeration always has at least the desktop mode.
        if (modes_.empty())
            modes_.push_back(desktop_);
    }
    static D3DDISPLAYMODE Convert(const SDL_DisplayMode& m)
    {
        D3DDISPLAYMODE d;
        d.Width = (unsigned)m.w;
        d.Height = (unsigned)m.h;
        d.RefreshRate = (unsigned)m.refresh_rate;
        // 16 bits per pixel maps to R5G6B5; every other depth maps to X8R8G8B8.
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
    // Every mode counts for either format, so the count agrees with EnumAdapterModes.
    unsigned GetAdapterModeCount(unsigned adapter, D3DFORMAT format) override
    {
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
            if (n++ == index) {
                *mode = m;
                // The mode returned carries the format that was asked for, not the one stored.
                mode->Format = format;
                return D3D_OK;
            }
        }
        return D3DERR_INVALIDCALL;
    }
    // The display and back buffer formats must be equal and one of the two supported ones.
    GfxResult CheckDeviceType(unsigned adapter, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT backBuffer, int) override
    {
        if (adapter != 0 || display != backBuffer)
            return D3DERR_NOTAVAILABLE;
        return display == D3DFMT_X8R8G8B8 || display == D3DFMT_R5G6B5 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // Only the depth format is checked. GlDepthSurface stores 24-bit depth with stencil for all of
    // them.
    GfxResult CheckDepthStencilMatch(unsigned adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depth) override
    {
        if (adapter != 0)
            return D3DERR_INVALIDCALL;
        return depth == D3DFMT_D24S8 || depth == D3DFMT_D24X8 || depth == D3DFMT_D16 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    GfxResult GetDeviceCaps(unsigned adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (adapter != 0 || !caps)
            return D3DERR_INVALIDCALL;
        *caps = D3DCAPS9();
        caps->DeviceType = type;
        // A GL 3.3 core context (required by CreateDevice) runs GLSL 3.30: shader model 2.0 and up.
        caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
        caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
        // A fixed figure here, while GlDevice::GetDeviceCaps asks the context for its real limit.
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
        // The device window from the parameters wins; the focus window is used only without one.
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
        // The version query reads the current context, so the new context is made current first.
        SDL_GL_MakeCurrent(window, ctx);
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        // Major and minor are combined as major * 10 + minor: 3.2 gives 32 and is refused, 4.1
        // gives 41 and passes.
        if (major * 10 + minor < 33) {
            std::fprintf(stderr, "gfx: OpenGL %d.%d is below 3.3\n", major, minor);
            SDL_GL_DeleteContext(ctx);
            return D3DERR_NOTAVAILABLE;
        }
        *device = new GlDevice(window, ctx, *params);
        return D3D_OK;
    }

private:
    D3DDISPLAYMODE desktop_;
    std::vector<D3DDISPLAYMODE> modes_;
};

} // namespace

// Returns null when the platform's video layer fails to start; otherwise a new GlSystem.
GfxSystem* GlGfxCreateSystem()
{
    if (!PlatformVideoInit())
        return nullptr;
    return new GlSystem();
}
