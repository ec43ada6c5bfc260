// Models and textures that the unit description files name beyond the first generated
// set: the twenty ship models, alien ships and station, gate doors, engine effects,
// suns, planets and the far asteroid field. A file already made by another generator
// is left as it is.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "../datagen.h"
#include "../tables/tables.h"
#include "../pictures/image_writer.h"
#include "mesh_builder.h"

namespace {

using meshgen::P3;

// ---- textures --------------------------------------------------------------------------

struct Rgb {
    float r, g, b;
};

struct Picture {
    int w, h;
    std::vector<uint8_t> rgb;
    Picture(int w_, int h_) : w(w_), h(h_), rgb(size_t(w_) * h_ * 3) {}
    void Set(int x, int y, Rgb c)
    {
        uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = datagen::UnitByte(c.r), p[1] = datagen::UnitByte(c.g), p[2] = datagen::UnitByte(c.b);
    }
};

// A texture another generator already made stays as it is.
bool AddTexture(datagen::DataSet& set, const std::string& bmpPath, const Picture& im)
{
    if (set.Has(bmpPath)) return true;
    return datagen::AddBmpWithJpeg(set, bmpPath, im.w, im.h, im.rgb, 90);
}

using datagen::LatticeNoise;

Picture Hull(Rgb base, uint32_t seed)
{
    Picture im(128, 128);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            bool seam = (x % 32) == 0 || (y % 32) == 0;
            float n = 0.85f + 0.15f * LatticeNoise(x / 8, y / 8, seed);
            float k = seam ? 0.55f : n;
            bool stripe = (y / 16) == 3 && (x / 8) % 2 == 0;
            Rgb c = stripe ? Rgb{0.9f, 0.75f, 0.2f} : Rgb{base.r * k, base.g * k, base.b * k};
            im.Set(x, y, c);
        }
    return im;
}

Picture Radial(Rgb centre, Rgb edge, float power)
{
    Picture im(64, 64);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            float dx = (x + 0.5f) / 32.0f - 1.0f, dy = (y + 0.5f) / 32.0f - 1.0f;
            float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            float t = std::pow(1.0f - d, power);
            im.Set(x, y, {edge.r + (centre.r - edge.r) * t, edge.g + (centre.g - edge.g) * t,
                          edge.b + (centre.b - edge.b) * t});
        }
    return im;
}

// An engine trail's strip: soft across u and the same all along v. The strip steps v by
// half a picture a point, so anything that changes along v repeats down the whole trail
// (a round spot there shows as a row of beads once a scene's zoom brings the trail near).
Picture TrailProfile(Rgb c)
{
    Picture im(64, 64);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const float dx = (x + 0.5f) / 32.0f - 1.0f;
            // The round spot's cross-section at about its mean strength along the strip.
            const float edge = std::max(0.0f, 1.0f - std::fabs(dx));
            const float t = 0.5f * edge * edge;
            im.Set(x, y, {c.r * t, c.g * t, c.b * t});
        }
    return im;
}

Picture Bands(Rgb a, Rgb b, uint32_t seed, int bands)
{
    Picture im(256, 128);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            float t = 0.5f + 0.5f * std::sin(float(y) / float(im.h) * float(bands) * 3.14159f +
                                             2.0f * LatticeNoise(x / 16, y / 8, seed));
            float n = 0.9f + 0.1f * LatticeNoise(x / 2, y / 2, seed + 1);
            im.Set(x, y, {(a.r + (b.r - a.r) * t) * n, (a.g + (b.g - a.g) * t) * n, (a.b + (b.b - a.b) * t) * n});
        }
    return im;
}

// Smooth noise of a few octaves over a picture wrapped round a sphere: u across (wraps),
// v down; `cells` cells round the equator at the coarsest octave.
float SphereNoise(float u, float v, int cells, uint32_t seed, int octaves)
{
    float sum = 0.0f, amp = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        const int c = cells << o;
        sum += amp * datagen::WrappedValueNoise(u * float(c), v * float(c) * 0.5f, c, seed + uint32_t(o) * 977u);
        total += amp;
        amp *= 0.5f;
    }
    return sum / total;
}

// How much of a row is the pole's own colour: every row meets in one point there, so the
// picture turns uniform before it gets there.
float PoleShare(float v, float from)
{
    const float d = std::min(v, 1.0f - v);
    if (d >= from) return 0.0f;
    const float t = 1.0f - d / from;
    return t * t * (3.0f - 2.0f * t);
}

// A planet's surface: seas of colour a, land of colour b shaded by height, a band of
// latitude haze and caps at the poles.
Picture PlanetSurface(Rgb a, Rgb b, Rgb pole, uint32_t seed)
{
    Picture im(512, 256);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const float u = (x + 0.5f) / float(im.w), v = (y + 0.5f) / float(im.h);
            const float h = SphereNoise(u, v, 6, seed, 5);
            const float land = std::clamp((h - 0.53f) * 12.0f, 0.0f, 1.0f);
            const float shade = 0.8f + 0.4f * SphereNoise(u, v, 24, seed + 11, 3);
            Rgb c{(a.r + (b.r - a.r) * land) * shade, (a.g + (b.g - a.g) * land) * shade,
                  (a.b + (b.b - a.b) * land) * shade};
            const float p = PoleShare(v, 0.16f);
            im.Set(x, y, {c.r + (pole.r - c.r) * p, c.g + (pole.g - c.g) * p, c.b + (pole.b - c.b) * p});
        }
    return im;
}

// The cloud layer over a planet, drawn additively: black is clear sky.
Picture Clouds(uint32_t seed)
{
    Picture im(256, 128);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const float u = (x + 0.5f) / float(im.w), v = (y + 0.5f) / float(im.h);
            float c = SphereNoise(u, v, 8, seed, 4);
            c = c > 0.52f ? std::min(1.0f, (c - 0.52f) * 3.0f) : 0.0f;
            c *= 1.0f - PoleShare(v, 0.2f);
            im.Set(x, y, {c, c, c});
        }
    return im;
}

// The glowing veins of an alien hull, added over it with a pulsing strength: black adds
// nothing, so only the veins light up.
Picture Veins(Rgb glow, uint32_t seed, int cells)
{
    Picture im(128, 128);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const float u = (x + 0.5f) / float(im.w), v = (y + 0.5f) / float(im.h);
            // Ridges where the noise crosses its middle: thin bright lines that branch.
            const float n = SphereNoise(u, v * 2.0f, cells, seed, 3);
            const float ridge = std::max(0.0f, 1.0f - std::fabs(n - 0.5f) * 18.0f);
            const float k = ridge * ridge;
            im.Set(x, y, {glow.r * k, glow.g * k, glow.b * k});
        }
    return im;
}

// The far asteroid field's sprite: a loose cloud of rocks, thick in the middle and thinning
// out, each a lumpy grain lit from the upper left, in a faint dust haze. Alpha-blended (a .dds),
// so only the rocks and the haze cover the sky behind.
std::vector<uint8_t> AsteroidFieldSprite()
{
    constexpr int kSize = 256, kRocks = 160;
    struct Rock {
        float x, y, r, tone;
    };
    std::vector<Rock> rocks;
    for (int i = 0; i < kRocks; ++i) {
        const uint32_t s = 0xA5F1E1Du + uint32_t(i) * 7919u;
        // Polar spread: most rocks near the middle of the cloud, a few strays at its edge.
        const float a = 6.2831853f * meshgen::Hash01(s), d = 0.78f * std::pow(meshgen::Hash01(s + 1), 0.8f);
        const float big = meshgen::Hash01(s + 2);
        rocks.push_back({0.5f + 0.5f * d * std::cos(a), 0.5f + 0.32f * d * std::sin(a),
                         (0.006f + 0.032f * big * big * big) * (1.2f - d), 0.75f + 0.25f * meshgen::Hash01(s + 3)});
    }
    std::vector<uint8_t> dds = datagen::DdsArgbHeader(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (float(x) + 0.5f) / kSize, v = (float(y) + 0.5f) / kSize;
            const float cu = (u - 0.5f) / 0.5f, cv = (v - 0.5f) / 0.34f, rr = cu * cu + cv * cv;
            const float haze = rr < 1 ? 0.3f * (1 - rr) * (0.6f + 0.4f * datagen::WrappedValueNoise(u * 16, v * 16, 16, 77)) : 0.0f;
            float alpha = haze, shade = 0.6f;
            for (const Rock& k : rocks) {
                const float dx = u - k.x, dy = v - k.y, d = std::sqrt(dx * dx + dy * dy);
                if (d > k.r * 1.25f) continue;
                const float lump = 1.0f + 0.15f * std::sin(3.0f * std::atan2(dy, dx) + k.tone * 20.0f);
                if (d > k.r * lump) continue;
                const float e = d / (k.r * lump);
                alpha = std::min(1.0f, 0.95f - 0.3f * e * e);
                shade = k.tone * (1.0f - 0.55f * (dx + dy) / (k.r * 1.4f) - 0.3f * e);
            }
            const float g = std::max(0.05f, std::min(1.0f, shade));
            const uint32_t t = uint32_t(datagen::UnitByte(alpha)) << 24 | uint32_t(datagen::UnitByte(g * 0.85f)) << 16 |
                               uint32_t(datagen::UnitByte(g * 0.78f)) << 8 | datagen::UnitByte(g * 0.7f);
            datagen::PutLe32(dds, t);
        }
    return dds;
}

// ---- meshes -----------------------------------------------------------------------------

// The far field's sprite square, wide, as each sprite stands for a whole cloud of rocks. Its
// corners' normals lean outwards like a dome's, so that a sun from any side but straight
// behind lights one side of the cloud.
meshgen::Model AsteroidFieldSquare()
{
    meshgen::Model m = meshgen::Scaled(meshgen::MakeBillboardSquare(), 12.0f);
    for (meshgen::Vtx& v : m.frames[0]) v.n = meshgen::Norm(P3{v.p.x, v.p.y, 12.0f});
    return m;
}

void AddModel(datagen::DataSet& set, const std::string& path, const meshgen::Model& m)
{
    if (!set.Has(path)) set.Add(path, meshgen::Serialize(m));
}

meshgen::Model FromBuilder(const meshgen::Builder& b)
{
    meshgen::Model m;
    m.SetGeometry(b);
    return m;
}

meshgen::Model LeafShip(int n)
{
    meshgen::Builder b;
    float r = 5.0f + float(n);
    b.Ellipsoid({0, 0, 0}, {r, r * 0.25f, r * 1.6f}, 18, 10);
    b.Ellipsoid({0, r * 0.2f, 0}, {r * 0.3f, r * 0.3f, r * 0.3f}, 10, 6);
    meshgen::Model m = FromBuilder(b);
    m.points[0] = {{0, r * 0.5f, 0}};
    m.points[2] = {{-r * 0.6f, 0, r}, {r * 0.6f, 0, r}};
    m.points[4] = {{0, 0, -r * 1.6f}};
    return m;
}

meshgen::Model LeafStation()
{
    meshgen::Builder b;
    b.Ellipsoid({0, 0, 0}, {160, 90, 160}, 24, 14);
    for (int i = 0; i < 6; ++i) {
        float a = 2.0f * 3.14159265f * float(i) / 6.0f;
        b.Ellipsoid({std::cos(a) * 200.0f, 0, std::sin(a) * 200.0f}, {70, 20, 40}, 12, 6);
    }
    meshgen::Model m = FromBuilder(b);
    m.points[0] = {{0, 90, 0}, {0, -90, 0}, {160, 0, 0}, {-160, 0, 0}, {0, 0, 160}, {0, 0, -160}};
    m.points[5] = {{0, 100, 0}};
    // Gate lights: the corners of the bay's frame and two pairs along the way in.
    m.points[6] = {{-60, 45, 197}, {60, 45, 197}, {-60, -45, 197}, {60, -45, 197},
                   {0, 50, 270}, {0, -50, 270}, {0, 50, 340}, {0, -50, 340}};
    return m;
}

// Two slabs over the gate that slide apart over five frames (closed to open).
meshgen::Model GateDoor()
{
    meshgen::Model m;
    for (int f = 0; f < 5; ++f) {
        meshgen::Builder b;
        float open = 45.0f * float(f) / 4.0f;
        b.Box({-45 - open, -30, 192}, {0 - open, 30, 196});
        b.Box({0 + open, -30, 192}, {45 + open, 30, 196});
        if (f == 0) {
            m.SetGeometry(b);
        } else {
            m.frames.push_back(b.verts);
        }
    }
    m.points[0] = {{0, 0, 194}};
    return m;
}

meshgen::Model Flame()
{
    meshgen::Builder b;
    b.CylinderZ({0, 0, 0}, 0.5f, 0.05f, -3.0f, 0.0f, 10);
    return FromBuilder(b);
}

meshgen::Model Galo()
{
    meshgen::Builder b;
    b.Box({-1, -1, -0.01f}, {1, 1, 0.01f});
    return FromBuilder(b);
}

// Three numbers of a table cell ("1.5 1.1 1.8"), read as floats as the source writes them.
bool ThreeFloats(const std::string& text, float out[3])
{
    const std::vector<std::string> w = datagen::SplitList(text, ' ');
    if (w.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        out[i] = std::strtof(w[i].c_str(), &end);
        if (!end || *end) return false;
    }
    return true;
}

} // namespace

DATAGEN_GENERATOR(unit_models)
{
    bool ok = true;
    // The ships' looks are columns of their table.
    datagen::Table ships;
    std::string error;
    if (!datagen::ReadTable(set, "Tables/ships.csv", &ships, &error) ||
        !datagen::RequireColumns(ships, {"folder", "template", "shape", "colour", "texture_seed"}, &error)) {
        std::fprintf(stderr, "datagen: %s\n", error.c_str());
        return false;
    }
    for (size_t r = 0; r < ships.rows.size(); ++r) {
        if (ships.Get(r, "template") != "ship") continue;
        float shape[3], colour[3];
        long seed = 0;
        if (!ThreeFloats(ships.Get(r, "shape"), shape) || !ThreeFloats(ships.Get(r, "colour"), colour) ||
            !datagen::ParseInt(ships.Get(r, "texture_seed"), &seed)) {
            std::fprintf(stderr, "datagen: %s: shape and colour take three numbers, texture_seed one\n", ships.Where(r).c_str());
            ok = false;
            continue;
        }
        const std::string folder = "Data/Space/Ship/" + ships.Get(r, "folder") + "/";
        AddModel(set, folder + "Main.msh", meshgen::ScaledFighter({shape[0], shape[1], shape[2]}));
        AddModel(set, folder + "Far.msh", meshgen::ScaledFighter({shape[0], shape[1], shape[2]}, true));
        ok &= AddTexture(set, folder + "Main.bmp", Hull({colour[0], colour[1], colour[2]}, (uint32_t)seed));
    }
    for (int n = 1; n <= 5; ++n) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "Data/Space/Ship/UFO-Leaf %02d/", n);
        AddModel(set, std::string(folder) + "Main.msh", LeafShip(n));
        ok &= AddTexture(set, std::string(folder) + "Main.bmp", Bands({0.2f, 0.5f, 0.2f}, {0.5f, 0.8f, 0.3f}, 50 + n, 6));
        ok &= AddTexture(set, std::string(folder) + "Pulse.bmp", Veins({0.4f, 1.0f, 0.8f}, 70 + n, 4));
    }
    AddModel(set, "Data/Space/Station/Leaf 01/Main.msh", LeafStation());
    ok &= AddTexture(set, "Data/Space/Station/Leaf 01/Main.bmp", Bands({0.15f, 0.4f, 0.2f}, {0.45f, 0.7f, 0.25f}, 61, 9));
    ok &= AddTexture(set, "Data/Space/Station/Leaf 01/Pulse.bmp", Veins({0.5f, 1.0f, 0.7f}, 81, 6));
    AddModel(set, "Data/Space/Station/Base 01/GateDoor.msh", GateDoor());
    AddModel(set, std::string(meshgen::kHeroStationFolder) + "GateDoor.msh", meshgen::Scaled(GateDoor(), meshgen::kHeroStationScale));
    // The bay lights: warm, as the gate's colour, and bright enough to read from afar.
    ok &= AddTexture(set, "Data/Space/Station/Base 01/BayLight.bmp", Radial({1.0f, 0.85f, 0.45f}, {0, 0, 0}, 1.6f));

    AddModel(set, "Data/Space/Ship/Effects/Flame.msh", Flame());
    AddModel(set, "Data/Space/Ship/Effects/Galo.msh", Galo());
    ok &= AddTexture(set, "Data/Space/Ship/Effects/Flame.bmp", Radial({1.0f, 0.9f, 0.6f}, {0.2f, 0.1f, 0.0f}, 1.5f));
    ok &= AddTexture(set, "Data/Space/Ship/Effects/Galo.bmp", Radial({1.0f, 1.0f, 0.9f}, {0, 0, 0}, 2.5f));
    ok &= AddTexture(set, "Data/Space/Ship/Effects/Trail.bmp", TrailProfile({0.6f, 0.7f, 1.0f}));
    ok &= AddTexture(set, "Data/Space/Ship/Effects/Debris.bmp", Hull({0.3f, 0.28f, 0.25f}, 77));

    const Rgb suns[2] = {{1.0f, 0.95f, 0.7f}, {0.75f, 0.85f, 1.0f}};
    for (int n = 1; n <= 2; ++n) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "Data/Space/Static/Sun %02d/", n);
        Rgb c = suns[n - 1];
        ok &= AddTexture(set, std::string(folder) + "Main.bmp", Radial(c, {c.r * 0.8f, c.g * 0.7f, c.b * 0.5f}, 0.5f));
        ok &= AddTexture(set, std::string(folder) + "Galo.bmp", Radial(c, {0, 0, 0}, 3.0f));
        ok &= AddTexture(set, std::string(folder) + "Flare.bmp", Radial({c.r * 0.6f, c.g * 0.6f, c.b * 0.6f}, {0, 0, 0}, 1.2f));
    }
    // Sea, land and pole of each planet.
    const Rgb planets[3][3] = {{{0.12f, 0.25f, 0.55f}, {0.35f, 0.55f, 0.3f}, {0.85f, 0.9f, 0.95f}},
                               {{0.55f, 0.35f, 0.2f}, {0.8f, 0.6f, 0.4f}, {0.7f, 0.55f, 0.45f}},
                               {{0.5f, 0.6f, 0.75f}, {0.75f, 0.85f, 0.95f}, {0.9f, 0.95f, 1.0f}}};
    for (int n = 1; n <= 3; ++n) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "Data/Space/Static/Planet %02d/", n);
        const Rgb* p = planets[n - 1];
        ok &= AddTexture(set, std::string(folder) + "Main.bmp", PlanetSurface(p[0], p[1], p[2], 300 + n));
        ok &= AddTexture(set, std::string(folder) + "Sky.bmp", Clouds(400 + n));
        ok &= AddTexture(set, std::string(folder) + "Galo.bmp", Radial(planets[n - 1][0], {0, 0, 0}, 1.5f));
    }
    AddModel(set, "Data/Space/Static/Asteroid Field 01/Field.msh", AsteroidFieldSquare());
    if (!set.Has("Data/Space/Static/Asteroid Field 01/Field.dds"))
        set.Add("Data/Space/Static/Asteroid Field 01/Field.dds", AsteroidFieldSprite());
    return ok;
}
