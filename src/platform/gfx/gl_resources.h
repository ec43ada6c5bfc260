// The GL backend's resources: textures, depth surfaces, the back buffer and the stream buffers
// that carry each draw's vertices and indices.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/gfx/gl_shadow.h"
#include "platform/gfx/stream_ring.h"
#include "platform/gfx/texture_base.h"
#include "platform/win/window_sdl.h"

class GlTexture : public GfxTextureBase {
public:
    GlTexture(GlShadow& gl, unsigned w, unsigned h, unsigned levels, unsigned usage, D3DFORMAT format, D3DPOOL pool)
        : GfxTextureBase(w, h, levels, usage, format, pool), gl_(gl)
    {
        // Storage only: the loader's unlock of each level is its one upload, and GL keeps
        // the texels (a context is never lost), so no copy stays in memory.
        keepTexels = false;
        glGenTextures(1, &handle);
        gl_.BindTexture(0, handle);
        for (unsigned i = 0; i < GetLevelCount(); ++i)
            glTexImage2D(GL_TEXTURE_2D, (GLint)i, GL_RGBA8, (GLsizei)Width(i), (GLsizei)Height(i), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)GetLevelCount() - 1);
        // A format without alpha reads as opaque, whatever blending left in the storage's
        // alpha: a panel texture drawn into with blended text would otherwise show that text
        // dimmed by its own alpha, again and again.
        if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }

protected:
    ~GlTexture() override
    {
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &handle);
        gl_.TextureDeleted(handle);
    }
    void UploadLevel(unsigned level) override
    {
        gl_.BindTexture(0, handle);
        glTexSubImage2D(GL_TEXTURE_2D, (GLint)level, 0, 0, (GLsizei)Width(level), (GLsizei)Height(level), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, Texels(level).data());
    }
    void DownloadLevel(unsigned level) override
    {
        gl_.BindTexture(0, handle);
        glGetTexImage(GL_TEXTURE_2D, (GLint)level, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, Texels(level).data());
    }

private:
    GlShadow& gl_;
};

class GlDepthSurface : public GfxSurfaceBase {
public:
    GlDepthSurface(GlShadow& gl, const D3DSURFACE_DESC& d) : GfxSurfaceBase(d, nullptr, 0), gl_(gl)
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
        gl_.sent.Forget(S_FBO_DEPTH); // as a deleted texture's attachment
    }

private:
    GlShadow& gl_;
};

// The back buffer is a framebuffer object of exactly the requested size, copied to the
// window at each Present. The window system resizes the window's own buffers late (the
// first frames after a mode change would be cut to the old size) and the screenshots
// must hold exactly what each Present showed.
class GlBackBuffer {
public:
    // New storage of that size, cleared to black.
    void Make(GlShadow& gl, unsigned w, unsigned h);
    // Copies it to the window, stretched to the window's drawable size.
    void Show(GlShadow& gl, SDL_Window* window);
    // Its picture, ARGB words, rows top to bottom.
    std::vector<uint32_t> Read(GlShadow& gl);
    void Release();
    GLuint Framebuffer() const { return fbo_; }
    unsigned Width() const { return w_; }
    unsigned Height() const { return h_; }

private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    unsigned w_ = 1, h_ = 1;
};

// A GL buffer that takes each draw's bytes in the next range (GfxStreamRing), bound to its
// target for the device's life.
class GlStreamBuffer {
public:
    GlStreamBuffer(GLenum target, size_t capacity) : target_(target), ring_(capacity) {}
    void Create();
    void Release();
    // Writes the bytes into the next range; the range's offset.
    size_t Write(const void* data, size_t bytes, size_t align);
    unsigned Wraps() const { return ring_.Wraps(); }

private:
    GLenum target_;
    GfxStreamRing ring_;
    GLuint name_ = 0;
};
