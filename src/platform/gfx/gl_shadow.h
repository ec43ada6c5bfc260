// The GL backend's shadow of the state its context holds, owned by the device.
#pragma once
#include "platform/gfx/gl_calls.h"
#include "platform/gfx/sent_states.h"

// Slots of the shadow of what the context holds.
enum GlSlot : unsigned {
    S_DEPTH_TEST, S_BLEND, S_CULL, S_STENCIL_TEST, S_SCISSOR_TEST, S_DEPTH_FUNC, S_DEPTH_MASK, S_BLEND_FUNC,
    S_BLEND_EQ, S_CULL_FACE, S_FRONT_FACE, S_POLYGON, S_COLOR_MASK, S_STENCIL_FUNC, S_STENCIL_OP, S_STENCIL_MASK,
    S_VIEWPORT, S_DEPTH_RANGE, S_SCISSOR, S_ACTIVE_TEXTURE, S_DRAW_FBO, S_READ_FBO, S_PROGRAM, S_CLEAR_COLOR,
    S_CLEAR_DEPTH, S_CLEAR_STENCIL, S_FBO_COLOR, S_FBO_DEPTH,
    S_TEXTURE0, S_SAMPLER0 = S_TEXTURE0 + 8, S_SAMPLER_STATE0 = S_SAMPLER0 + 8,
};

// What the context holds, so that a state goes to GL only when it changes. The device owns
// it, one per context, and hands it to the textures, surfaces and programs it makes; a new
// context starts with nothing known.
class GlShadow {
public:
    GfxSentStates sent;

    void Cap(unsigned slot, GLenum cap, bool on)
    {
        if (sent.Differs(slot, on ? 1u : 0u)) {
            if (on)
                glEnable(cap);
            else
                glDisable(cap);
        }
    }

    void UseProgram(GLuint id)
    {
        if (sent.Differs(S_PROGRAM, id))
            glUseProgram(id);
    }

    void ActiveTexture(unsigned unit)
    {
        if (sent.Differs(S_ACTIVE_TEXTURE, unit))
            glActiveTexture(GL_TEXTURE0 + unit);
    }

    void BindTexture(unsigned unit, GLuint handle)
    {
        if (sent.Differs(S_TEXTURE0 + unit, handle)) {
            ActiveTexture(unit);
            glBindTexture(GL_TEXTURE_2D, handle);
        }
    }

    void BindSampler(unsigned unit, GLuint sampler)
    {
        if (sent.Differs(S_SAMPLER0 + unit, sampler))
            glBindSampler(unit, sampler);
    }

    // GL_FRAMEBUFFER binds both the draw and the read framebuffer.
    void BindFramebuffer(GLenum target, GLuint fbo)
    {
        const bool draw = target != GL_READ_FRAMEBUFFER && sent.Differs(S_DRAW_FBO, fbo);
        const bool read = target != GL_DRAW_FRAMEBUFFER && sent.Differs(S_READ_FBO, fbo);
        if (draw && read)
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        else if (draw)
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        else if (read)
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    }

    void ColorMask(unsigned mask)
    {
        if (sent.Differs(S_COLOR_MASK, mask))
            glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                        mask & 8 ? GL_TRUE : GL_FALSE);
    }

    void DepthMask(bool on)
    {
        if (sent.Differs(S_DEPTH_MASK, on ? 1u : 0u))
            glDepthMask(on ? GL_TRUE : GL_FALSE);
    }

    void StencilMask(unsigned mask)
    {
        if (sent.Differs(S_STENCIL_MASK, mask))
            glStencilMask(mask);
    }

    void ScissorBox(int x, int y, int w, int h)
    {
        if (sent.Differs(S_SCISSOR, (uint32_t)x, (uint32_t)y, (uint32_t)w, (uint32_t)h))
            glScissor(x, y, w, h);
    }

    // GL unbinds a deleted texture from every unit. A framebuffer that is not bound keeps it
    // attached, and the name may come back for a new texture: the attachment is sent again.
    void TextureDeleted(GLuint handle)
    {
        for (unsigned u = 0; u < 8; ++u)
            if (sent.Holds(S_TEXTURE0 + u, handle))
                sent.Assume(S_TEXTURE0 + u, 0);
        sent.Forget(S_FBO_COLOR);
    }
};