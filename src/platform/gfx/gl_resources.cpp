/*
 * Implements the back buffer and the stream buffers. GlBackBuffer keeps a framebuffer with a
 * colour renderbuffer and a depth-stencil renderbuffer: Make allocates or replaces their storage
 * and clears it, Show blits it onto the window's default framebuffer, Read copies its pixels back
 * top row first, and Release deletes the objects. GlStreamBuffer writes each draw's bytes at the
 * offset its ring picks, and reallocates the whole buffer whenever the ring asks it to orphan the
 * storage.
 */
#include "platform/gfx/gl_resources.h"
#include <cstdio>
#include <cstring>

void GlBackBuffer::Make(GlShadow& gl, unsigned w, unsigned h)
{
    // The objects are created only on the first call; later calls replace only their storage, so
    // the framebuffer name stays the same across resizes.
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glGenRenderbuffers(1, &depth_);
    }
    // A zero size is raised to 1, since a zero-sized attachment would leave the framebuffer
    // incomplete.
    w_ = w ? w : 1;
    h_ = h ? h : 1;
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, (GLsizei)w_, (GLsizei)h_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)w_, (GLsizei)h_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // An incomplete framebuffer is only logged; Make still clears and returns.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        std::fprintf(stderr, "gfx: back buffer %ux%u incomplete\n", w_, h_);
    // A new back buffer starts black, as a new window does.
    gl.Cap(S_SCISSOR_TEST, GL_SCISSOR_TEST, false);
    // Together with the scissor test turned off, fully open masks let the clear reach every
    // colour, depth and stencil value.
    gl.ColorMask(0xF);
    gl.DepthMask(true);
    gl.StencilMask(0xFF);
    // The clear values pass through the shadow, so an unchanged clear colour or depth costs no GL
    // call.
    if (gl.sent.Differs(S_CLEAR_COLOR, 0xFF000000u))
        glClearColor(0, 0, 0, 1);
    if (gl.sent.Differs(S_CLEAR_DEPTH, GfxFloatBits(1.0f)))
        glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlBackBuffer::Show(GlShadow& gl, SDL_Window* window)
{
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // If the window reports no drawable size, the buffer's own size is used, which makes the blit
    // 1:1.
    if (dw <= 0 || dh <= 0) {
        dw = (int)w_;
        dh = (int)h_;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Cap(S_SCISSOR_TEST, GL_SCISSOR_TEST, false);
    gl.ColorMask(0xF);
    // Equal sizes copy pixel for pixel with GL_NEAREST; a stretch, e.g. 800x600 into a 1600x1200
    // drawable, is filtered with GL_LINEAR.
    const bool same = dw == (int)w_ && dh == (int)h_;
    glBlitFramebuffer(0, 0, (GLint)w_, (GLint)h_, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
}

std::vector<uint32_t> GlBackBuffer::Read(GlShadow& gl)
{
    const unsigned w = w_, h = h_;
    std::vector<uint32_t> px((size_t)w * h), rows((size_t)w * h);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // BGRA with the reversed 8-8-8-8 packed type returns each pixel as one ARGB word.
    glReadPixels(0, 0, (GLsizei)w, (GLsizei)h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
    // GL rows run bottom to top, so row y of the result comes from GL row h-1-y; e.g. with h = 600
    // the top row is GL row 599.
    for (unsigned y = 0; y < h; ++y)
        std::memcpy(&rows[(size_t)y * w], &px[(size_t)(h - 1 - y) * w], w * 4);
    return rows;
}

void GlBackBuffer::Release()
{
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    // Zeroed names make a later Make generate fresh objects.
    fbo_ = color_ = depth_ = 0;
}

void GlStreamBuffer::Create()
{
    glGenBuffers(1, &name_);
    // The buffer stays bound to its target from here on; Write relies on that binding and names
    // only the target.
    glBindBuffer(target_, name_);
}

void GlStreamBuffer::Release()
{
    glDeleteBuffers(1, &name_);
    name_ = 0;
}

size_t GlStreamBuffer::Write(const void* data, size_t bytes, size_t align)
{
    bool orphan = false;
    // Place returns the offset for these bytes and sets orphan when the ring asks for fresh
    // storage; in that case the whole buffer is reallocated before the map.
    const size_t at = ring_.Place(bytes, align, &orphan);
    if (orphan)
        glBufferData(target_, (GLsizeiptr)ring_.Capacity(), nullptr, GL_STREAM_DRAW);
    // Unsynchronized: the range was never handed to a draw since the storage was new.
    void* p = glMapBufferRange(target_, (GLintptr)at, (GLsizeiptr)bytes,
                               GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    // If mapping fails, the bytes go in through glBufferSubData at the same offset.
    if (p) {
        std::memcpy(p, data, bytes);
        glUnmapBuffer(target_);
    } else {
        glBufferSubData(target_, (GLintptr)at, (GLsizeiptr)bytes, data);
    }
    return at;
}
