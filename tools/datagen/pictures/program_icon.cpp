// The program's icon (the window's and the task bar's): a ringed planet with a ship
// crossing it, 64 x 64 with a clear background, as a 32-bit BMP that keeps its alpha.
#include <cmath>
#include <cstdint>
#include <vector>

#include "../datagen.h"
#include "image_writer.h"

namespace {

constexpr int kSize = 64;

// BITMAPV4HEADER with bit fields, so that readers take the fourth byte as alpha; rows
// bottom to top, pixels B, G, R, A.
std::vector<uint8_t> EncodeBmp32(int w, int h, const std::vector<uint32_t>& argb)
{
    using datagen::PutLe16;
    using datagen::PutLe32;
    const uint32_t header = 14 + 108, data = uint32_t(w * h * 4);
    std::vector<uint8_t> o;
    o.push_back('B'), o.push_back('M');
    PutLe32(o, header + data), PutLe32(o, 0), PutLe32(o, header);
    PutLe32(o, 108), PutLe32(o, uint32_t(w)), PutLe32(o, uint32_t(h));
    PutLe16(o, 1), PutLe16(o, 32), PutLe32(o, 3 /* bit fields */), PutLe32(o, data);
    PutLe32(o, 2835), PutLe32(o, 2835), PutLe32(o, 0), PutLe32(o, 0);
    PutLe32(o, 0x00FF0000u), PutLe32(o, 0x0000FF00u), PutLe32(o, 0x000000FFu), PutLe32(o, 0xFF000000u);
    PutLe32(o, 0x73524742u);  // "sRGB"
    for (int i = 0; i < 12; ++i) PutLe32(o, 0);  // end points and gamma, unused with sRGB
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) PutLe32(o, argb[size_t(y) * w + x]);
    return o;
}

uint32_t Argb(float a, float r, float g, float b)
{
    using datagen::UnitByte;
    return uint32_t(UnitByte(a)) << 24 | uint32_t(UnitByte(r)) << 16 | uint32_t(UnitByte(g)) << 8 | UnitByte(b);
}

// Coverage of a soft-edged shape: 1 inside, 0 a pixel outside the edge at distance d.
float Edge(float d) { return d <= -0.5f ? 1.0f : d >= 0.5f ? 0.0f : 0.5f - d; }

std::vector<uint32_t> Icon()
{
    std::vector<uint32_t> px(kSize * kSize);
    const float c = kSize * 0.5f, radius = 21.0f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = x + 0.5f - c, dy = y + 0.5f - c;
            // The ring, tilted: an ellipse band, behind the planet in its upper half.
            const float rx = dx * 0.9f + dy * 0.44f, ry = (-dx * 0.44f + dy * 0.9f) * 3.2f;
            const float ringR = std::sqrt(rx * rx + ry * ry);
            const float ring = Edge(std::fabs(ringR - 28.0f) - 2.5f);
            const float d = std::sqrt(dx * dx + dy * dy);
            const float planet = Edge(d - radius);
            // Lit from the upper left.
            const float light = std::fmax(0.15f, 1.0f - (dx + dy + radius) / (2.6f * radius));
            float a = 0, r = 0, g = 0, b = 0;
            auto over = [&](float cover, float cr, float cg, float cb) {
                r = r * (1 - cover) + cr * cover, g = g * (1 - cover) + cg * cover, b = b * (1 - cover) + cb * cover;
                a = a + (1 - a) * cover;
            };
            const bool ringInFront = ry > 0.0f;
            if (!ringInFront) over(ring, 0.9f, 0.75f, 0.45f);
            over(planet, 0.15f * light + 0.05f, 0.45f * light + 0.05f, 0.85f * light + 0.1f);
            if (ringInFront) over(ring, 0.95f, 0.8f, 0.5f);
            // A ship crossing the planet: a small bright arrowhead pointing up and right.
            const float sx = (dx + 2.0f) * 0.7071f - (dy - 2.0f) * 0.7071f, sy = (dx + 2.0f) * 0.7071f + (dy - 2.0f) * 0.7071f;
            const float ship = (sy > -9.0f && sy < 7.0f && std::fabs(sx) < (7.0f - sy) * 0.35f) ? 1.0f : 0.0f;
            over(ship, 1.0f, 1.0f, 0.95f);
            px[size_t(y) * kSize + x] = Argb(a, r, g, b);
        }
    return px;
}

} // namespace

DATAGEN_GENERATOR(program_icon)
{
    set.Add("Icons/101.bmp", EncodeBmp32(kSize, kSize, Icon()));
    return true;
}
