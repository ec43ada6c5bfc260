/*
 * Compiles and links GLSL programs and manages the fixed-function emulation's programs and their
 * uniforms. GlLinkProgram compiles both stages, binds the device's attribute names and the
 * fx_Color output before linking, and appends any errors to the caller's log. GlFFPrograms::Get
 * serialises an FFKey into bytes and caches one linked program per distinct byte string, looking
 * up its uniform locations once. SetUniforms then pushes the device state into that program, and
 * the small helpers check each value against the program's record of what it last sent, so
 * unchanged uniforms cost no GL call.
 */
#include "platform/gfx/gl_programs.h"
#include <cstdio>

namespace {

GLuint CompileShader(GLenum type, const char* src, std::string* log)
{
    GLuint sh = glCreateShader(type);
    glShaderSource(sh, 1, &src, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Longer logs are cut off; the last byte stays zero, so buf is always terminated.
        char buf[4096] = {};
        glGetShaderInfoLog(sh, sizeof(buf) - 1, nullptr, buf);
        *log += type == GL_VERTEX_SHADER ? "vertex shader: " : "pixel shader: ";
        *log += buf;
        // The failed shader is deleted, and a return of 0 tells the caller to stop.
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

// Uniforms of the fixed-function programs, as slots of their shadow.
enum FFUniform : unsigned {
    // Each enumerator is a slot index in FFProgram::sent; U_LIGHTS holds the whole FFLights block
    // as a single slot.
    U_WORLD, U_VIEW, U_PROJ, U_TARGET, U_FLIP, U_PIXEL_OFFSET, U_MAT_DIFFUSE, U_MAT_AMBIENT, U_MAT_SPECULAR,
    U_MAT_EMISSIVE, U_MAT_POWER, U_AMBIENT, U_TFACTOR, U_ALPHA_REF, U_LIGHTS,
};

// Packs up to FF_MAX_LIGHTS lights as flat arrays shaped like the shader's uniform arrays: four
// floats per light for colours and attenuation, three for position and direction. Everything
// starts at zero, so unused tail entries compare equal from one call to the next.
struct FFLights {
    int count = 0;
    float diff[FF_MAX_LIGHTS * 4] = {}, spec[FF_MAX_LIGHTS * 4] = {}, amb[FF_MAX_LIGHTS * 4] = {};
    float pos[FF_MAX_LIGHTS * 3] = {}, dir[FF_MAX_LIGHTS * 3] = {}, att[FF_MAX_LIGHTS * 4] = {};
};

template <class T>
bool Changed(FFProgram* p, FFUniform u, const T& value)
{
    return p->sent.Differs(u, &value, sizeof value);
}

void Matrix4(FFProgram* p, FFUniform u, GLint loc, const Matrix& m)
{
    // Location -1 means the shader lacks this uniform; it is tested first, so such a uniform never
    // touches the record.
    if (loc >= 0 && Changed(p, u, m))
        GlUploadMatrix(loc, m);
}

void Colour4(FFProgram* p, FFUniform u, GLint loc, const D3DCOLORVALUE& c)
{
    if (loc >= 0 && Changed(p, u, c))
        glUniform4f(loc, c.r, c.g, c.b, c.a);
}

void Packed4(FFProgram* p, FFUniform u, GLint loc, unsigned c)
{
    // Unpacks a D3D ARGB word into GLSL's rgba order; e.g. 0x80FF0000 sends (1, 0, 0, 128/255 ≈
    // 0.502).
    if (loc >= 0 && Changed(p, u, c))
        glUniform4f(loc, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                    ((c >> 24) & 0xFF) / 255.0f);
}

void Float2(FFProgram* p, FFUniform u, GLint loc, float x, float y)
{
    // Both components are compared as one slot, so a change to either resends the pair.
    const float v[2] = {x, y};
    if (loc >= 0 && Changed(p, u, v))
        glUniform2f(loc, x, y);
}

void Float1(FFProgram* p, FFUniform u, GLint loc, float x)
{
    if (loc >= 0 && Changed(p, u, x))
        glUniform1f(loc, x);
}

} // namespace

void GlUploadMatrix(GLint loc, const Matrix& m)
{
    // Row-major rows as GLSL rows, so "row vector * matrix" reads as the game writes it.
    if (loc >= 0)
        glUniformMatrix4fv(loc, 1, GL_TRUE, &m.m[0][0]);
}

GLuint GlLinkProgram(const char* vs, const char* fs, std::string* log)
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
    // Attribute bindings take effect only at link time, so they come before glLinkProgram; index i
    // gets the i-th device attribute name, giving every program the same vertex layout.
    for (unsigned i = 0; i < ATTR_COUNT; ++i)
        glBindAttribLocation(p, i, g_GfxAttribNames[i]);
    glBindFragDataLocation(p, 0, "fx_Color");
    glLinkProgram(p);
    // The shaders can be deleted straight after linking, because the linked program no longer
    // needs them.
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

FFProgram* GlFFPrograms::Get(const FFKey& key, GlShadow& gl)
{
    // A reused member string saves an allocation on each lookup; the key's bytes are the cache
    // key.
    std::string& bytes = keyBytes_;
    bytes.clear();
    key.AppendTo(&bytes);
    auto it = programs_.find(bytes);
    if (it != programs_.end())
        return &it->second;
    std::string log;
    std::string vs = FFVertexSource(key), fs = FFFragmentSource(key);
    GLuint id = GlLinkProgram(vs.c_str(), fs.c_str(), &log);
    // A failed build is logged but not cached, so the same key tries to build again on its next
    // Get.
    if (!id) {
        std::fprintf(stderr, "gfx: fixed-function shader failed: %s\n", log.c_str());
        return nullptr;
    }
    FFProgram p;
    p.id = id;
    // With lighting off the program is treated as having no lights, so SetUniforms skips the light
    // upload entirely.
    p.lights = key.lighting ? key.lightCount : 0;
// A uniform missing from the generated source comes back as -1, and the setters skip it.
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
    // Sampler uniforms are set once here, tying u_TexN to texture unit N; glUniform1i needs this
    // program in use.
    gl.UseProgram(id);
    for (unsigned s = 0; s < FF_MAX_STAGES; ++s)
        if (p.tex[s] >= 0)
            glUniform1i(p.tex[s], (GLint)s);
    // std::map nodes keep their address across later inserts, so the returned pointer stays valid
    // until Release.
    return &(programs_[bytes] = std::move(p));
}

void GlFFPrograms::SetUniforms(FFProgram* p, GlShadow& gl, const GfxStateBlock& state, unsigned tw,
                               unsigned th, bool flipped)
{
    // Every glUniform call below goes to the program in use, so it is selected first.
    gl.UseProgram(p->id);
    Matrix4(p, U_WORLD, p->world, state.world);
    Matrix4(p, U_VIEW, p->view, state.view);
    Matrix4(p, U_PROJ, p->proj, state.projection);
    Float2(p, U_TARGET, p->targetSize, (float)tw, (float)th);
    Float1(p, U_FLIP, p->flipY, flipped ? -1.0f : 1.0f);
    const D3DVIEWPORT9& vp = state.viewport;
    // One pixel as a fraction of the viewport, with a zero width or height giving 0; e.g. a
    // 640-wide viewport gives 1/640. The y part is negated unless the target is flipped.
    float ox = vp.width ? 1.0f / vp.width : 0.0f, oy = vp.height ? 1.0f / vp.height : 0.0f;
    Float2(p, U_PIXEL_OFFSET, p->pixelOffset, ox, flipped ? oy : -oy);
    Colour4(p, U_MAT_DIFFUSE, p->matDiffuse, state.material.Diffuse);
    Colour4(p, U_MAT_AMBIENT, p->matAmbient, state.material.Ambient);
    Colour4(p, U_MAT_SPECULAR, p->matSpecular, state.material.Specular);
    Colour4(p, U_MAT_EMISSIVE, p->matEmissive, state.material.Emissive);
    Float1(p, U_MAT_POWER, p->matPower, state.material.Power);
    Packed4(p, U_AMBIENT, p->globalAmbient, state.rs[D3DRS_AMBIENT]);
    Packed4(p, U_TFACTOR, p->tfactor, state.rs[D3DRS_TEXTUREFACTOR]);
    // Only the low byte of the alpha reference is used, and it is sent as 0 to 255, not scaled to
    // 0 to 1.
    Float1(p, U_ALPHA_REF, p->alphaRef, (float)(state.rs[D3DRS_ALPHAREF] & 0xFF));
    if (p->lights) {
        FFLights L;
        unsigned slots[FF_MAX_LIGHTS];
        // The loop stops at the number of enabled lights or at the program's light capacity,
        // whichever is smaller.
        const unsigned count = FFEnabledLights(state, slots);
        int& n = L.count;
        for (unsigned i = 0; i < count && i < p->lights; ++i) {
            const D3DLIGHT9& l = state.lights[slots[i]];
            const D3DCOLORVALUE* cs[3] = {&l.Diffuse, &l.Specular, &l.Ambient};
            float* dst[3] = {L.diff, L.spec, L.amb};
            for (int k = 0; k < 3; ++k) {
                dst[k][n * 4] = cs[k]->r;
                dst[k][n * 4 + 1] = cs[k]->g;
                dst[k][n * 4 + 2] = cs[k]->b;
                dst[k][n * 4 + 3] = cs[k]->a;
            }
            // Lighting runs in view space.
            Vec3 p3 = Vec3TransformCoord(l.Position, state.view);
            // Directions use the normal transform, so the view's translation does not move them.
            Vec3 d3 = Vec3TransformNormal(l.Direction, state.view);
            L.pos[n * 3] = p3.x;
            L.pos[n * 3 + 1] = p3.y;
            L.pos[n * 3 + 2] = p3.z;
            L.dir[n * 3] = d3.x;
            L.dir[n * 3 + 1] = d3.y;
            L.dir[n * 3 + 2] = d3.z;
            L.att[n * 4] = l.Attenuation0;
            L.att[n * 4 + 1] = l.Attenuation1;
            L.att[n * 4 + 2] = l.Attenuation2;
            // The light's range travels in the fourth component of its attenuation vector.
            L.att[n * 4 + 3] = l.Range;
            ++n;
        }
        // The whole block, zeroed unused entries included, is compared at once; any change resends
        // every array with the program's full light count.
        if (Changed(p, U_LIGHTS, L)) {
            // Point lights only read positions and ranges, directional ones only directions.
            const GLsizei c = (GLsizei)p->lights;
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

void GlFFPrograms::Release()
{
    // Clearing the map invalidates every pointer Get has returned.
    for (auto& p : programs_)
        glDeleteProgram(p.second.id);
    programs_.clear();
}
