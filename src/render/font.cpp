/*
 * Loads a bitmap font from a folder's three files, then measures and draws text with it. Load
 * fills chars from the character list through SetCharacters, loads the texture, and then ParseMask
 * scans the square mask for glyph rectangles in the same order as chars, setting texture
 * coordinates and pixel sizes before deriving spacing and the index list. SetCharacters must run
 * before ParseMask, because the mask scan stops after count glyphs. Width, hit-testing and drawing
 * all translate the text, cut it with DrawnLength, look each byte up with FindChar and skip bytes
 * the font lacks. Each kept glyph advances the pen by its width plus spacing, times scale.
 */
#include "render/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/settings.h"
#include "files/file_manager.h"
#include "files/language.h"
#include "platform/crt/rand.h"
#include "platform/win/message_box.h"
#include "render/d3d_render.h"

namespace {

const char kFontCaption[] = "Font error!";

// Every measuring and drawing method uses this length, so a width from GetTextWidth matches what
// DrawText draws; e.g. a 300-character text counts as 254.
size_t DrawnLength(const char* text)
{
    return std::min(std::strlen(text), (size_t)CFont::kMaxDrawnChars);
}

} // namespace

// Static storage starts zeroed, so the name stays empty until Fail records a path.
char CFont::missingFile[512];

namespace {

// The font stays empty; a file a loaded World archive lacks is kept for the start-up.
int Fail(const char* file, const char* text)
{
    // Only the first failing path is kept, and only while a World archive is loaded; later
    // failures keep the earlier name.
    if (!CFont::missingFile[0] && CFileManager::Loaded(FILE_KIND_WORLD))
        std::snprintf(CFont::missingFile, sizeof CFont::missingFile, "%s", file);
    ShowMessage(text, kFontCaption, MB_OK);
    return -1;
}
} // namespace

// Clear leaves texture alone, so the constructor sets it here.
CFont::CFont()
{
    Clear();
    texture = -1;
}

// Resets everything except texture and the static missingFile; Load calls it first so a failed
// load keeps no glyphs from an earlier font.
void CFont::Clear()
{
    std::memset(name, 0, sizeof(name));
    std::memset(chars, 0, sizeof(chars));
    std::memset(glyphs, 0, sizeof(glyphs));
    std::memset(vertices, 0, sizeof(vertices));
    std::memset(indices, 0, sizeof(indices));
    count = 0;
    lineHeight = 0.0f;
    spacing = 0.0f;
}

int CFont::Load(const char* folder)
{
    Clear();
    // A null folder gives an empty name, so the paths then begin with "/".
    std::snprintf(name, sizeof(name), "%s", folder ? folder : "");
    char path[512];

    std::snprintf(path, sizeof(path), "%s/Main.dat", name);
    uint32_t size = 0;
    int handle = CFileManager::Open(path, FILE_KIND_WORLD, &size);
    if (handle == -1)
        return Fail(path, "Init chars enumeration error!");
    // At most kMaxChars bytes are read; SetCharacters stops earlier at the first zero byte.
    unsigned char list[kMaxChars];
    size_t got = CFileManager::Read(list, 1, sizeof(list), handle);
    CFileManager::Close(handle);
    SetCharacters(list, got);

    std::snprintf(path, sizeof(path), "%s/Main.dds", name);
    texture = g_D3DRender.LoadTexture(path, 0, -1);

    std::snprintf(path, sizeof(path), "%s/Mask.dat", name);
    size = 0;
    handle = CFileManager::Open(path, FILE_KIND_WORLD, &size);
    if (handle == -1) {
        // ParseMask has not run, so glyphs are still zero; count 0 keeps FindChar from finding any
        // of them.
        count = 0;
        return Fail(path, "Open mask file error!");
    }
    std::vector<unsigned char> mask(size);
    // An empty file reads nothing; ParseMask then sees n below 3 and fails.
    size_t maskRead = size ? CFileManager::Read(mask.data(), 1, size, handle) : 0;
    CFileManager::Close(handle);
    if (ParseMask(mask.data(), maskRead) != 0) {
        DebugOutF("Font %s: the mask (%u bytes) does not describe its %d characters", name,
                  (unsigned)maskRead, (int)std::strlen((const char*)chars));
        return Fail(path, "Bad mask file!");
    }
    return 0;
}

int CFont::SetCharacters(const unsigned char* data, size_t size)
{
    std::memset(chars, 0, sizeof(chars));
    size_t n = 0;
    // Copying stops at the first zero byte; e.g. bytes 'A', 'B', 0, 'C' give count 2.
    while (n < size && n < (size_t)kMaxChars && data[n] != 0) {
        chars[n] = data[n];
        ++n;
    }
    count = (int)n;
    return 0;
}

int CFont::ParseMask(const unsigned char* mask, size_t size)
{
    std::memset(glyphs, 0, sizeof(glyphs));
    lineHeight = 0.0f;
    spacing = 0.0f;

    // n is the side of the square mask: the integer square root of size, corrected both ways for
    // floating rounding. For example, 1030 bytes give n 32, and the 6 bytes past 1024 are ignored.
    size_t n = (size_t)std::sqrt((double)size);
    while (n * n > size) --n;
    while ((n + 1) * (n + 1) <= size) ++n;
    // Leaves the font empty: with count 0, FindChar finds nothing.
    auto fail = [this] {
        std::memset(glyphs, 0, sizeof(glyphs));
        count = 0;
        lineHeight = 0.0f;
        return -1;
    };
    // h needs a separator at row 2 or lower, which takes at least three rows.
    if (n < 3) return fail();
    // The bytes are row-major, and 255 marks a separator pixel.
    auto at = [&](size_t row, size_t col) { return mask[row * n + col]; };

    // Line height: the first separator row down column 1.
    size_t h = 0;
    // Glyph bands start at row 1, so a separator at row j gives h = j - 1; e.g. 255 at row 9 gives
    // a line height of 8. A separator at row 1 gives 0 and fails.
    for (size_t j = 1; j < n; ++j) {
        if (at(j, 1) == 255) {
            h = j - 1;
            break;
        }
    }
    if (h < 1) return fail();
    lineHeight = (float)h;

    // g is the top row of the current band and col the scan column. Each band is h rows high and
    // followed by one separator row, so the next band starts h + 1 rows down.
    size_t g = 1, col = 1;
    int k = 0;
    const float fn = (float)n;
    while (k < count) {
        // Stops when a whole band no longer fits inside the mask, so it never reads below row n -
        // 1.
        if (g + h > n) return fail();
        while (col < n && at(g, col) == 255) ++col;
        // Row g holds no further glyph, so the scan moves to the next band.
        if (col >= n) {
            g += h + 1;
            col = 1;
            continue;
        }
        size_t start = col;
        while (col < n && at(g, col) != 255) ++col;
        if (col >= n) return fail();   // a glyph must end at a separator column
        size_t w = col - start;
        FontGlyph& gl = glyphs[k];
        // Texture coordinates are mask pixel positions divided by n; e.g. start 10, w 6 and n 256
        // give left 10/256 and right 16/256.
        gl.left = (float)start / fn;
        gl.top = (float)g / fn;
        gl.right = (float)(start + w) / fn;
        gl.bottom = (float)(g + h) / fn;
        // Pixel sizes are one less than the span; e.g. a glyph 6 columns wide is 5 wide.
        gl.width = (float)w - 1.0f;
        gl.height = (float)h - 1.0f;
        gl.character = (float)chars[k];
        ++k;
    }
    // Spacing needs the finished widths, so it runs after the loop.
    ComputeSpacing();
    std::memset(vertices, 0, sizeof(vertices));
    FillIndices();
    return 0;
}

void CFont::FillIndices()
{
    // Indices are set for every slot up to kMaxChars, so DrawText only has to fill vertices; e.g.
    // quad 2 uses 8, 9, 10, 10, 9, 11.
    for (int k = 0; k < kMaxChars; ++k) {
        uint16_t b = (uint16_t)(4 * k);
        uint16_t* q = &indices[6 * k];
        q[0] = b;
        q[1] = (uint16_t)(b + 1);
        q[2] = (uint16_t)(b + 2);
        q[3] = (uint16_t)(b + 2);
        q[4] = (uint16_t)(b + 1);
        q[5] = (uint16_t)(b + 3);
    }
}

void CFont::ComputeSpacing()
{
    float widest = 0.0f;
    for (int i = 0; i < count; ++i) widest = std::max(widest, glyphs[i].width);
    // For example, a widest glyph of 25 pixels gives spacing 2.5, added after each glyph before
    // scaling.
    spacing = widest / 10.0f;
}

int CFont::FindChar(unsigned char character) const
{
    // Linear search, so a repeated character always resolves to its first glyph.
    for (int i = 0; i < count; ++i)
        if (chars[i] == character) return i;
    return -1;
}

float CFont::GetTextHeight(float scale) const
{
    return lineHeight * scale;
}

float CFont::GetTextWidth(float scale, const char* text) const
{
    if (!text) return 0.0f;
    const char* t = TranslateText(text);
    size_t len = DrawnLength(t);
    float width = 0.0f;
    for (size_t i = 0; i < len; ++i) {
        int gi = FindChar((unsigned char)t[i]);
        if (gi < 0) continue;
        // Spacing is added after the last glyph too; e.g. two glyphs 10 wide, spacing 2 and scale
        // 1 give 24.
        width += (glyphs[gi].width + spacing) * scale;
    }
    return width;
}

int CFont::CharIndexAtX(float x, float scale, const char* text) const
{
    if (!text) return 0;
    const char* t = TranslateText(text);
    size_t len = DrawnLength(t);
    float advance = 0.0f;
    for (size_t i = 0; i < len; ++i) {
        int gi = FindChar((unsigned char)t[i]);
        if (gi < 0) continue;
        // x is measured from the text start in GetTextWidth's units. A glyph claims x up to its
        // right edge, so the gap after it belongs to the next glyph. With widths 10, spacing 2 and
        // scale 1, x 11 returns 1. Skipped bytes still count, so the result indexes bytes of the
        // translated text.
        if (x < glyphs[gi].width * scale + advance) return (int)i;
        advance += (glyphs[gi].width + spacing) * scale;
    }
    return (int)len;
}

float CFont::DrawText(float x, float y, const char* text, unsigned topColour, unsigned bottomColour, float scale)
{
    if (!text) return x;
    const char* t = TranslateText(text);
    size_t len = DrawnLength(t);
    float pen = x;
    int quads = 0;
    // Only vertex coordinates are scaled to device pixels; the pen stays in virtual units for the
    // return value.
    const float sx = g_ScreenScaleX, sy = g_ScreenScaleY;
    for (size_t i = 0; i < len; ++i) {
        int gi = FindChar((unsigned char)t[i]);
        if (gi < 0) continue;
        const FontGlyph& g = glyphs[gi];
        float x0 = pen * sx, x1 = (pen + g.width * scale) * sx;
        float y0 = y * sy, y1 = (y + g.height * scale) * sy;
        // quads counts only drawn glyphs, so skipped bytes leave no hole in the vertex array.
        ScreenVertex* v = &vertices[4 * quads];
        // The vertex order TL, BL, TR, BR fits the fixed index pattern. Top vertices get topColour
        // and bottom ones bottomColour, which gives a vertical gradient.
        v[0] = {x0, y0, 0.0f, 1.0f, topColour, 0, g.left, g.top};
        v[1] = {x0, y1, 0.0f, 1.0f, bottomColour, 0, g.left, g.bottom};
        v[2] = {x1, y0, 0.0f, 1.0f, topColour, 0, g.right, g.top};
        v[3] = {x1, y1, 0.0f, 1.0f, bottomColour, 0, g.right, g.bottom};
        pen += (g.width + spacing) * scale;
        ++quads;
    }
    if (quads > 0) DrawScreenIndexedQuads(vertices, quads, indices, texture);
    // The pen ends after the last glyph's spacing, in virtual units.
    return pen;
}

void CFont::DrawTextUniform(float x, float y, const char* text, unsigned colour, float scale)
{
    DrawText(x, y, text, colour, colour, scale);
}

void CFont::DrawTextSparkle(float x, float y, const char* text, unsigned textColour, unsigned glowColour,
                            int randomSpread, float scale)
{
    if (!text) return;
    const char* t = TranslateText(text);
    const size_t len = DrawnLength(t);
    const float h = GetTextHeight(scale);
    const unsigned centre = (glowColour & 0x00FFFFFFu) | (100u << 24), rim = glowColour & 0x00FFFFFFu;
    // The vector is static, so its capacity is kept between calls; it is cleared at the start of
    // each call.
    static std::vector<ScreenDisc16> discs;
    discs.clear();
    float pen = x;
    for (size_t i = 0; i < len; ++i) {
        const int gi = FindChar((unsigned char)t[i]);
        if (gi < 0) continue;
        const float w = glyphs[gi].width * scale;
        float radius = h * 0.5f;
        // GameRand advances once for each drawn glyph.
        if (randomSpread > 0) radius += float(GameRand() % (randomSpread + 1));
        // The disc centres follow the same advance as DrawText, so each disc sits on its glyph's
        // middle.
        discs.push_back({centre, rim, pen + w * 0.5f, y + h * 0.5f, radius});
        pen += w + spacing * scale;
    }
    DrawScreenDiscs16(discs.data(), discs.size());
    // The text itself goes through DrawText, which translates again; pass the original.
    DrawText(x, y, text, textColour, textColour, scale);
}

void CFont::ReleaseTexture()
{
    if (texture != -1) g_D3DRender.ReleaseTexture(texture);
    texture = -1;
}
