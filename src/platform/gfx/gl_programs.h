// The GL backend's programs: the effect framework's programs from their GLSL sources, and the
// fixed-function pipeline's, generated from the key of the device state and kept by key.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include "platform/gfx/ff_shader.h"
#include "platform/gfx/gl_shadow.h"
#include "platform/gfx/state_device.h"
#include "platform/gfx/texture_base.h"

// A matrix to a mat4 uniform (none for location -1).
void GlUploadMatrix(GLint loc, const Matrix& m);
// A linked program of the two sources with the attribute and output names the device uses;
// 0, with the reasons added to *log, when a stage does not compile or the link fails.
GLuint GlLinkProgram(const char* vs, const char* fs, std::string* log);

class GlProgram : public GfxProgram {
public:
    GlProgram(GlShadow& gl, GLuint id) : gl_(gl), id_(id) {}
    GLuint Id() const { return id_; }
    void SetFloats(const char* name, const float* v, unsigned count) override
    {
        const Uniform* u = Find(name);
        if (!u || !sent_.Differs(u->slot, v, sizeof(float) * (count < 4 ? count : 4)))
            return;
        gl_.UseProgram(id_);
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
        gl_.UseProgram(id_);
        GlUploadMatrix(u->loc, m);
    }
    void SetSampler(const char* name, unsigned unit, GfxTexture* texture) override
    {
        const Uniform* u = Find(name);
        if (!u)
            return;
        if (sent_.Differs(u->slot, unit)) {
            gl_.UseProgram(id_);
            glUniform1i(u->loc, (GLint)unit);
        }
        gl_.BindTexture(unit, texture ? static_cast<GfxTextureBase*>(texture)->handle : 0);
        samplerUnits |= 1u << unit;
    }
    unsigned samplerUnits = 0; // units this program's textures use

protected:
    ~GlProgram() override
    {
        if (gl_.sent.Holds(S_PROGRAM, id_)) {
            glUseProgram(0);
            gl_.sent.Assume(S_PROGRAM, 0);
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
        auto it = locs_.find(std::string_view(name));
        if (it == locs_.end())
            it = locs_.emplace(name, Uniform{glGetUniformLocation(id_, name), (unsigned)locs_.size()}).first;
        return it->second.loc >= 0 ? &it->second : nullptr;
    }
    GlShadow& gl_;
    GLuint id_;
    std::map<std::string, Uniform, std::less<>> locs_;
    GfxSentStates sent_; // the values this program's uniforms hold
};

struct FFProgram {
    GLuint id = 0;
    GLint world, view, proj, targetSize, flipY, pixelOffset, matDiffuse, matAmbient, matSpecular, matEmissive,
        matPower, globalAmbient, lightDiffuse, lightSpecular, lightAmbient, lightPos, lightDir,
        lightAtten, tfactor, alphaRef, tex[FF_MAX_STAGES];
    unsigned lights = 0; // lights its shader handles
    GfxSentStates sent; // the values its uniforms hold
};

// The fixed-function programs of one context, by key.
class GlFFPrograms {
public:
    // The program of the key, made on first use; null when it does not build.
    FFProgram* Get(const FFKey& key, GlShadow& gl);
    // The program's uniforms from the device state, sent where they changed.
    void SetUniforms(FFProgram* p, GlShadow& gl, const GfxStateBlock& state, unsigned tw, unsigned th, bool flipped);
    // Deletes the programs (the context is current).
    void Release();

private:
    std::map<std::string, FFProgram> programs_;
    std::string keyBytes_;
};
