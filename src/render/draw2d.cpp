/*
 * Draws interface shapes in screen space, plus a few world-space lines, through the shared
 * renderer's device. Callers give coordinates in virtual units, which each function multiplies by
 * g_ScreenScaleX/Y to get device pixels. Vertices are built on the stack and sent with
 * DrawPrimitiveUP after Prepare sets texture, blending and the depth and lighting states.
 * Ellipses, discs and 3D circles copy unit points from tables that InitCircleTables must fill
 * first; until then the tables are zero and every point lands on the centre. Sprites are set up by
 * InitSprite and placed by SetSpriteRect before they are hit-tested or drawn rotated.
 */
#include "render/draw2d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/wndproc.h"
#include "platform/gfx/device.h"
#include "render/d3d_render.h"

// Unit circle, counter-clockwise in 32 steps; entry 32 repeats entry 0 so a 32-segment line strip
// closes.
WorldVertex g_Circle3DTable[33] = {};
ScreenVertex g_EllipseTable[33] = {};
// Centre at index 0, then 33 rim points at negative angles, for a 32-triangle fan.
ScreenVertex g_DiscTable[34] = {};
// Centre at index 0, then 16 rim points in steps of 2π/15; the first and last are both at angle 0,
// giving 15 fan triangles.
ScreenVertex g_Disc16Table[17] = {};
// Centre at index 0 followed by the points of g_Circle3DTable.
WorldVertex g_WorldDiscTable[34] = {};

namespace {

// Pre-transformed position with rhw, matching the field order SV fills: x, y, z, rhw, diffuse,
// specular, u, v.
constexpr unsigned kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
// Untransformed position, so these vertices pass through the device transforms.
constexpr unsigned kWorldFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr float kTwoPi = 6.28318530717958647692f;
// The corner cut of bevelled panels, in device pixels whatever the resolution.
constexpr float kBevel = 5.0f;

bool Translucent(unsigned colour)
{
    // Alpha is the top byte of an ARGB colour, and only 0xFF counts as opaque; 0xC8FFFFFF gives
    // 0xC8 < 0xFF, so it blends.
    return (colour >> 24) < 0xFFu;
}

ScreenVertex SV(float x, float y, unsigned colour, float u = 0.0f, float v = 0.0f)
{
    // z 0 and rhw 1 place the point flat on the screen; specular is left black.
    return {x, y, 0.0f, 1.0f, colour, 0u, u, v};
}

// Texture, blending and the states every interface draw needs; false without a device.
bool Prepare(int textureId, bool blend, unsigned fvf)
{
    // These states are set on every call rather than assumed from an earlier draw.
    GfxDevice* device = g_D3DRender.device;
    if (!device) return false;
    // Untextured draws pass -1 as the id.
    g_D3DRender.SetTexture(textureId, blend ? 1 : 0);
    g_D3DRender.SetZEnable(0);
    g_D3DRender.SetZWriteEnable(0);
    g_D3DRender.SetLighting(0);
    device->SetFVF(fvf);
    return true;
}

void DrawScreen(D3DPRIMITIVETYPE type, unsigned primitives, const ScreenVertex* v, int textureId, bool blend)
{
    if (!Prepare(textureId, blend, kScreenFvf)) return;
    // The count is primitives, not vertices: two for a strip quad, one for a single line.
    g_D3DRender.device->DrawPrimitiveUP(type, primitives, v, sizeof(ScreenVertex));
}

void DrawWorld(D3DPRIMITIVETYPE type, unsigned primitives, const WorldVertex* v, bool blend)
{
    if (!Prepare(-1, blend, kWorldFvf)) return;
    // An identity world matrix makes vertex coordinates world positions directly; view and
    // projection stay as they were.
    Matrix identity = MatrixIdentity();
    g_D3DRender.device->SetTransform(D3DTS_WORLD, &identity);
    g_D3DRender.device->DrawPrimitiveUP(type, primitives, v, sizeof(WorldVertex));
}

unsigned HalveAlpha(unsigned colour)
{
    // Keeps RGB and halves alpha by integer division: 0xFF102030 becomes 0x7F102030.
    return (colour & 0x00FFFFFFu) | (((colour >> 24) / 2u) << 24);
}

// The cut-corner outline as a closed line strip, on a rectangle already in device pixels.
void BevelOutline(unsigned tl, unsigned bl, float x1, float y1, float x2, float y2, unsigned tr, unsigned br)
{
    // Eight cut-corner points run clockwise on screen from just below the top-left cut; the ninth
    // repeats the first so the 8 segments close. The top points take tl/tr and the bottom points
    // take bl/br.
    ScreenVertex v[9] = {
        SV(x1, y1 + kBevel, tl), SV(x1 + kBevel, y1, tl), SV(x2 - kBevel, y1, tr), SV(x2, y1 + kBevel, tr),
        SV(x2, y2 - kBevel, br), SV(x2 - kBevel, y2, br), SV(x1 + kBevel, y2, bl), SV(x1, y2 - kBevel, bl),
        SV(x1, y1 + kBevel, tl),
    };
    bool blend = Translucent(tl) || Translucent(bl) || Translucent(tr) || Translucent(br);
    DrawScreen(D3DPT_LINESTRIP, 8, v, -1, blend);
}

int FindTexture(const char* name)
{
    // A null name skips the lookup and means no texture.
    return name ? g_D3DRender.textureManager.Find(name) : -1;
}

} // namespace

void InitCircleTables()
{
    for (int k = 0; k <= 32; ++k) {
        // Forcing the last angle to exactly 0 makes point 32 equal point 0 bit for bit, instead of
        // relying on how cos(2π) and sin(2π) round.
        float a = (float)k * kTwoPi / 32.0f;
        if (k == 32) a = 0.0f;
        g_Circle3DTable[k] = {std::cos(a), std::sin(a), 0.0f, 0xFFFFFFFFu, 0u, 0.0f, 0.0f};
        g_EllipseTable[k] = SV(std::cos(a), std::sin(a), 0xFFFFFFFFu);
        // Shifted by one so that index 0 stays free for the centre.
        g_WorldDiscTable[k + 1] = g_Circle3DTable[k];
        // The negated angle walks the rim in the opposite direction from the ellipse table.
        float b = -(float)k * kTwoPi / 32.0f;
        if (k == 32) b = 0.0f;
        g_DiscTable[k + 1] = SV(std::cos(b), std::sin(b), 0xFFFFFFFFu);
    }
    g_DiscTable[0] = SV(0.0f, 0.0f, 0xFFFFFFFFu);
    g_WorldDiscTable[0] = {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0u, 0.0f, 0.0f};
    g_Disc16Table[0] = SV(0.0f, 0.0f, 0xFFFFFFFFu);
    for (int k = 0; k <= 15; ++k) {
        // The divisor is 15, not 16: sixteen points, fifteen segments, with k == 15 snapped back
        // to angle 0.
        float a = -(float)k * kTwoPi / 15.0f;
        if (k == 15) a = 0.0f;
        g_Disc16Table[k + 1] = SV(std::cos(a), std::sin(a), 0xFFFFFFFFu);
    }
}

void DrawScreenQuad(unsigned colourTL, unsigned colourBL, float x1, float y1, float x2, float y2,
                    unsigned colourTR, unsigned colourBR, const char* textureName)
{
    // Corners are given in virtual units and scaled to device pixels here.
    const float sx = g_ScreenScaleX, sy = g_ScreenScaleY;
    // Order TL, BL, TR, BR makes a two-triangle strip, and the UVs span the whole texture.
    ScreenVertex v[4] = {
        SV(x1 * sx, y1 * sy, colourTL, 0.0f, 0.0f),
        SV(x1 * sx, y2 * sy, colourBL, 0.0f, 1.0f),
        SV(x2 * sx, y1 * sy, colourTR, 1.0f, 0.0f),
        SV(x2 * sx, y2 * sy, colourBR, 1.0f, 1.0f),
    };
    // Any textured quad blends, even when every colour is opaque.
    bool blend = textureName != nullptr || Translucent(colourTL) || Translucent(colourBL) ||
                 Translucent(colourTR) || Translucent(colourBR);
    DrawScreen(D3DPT_TRIANGLESTRIP, 2, v, FindTexture(textureName), blend);
}

void DrawScreenQuadTextureId(unsigned colourTL, unsigned colourBL, float x1, float y1, float x2, float y2,
                             unsigned colourTR, unsigned colourBR, int textureId)
{
    const float sx = g_ScreenScaleX, sy = g_ScreenScaleY;
    // UVs are inset by 0.001 from each edge so sampling stays just inside the texture rather than
    // at its border texels.
    const float lo = 0.001f, hi = 0.999f;
    ScreenVertex v[4] = {
        SV(x1 * sx, y1 * sy, colourTL, lo, lo),
        SV(x1 * sx, y2 * sy, colourBL, lo, hi),
        SV(x2 * sx, y1 * sy, colourTR, hi, lo),
        SV(x2 * sx, y2 * sy, colourBR, hi, hi),
    };
    // Here -1 is the "no texture" id; any other id turns blending on.
    bool blend = textureId != -1 || Translucent(colourTL) || Translucent(colourBL) || Translucent(colourTR) ||
                 Translucent(colourBR);
    DrawScreen(D3DPT_TRIANGLESTRIP, 2, v, textureId, blend);
}

void DrawScreenQuadColour(unsigned colour, float x1, float y1, float x2, float y2, const char* textureName)
{
    DrawScreenQuad(colour, colour, x1, y1, x2, y2, colour, colour, textureName);
}

void DrawScreenQuadGradient(unsigned colourLeft, unsigned colourRight, float x1, float y1, float x2, float y2)
{
    // The left edge takes one colour and the right edge the other, giving a horizontal gradient.
    DrawScreenQuad(colourLeft, colourLeft, x1, y1, x2, y2, colourRight, colourRight, nullptr);
}

void DrawScreenQuadTextureIdColour(unsigned colour, float x1, float y1, float x2, float y2, int textureId)
{
    DrawScreenQuadTextureId(colour, colour, x1, y1, x2, y2, colour, colour, textureId);
}

void DrawScreenBevelPanel(unsigned colourTL, unsigned colourBL, float x1, float y1, float x2, float y2,
                          unsigned colourTR, unsigned colourBR)
{
    // Scaling happens before the bevel is applied, so the cut stays 5 device pixels at any
    // resolution.
    const float X1 = x1 * g_ScreenScaleX, Y1 = y1 * g_ScreenScaleY;
    const float X2 = x2 * g_ScreenScaleX, Y2 = y2 * g_ScreenScaleY;
    // Vertices alternate between the top and bottom outline, left to right, so 8 vertices form a
    // strip of 6 triangles filling the octagon.
    ScreenVertex v[8] = {
        SV(X1, Y1 + kBevel, colourTL),          SV(X1, Y2 - kBevel, colourBL),
        SV(X1 + kBevel, Y1, colourTL),          SV(X1 + kBevel, Y2, colourBL),
        SV(X2 - kBevel, Y1, colourTR),          SV(X2 - kBevel, Y2, colourBR),
        SV(X2, Y1 + kBevel, colourTR),          SV(X2, Y2 - kBevel, colourBR),
    };
    bool blend = Translucent(colourTL) || Translucent(colourBL) || Translucent(colourTR) || Translucent(colourBR);
    DrawScreen(D3DPT_TRIANGLESTRIP, 6, v, -1, blend);
}

void DrawScreenBevelPanelColour(unsigned colour, float x1, float y1, float x2, float y2)
{
    DrawScreenBevelPanel(colour, colour, x1, y1, x2, y2, colour, colour);
}

void DrawScreenBevelFrame(unsigned colourTL, unsigned colourBL, float x1, float y1, float x2, float y2,
                          unsigned colourTR, unsigned colourBR, int mode)
{
    const float X1 = x1 * g_ScreenScaleX, Y1 = y1 * g_ScreenScaleY;
    const float X2 = x2 * g_ScreenScaleX, Y2 = y2 * g_ScreenScaleY;
    BevelOutline(colourTL, colourBL, X1, Y1, X2, Y2, colourTR, colourBR);
    // Only mode 5 adds the halo; any other value draws just the outline.
    if (mode != 5) return;
    unsigned tl = HalveAlpha(colourTL), bl = HalveAlpha(colourBL);
    unsigned tr = HalveAlpha(colourTR), br = HalveAlpha(colourBR);
    // Two extra outlines sit 1 and 1.5 device pixels outside the first, at half alpha, and keep
    // the 5-pixel corner cut.
    for (float d : {1.0f, 1.5f}) BevelOutline(tl, bl, X1 - d, Y1 - d, X2 + d, Y2 + d, tr, br);
}

void DrawScreenBevelFrameColour(unsigned colour, float x1, float y1, float x2, float y2)
{
    // This variant always passes 5, so it always draws the halo.
    DrawScreenBevelFrame(colour, colour, x1, y1, x2, y2, colour, colour, 5);
}

void DrawScreenLine(unsigned colour1, unsigned colour2, float x1, float y1, float x2, float y2)
{
    const float sx = g_ScreenScaleX, sy = g_ScreenScaleY;
    ScreenVertex v[2] = {SV(x1 * sx, y1 * sy, colour1), SV(x2 * sx, y2 * sy, colour2)};
    DrawScreen(D3DPT_LINELIST, 1, v, -1, Translucent(colour1) || Translucent(colour2));
}

void DrawScreenLineColour(unsigned colour, float x1, float y1, float x2, float y2)
{
    DrawScreenLine(colour, colour, x1, y1, x2, y2);
}

void DrawScreenRect(unsigned colourTL, unsigned colourBL, float x1, float y1, float x2, float y2,
                    unsigned colourTR, unsigned colourBR)
{
    const float X1 = x1 * g_ScreenScaleX, Y1 = y1 * g_ScreenScaleY;
    const float X2 = x2 * g_ScreenScaleX, Y2 = y2 * g_ScreenScaleY;
    // Clockwise TL, TR, BR, BL, with the fifth vertex repeating the first, gives 4 closing
    // segments.
    ScreenVertex v[5] = {SV(X1, Y1, colourTL), SV(X2, Y1, colourTR), SV(X2, Y2, colourBR), SV(X1, Y2, colourBL),
                         SV(X1, Y1, colourTL)};
    bool blend = Translucent(colourTL) || Translucent(colourBL) || Translucent(colourTR) || Translucent(colourBR);
    DrawScreen(D3DPT_LINESTRIP, 4, v, -1, blend);
}

void DrawScreenRectColour(unsigned colour, float x1, float y1, float x2, float y2)
{
    DrawScreenRect(colour, colour, x1, y1, x2, y2, colour, colour);
}

namespace {

// Places table points around a centre in virtual units and scales them to device pixels.
template <size_t N>
void PlaceCircle(ScreenVertex (&out)[N], const ScreenVertex (&table)[N], float cx, float cy, float radius,
                 float stretchX, float stretchY, unsigned colour)
{
    for (size_t k = 0; k < N; ++k) {
        // Radius and stretch apply in virtual units before scaling. With cx 100, radius 10,
        // stretchX 2 and table x 1, the point is at 120, then multiplied by g_ScreenScaleX.
        float x = cx + table[k].x * radius * stretchX;
        float y = cy + table[k].y * radius * stretchY;
        out[k] = SV(x * g_ScreenScaleX, y * g_ScreenScaleY, colour);
    }
}

// A glow disc's fan: the centre in its own colour, then the rim.
void PlaceDisc16(ScreenVertex (&v)[17], unsigned centreColour, unsigned rimColour, float cx, float cy, float radius,
                 float stretchX, float stretchY)
{
    PlaceCircle(v, g_Disc16Table, cx, cy, radius, stretchX, stretchY, rimColour);
    // PlaceCircle gives every vertex the rim colour, so the centre's colour is overwritten
    // afterwards.
    v[0].diffuse = centreColour;
}

} // namespace

void DrawScreenEllipse(unsigned colour, float cx, float cy, float radius, float stretchX, float stretchY)
{
    ScreenVertex v[33];
    PlaceCircle(v, g_EllipseTable, cx, cy, radius, stretchX, stretchY, colour);
    // 33 table points give 32 segments, and the last point closes the loop.
    DrawScreen(D3DPT_LINESTRIP, 32, v, -1, Translucent(colour));
}

void DrawScreenDisc(unsigned colour, float cx, float cy, float radius, float stretchX, float stretchY)
{
    ScreenVertex v[34];
    PlaceCircle(v, g_DiscTable, cx, cy, radius, stretchX, stretchY, colour);
    // 34 vertices (centre plus 33 rim points) make 32 fan triangles.
    DrawScreen(D3DPT_TRIANGLEFAN, 32, v, -1, Translucent(colour));
}

void DrawScreenDiscMarked(float cx, float cy, float radius, float stretchX, float stretchY)
{
    // A fixed, fully opaque colour, so this disc never blends.
    DrawScreenDisc(0xff6464c8u, cx, cy, radius, stretchX, stretchY);
}

void DrawScreenDisc16(unsigned centreColour, unsigned rimColour, float cx, float cy, float radius, float stretchX,
                      float stretchY)
{
    ScreenVertex v[17];
    PlaceDisc16(v, centreColour, rimColour, cx, cy, radius, stretchX, stretchY);
    // 17 vertices make 15 fan triangles.
    DrawScreen(D3DPT_TRIANGLEFAN, 15, v, -1, Translucent(centreColour) || Translucent(rimColour));
}

void DrawScreenDiscs16(const ScreenDisc16* discs, size_t count)
{
    // Each disc's fan as its own triangles: the same pixels as a draw per disc, for one draw's cost.
    static std::vector<ScreenVertex> list;
    list.clear();
    bool blend = false;
    for (size_t i = 0; i < count; ++i) {
        const ScreenDisc16& d = discs[i];
        ScreenVertex v[17];
        PlaceDisc16(v, d.centreColour, d.rimColour, d.cx, d.cy, d.radius, 1.0f, 1.0f);
        // Triangles (centre, k, k+1) for k = 1..15 add 45 vertices per disc. The stretch is fixed
        // at 1, so batched discs are always round.
        for (size_t k = 1; k < 16; ++k) list.insert(list.end(), {v[0], v[k], v[k + 1]});
        blend = blend || Translucent(d.centreColour) || Translucent(d.rimColour);
    }
    // An empty batch draws nothing. Blending is decided once, so one translucent disc makes the
    // whole batch blend.
    if (!list.empty()) DrawScreen(D3DPT_TRIANGLELIST, unsigned(list.size() / 3), list.data(), -1, blend);
}

void DrawScreenMapShape(int textureId, float x1, float y1, float x2, float y2)
{
    // Fixed white at alpha 0xC8; the draw always blends.
    const unsigned white = 0xc8ffffffu;
    const float sx = g_ScreenScaleX, sy = g_ScreenScaleY;
    ScreenVertex v[4] = {
        SV(x1 * sx, y1 * sy, white, 0.0f, 0.0f),
        SV(x1 * sx, y2 * sy, white, 0.0f, 1.0f),
        SV(x2 * sx, y1 * sy, white, 1.0f, 0.0f),
        SV(x2 * sx, y2 * sy, white, 1.0f, 1.0f),
    };
    DrawScreen(D3DPT_TRIANGLESTRIP, 2, v, textureId, true);
}

void DrawLine3D(unsigned colour1, unsigned colour2, const Vec3& p1, const Vec3& p2)
{
    WorldVertex v[2] = {
        {p1.x, p1.y, p1.z, colour1, 0u, 0.0f, 0.0f},
        {p2.x, p2.y, p2.z, colour2, 0u, 0.0f, 0.0f},
    };
    DrawWorld(D3DPT_LINELIST, 1, v, Translucent(colour1) || Translucent(colour2));
}

void DrawLine3DColour(unsigned colour, const Vec3& p1, const Vec3& p2)
{
    DrawLine3D(colour, colour, p1, p2);
}

void DrawCircle3D(const Vec3& centre, unsigned colour, float radius)
{
    WorldVertex v[33];
    // The table's z is 0, so each point keeps centre.z and the circle lies in a plane parallel to
    // XY.
    for (int k = 0; k < 33; ++k) {
        v[k] = g_Circle3DTable[k];
        v[k].x = v[k].x * radius + centre.x;
        v[k].y = v[k].y * radius + centre.y;
        v[k].z = v[k].z * radius + centre.z;
        v[k].diffuse = colour;
    }
    DrawWorld(D3DPT_LINESTRIP, 32, v, Translucent(colour));
}

void DrawScreenIndexedQuads(const ScreenVertex* vertices, int quads, const uint16_t* indices, int textureId)
{
    // A zero or negative count returns before the device is touched. Each quad needs 4 vertices
    // and 6 16-bit indices, so vertex indices are limited to 65535.
    if (quads <= 0) return;
    if (!Prepare(textureId, true, kScreenFvf)) return;
    g_D3DRender.device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, (unsigned)quads * 4, (unsigned)quads * 2,
                                               indices, D3DFMT_INDEX16, vertices, sizeof(ScreenVertex));
}

void InitSprite(ScreenSprite* sprite, float sheetSize, float x, float y, float width, float height, int textureId)
{
    // UVs start half a texel in and end 0.75 texels short. With sheet 256, x 0 and width 32, u
    // runs from 0.5/256 to 31.75/256.
    const float left = (x + 0.5f) / sheetSize, top = (y + 0.5f) / sheetSize;
    const float right = (x + 0.5f + width - 0.75f) / sheetSize;
    const float bottom = (y + 0.5f + height - 0.75f) / sheetSize;
    sprite->vertices[0] = SV(0.0f, 0.0f, 0xFFFFFFFFu, left, top);
    sprite->vertices[1] = SV(0.0f, 0.0f, 0xFFFFFFFFu, left, bottom);
    sprite->vertices[2] = SV(0.0f, 0.0f, 0xFFFFFFFFu, right, top);
    sprite->vertices[3] = SV(0.0f, 0.0f, 0xFFFFFFFFu, right, bottom);
    sprite->texture = textureId;
    // Zero half-sizes make the hit test's strict "<" fail, so the sprite is never hovered until
    // SetSpriteRect runs.
    sprite->centreX = sprite->centreY = sprite->halfWidth = sprite->halfHeight = 0.0f;
}

void SetSpriteRect(ScreenSprite* sprite, float x, float y, float width, float height)
{
    // Centre and half-sizes are stored in device pixels, unlike the arguments.
    sprite->centreX = (x + width / 2.0f) * g_ScreenScaleX;
    sprite->centreY = (y + height / 2.0f) * g_ScreenScaleY;
    sprite->halfWidth = width / 2.0f * g_ScreenScaleX;
    sprite->halfHeight = height / 2.0f * g_ScreenScaleY;
    const float x1 = sprite->centreX - sprite->halfWidth, x2 = sprite->centreX + sprite->halfWidth;
    const float y1 = sprite->centreY - sprite->halfHeight, y2 = sprite->centreY + sprite->halfHeight;
    sprite->vertices[0].x = x1;
    sprite->vertices[0].y = y1;
    sprite->vertices[1].x = x1;
    sprite->vertices[1].y = y2;
    sprite->vertices[2].x = x2;
    sprite->vertices[2].y = y1;
    sprite->vertices[3].x = x2;
    sprite->vertices[3].y = y2;
}

bool IsMouseOverSprite(const ScreenSprite* sprite)
{
    // The mouse position is scaled to device pixels to match the sprite; a point exactly on an
    // edge counts as outside.
    return std::fabs(sprite->centreX - (float)g_MouseX * g_ScreenScaleX) < sprite->halfWidth &&
           std::fabs(sprite->centreY - (float)g_MouseY * g_ScreenScaleY) < sprite->halfHeight;
}

void DrawRotatingSprite(const ScreenSprite* sprite, float angle, unsigned colour, unsigned glowColour, int glow)
{
    if (glow) {
        // The radius is 1.4 times the larger half-extent, converted back to virtual units because
        // DrawScreenDisc16 scales again. The rim uses the glow colour with zero alpha, so the glow
        // fades outward.
        float radius = std::max(sprite->halfWidth / g_ScreenScaleX, sprite->halfHeight / g_ScreenScaleY) * 1.4f;
        DrawScreenDisc16(glowColour, glowColour & 0x00FFFFFFu, sprite->centreX / g_ScreenScaleX,
                         sprite->centreY / g_ScreenScaleY, radius, 1.0f, 1.0f);
    }
    const Matrix rot = MatrixRotationZ(angle);
    const float hw = sprite->halfWidth, hh = sprite->halfHeight;
    // Corners follow the vertex order TL, BL, TR, BR so that each keeps its UVs; they rotate about
    // the origin and are then offset by the centre.
    const Vec3 corners[4] = {{-hw, -hh, 0.0f}, {-hw, hh, 0.0f}, {hw, -hh, 0.0f}, {hw, hh, 0.0f}};
    ScreenVertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec3 p = Vec3TransformCoord(corners[i], rot);
        v[i] = sprite->vertices[i];
        v[i].x = sprite->centreX + p.x;
        v[i].y = sprite->centreY + p.y;
        v[i].diffuse = colour;
    }
    // Rotated sprites always draw with blending.
    DrawScreen(D3DPT_TRIANGLESTRIP, 2, v, sprite->texture, true);
}
