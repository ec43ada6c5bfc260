// Meshes and textures of the parts that units carry besides their engines and gates: the
// trade stations' lit windows, running lights, antennas and turning sign, the ore mine with
// its rock and boulders, the transports' rotor, the alien station's gate lights, the people's and shuttles'
// shadows and the cockpit's side panels.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../datagen.h"
#include "../pictures/image_writer.h"
#include "mesh_builder.h"

namespace {

using meshgen::P3;

constexpr float kPi = 3.14159265f;
constexpr const char* kStation = "Data/Space/Station/Base 01/";

struct Rgb {
    float r, g, b;
};

struct Picture {
    int w, h;
    std::vector<uint8_t> rgb;
    Picture(int w_, int h_, Rgb fill = {0, 0, 0}) : w(w_), h(h_), rgb(size_t(w_) * h_ * 3)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Set(x, y, fill);
    }
    void Set(int x, int y, Rgb c)
    {
        uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = datagen::UnitByte(c.r), p[1] = datagen::UnitByte(c.g), p[2] = datagen::UnitByte(c.b);
    }
};

bool AddPicture(datagen::DataSet& set, const std::string& path, const Picture& p)
{
    return AddOpaqueRgbTexture(set, path, p.w, p.h, p.rgb);
}

void AddModel(datagen::DataSet& set, const std::string& path, const meshgen::Model& m)
{
    set.Add(path, meshgen::Serialize(m));
}

meshgen::Model FromBuilder(const meshgen::Builder& b)
{
    meshgen::Model m;
    m.SetGeometry(b);
    return m;
}

// A quad round centre c spanned by half-axes a and b, its front along n; with `both` a
// back face too (parts seen from either side).
void Quad(meshgen::Builder& b, P3 c, P3 a, P3 e, P3 n, float u0, float u1, bool both = false)
{
    const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int side = 0; side < (both ? 2 : 1); ++side) {
        const P3 face = side ? n * -1.0f : n;
        uint16_t q[4];
        for (int k = 0; k < 4; ++k) {
            meshgen::Vtx v;
            v.p = c + a * s[k][0] + e * s[k][1];
            v.n = face;
            v.u = u0 + (u1 - u0) * (s[k][0] * 0.5f + 0.5f);
            v.v = 1.0f - (s[k][1] * 0.5f + 0.5f);
            q[k] = b.Add(v);
        }
        b.Tri(q[0], q[1], q[2], face);
        b.Tri(q[0], q[2], q[3], face);
    }
}

// ---- the trade station (Base 01 and the stations built on its model) ----

// Window bands on the ring modules' outer walls only: drawn without the depth test, a wall
// turned towards the hub would show through it.
meshgen::Model StationWindows(bool openBack = false)
{
    meshgen::Builder b;
    const P3 walls[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 8; ++i) {
        if (openBack && !meshgen::StationHasModule(i, true)) continue;
        const float a = 2.0f * kPi * float(i) / 8.0f;
        const P3 radial{std::cos(a), 0, std::sin(a)};
        const P3 centre = radial * 260.0f;
        for (const P3& n : walls) {
            if (meshgen::Dot(n, radial) < 0.3f) continue;
            const P3 across = std::fabs(n.x) > 0.5f ? P3{0, 0, 1} : P3{1, 0, 0};
            Quad(b, centre + n * 45.5f, across * 38.0f, P3{0, 10.0f, 0}, n, 0.0f, 4.0f);
        }
    }
    return FromBuilder(b);
}

Picture WindowBand()
{
    Picture im(64, 16, {0.1f, 0.1f, 0.12f});
    for (int y = 4; y < 12; ++y)
        for (int x = 0; x < 64; ++x) {
            const int cell = x / 8;
            if (x % 8 < 2 || x % 8 > 5) continue;
            // Some rooms are dark.
            const bool lit = meshgen::Hash01(0xC0FFEEu + uint32_t(cell)) > 0.25f;
            im.Set(x, y, lit ? Rgb{1.0f, 0.85f, 0.5f} : Rgb{0.15f, 0.15f, 0.2f});
        }
    return im;
}

// Running lights round the hub's upper shoulder: lamp k takes column k mod 4 of the
// texture, and the four textures light one column each in turn, so the light runs round.
meshgen::Model StationLights()
{
    meshgen::Builder b;
    constexpr int kLamps = 24;
    for (int k = 0; k < kLamps; ++k) {
        const float a = 2.0f * kPi * (float(k) + 0.5f) / float(kLamps);
        const P3 c{std::cos(a) * 129.0f, 45.0f, std::sin(a) * 129.0f};
        const size_t first = b.verts.size();
        b.Box(c - P3{3, 3, 3}, c + P3{3, 3, 3});
        for (size_t v = first; v < b.verts.size(); ++v) b.verts[v].u = (float(k % 4) + 0.5f) / 4.0f, b.verts[v].v = 0.5f;
    }
    return FromBuilder(b);
}

Picture LightPhase(int lit)
{
    Picture im(16, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) im.Set(x, y, x / 4 == lit ? Rgb{1.0f, 0.95f, 0.7f} : Rgb{0.3f, 0.22f, 0.1f});
    return im;
}

// A dish on a mast over the hub and a mast with solar wings under it, clear of the gate
// (front), the spokes and the latch points.
meshgen::Model StationAntenna()
{
    meshgen::Builder b;
    b.Box({46, 90, 46}, {54, 185, 54});
    b.CylinderZ({50, 190, 50}, 16.0f, 3.0f, -3.0f, 4.0f, 16);
    b.Box({66, -200, -10}, {74, -85, 10});
    b.Box({-60, -192, -28}, {66, -189, 28});
    b.Box({74, -192, -28}, {200, -189, 28});
    return FromBuilder(b);
}

Picture SolarPanel()
{
    Picture im(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool frame = x % 16 == 0 || y % 16 == 0;
            const float n = 0.85f + 0.15f * meshgen::Hash01(uint32_t(x / 4 * 131 + y / 4));
            im.Set(x, y, frame ? Rgb{0.6f, 0.6f, 0.62f} : Rgb{0.1f * n, 0.18f * n, 0.45f * n});
        }
    return im;
}

// An octagonal ring sign over the hub that turns about the station's axis; drawn additively.
meshgen::Model StationSign()
{
    meshgen::Builder b;
    constexpr int kSides = 8;
    const float r = 60.0f, apothem = r * std::cos(kPi / kSides), half = r * std::sin(kPi / kSides);
    for (int k = 0; k < kSides; ++k) {
        const float a = 2.0f * kPi * float(k) / float(kSides);
        const P3 out{std::cos(a), 0, std::sin(a)};
        const P3 along{-std::sin(a), 0, std::cos(a)};
        Quad(b, out * apothem + P3{0, 230, 0}, along * half, P3{0, 15, 0}, out, float(k % 4) / 4.0f,
             float(k % 4 + 1) / 4.0f, true);
    }
    return FromBuilder(b);
}

// Glowing blocky lettering between two rules, on black (black adds nothing).
Picture SignLettering()
{
    Picture im(128, 32);
    const Rgb glow{0.35f, 0.9f, 1.0f};
    for (int x = 0; x < 128; ++x) im.Set(x, 2, glow), im.Set(x, 29, glow);
    for (int letter = 0; letter < 16; ++letter)
        for (int cy = 0; cy < 5; ++cy)
            for (int cx = 0; cx < 3; ++cx) {
                if (meshgen::Hash01(0x5157u + uint32_t(letter * 15 + cy * 3 + cx)) < 0.45f) continue;
                for (int py = 0; py < 3; ++py)
                    for (int px = 0; px < 2; ++px) im.Set(letter * 8 + 1 + cx * 2 + px, 8 + cy * 3 + py, glow);
            }
    return im;
}

// ---- the ore mine, the transports and the alien station ----

// The ore mine: the trade station's model with the rock it is anchored in below its hub,
// and the shaft that joins them, in one mesh. A rock that is a part of its own lies outside
// the station's sphere, so the station was left undrawn while its rock filled the view.
// The hit box stays the station's core: the rock's faces are its own body.
meshgen::Model MineMain()
{
    meshgen::Model m = meshgen::MakeStation();
    meshgen::Builder b;
    b.Ellipsoid({0, -330, 0}, {200, 140, 180}, 24, 16);
    b.Roughen(14.0f, 0x5eed0a1bu);
    b.Box({60, -215, -10}, {80, -90, 10});
    const auto base = uint16_t(m.frames[0].size());
    m.frames[0].insert(m.frames[0].end(), b.verts.begin(), b.verts.end());
    for (uint16_t i : b.idx) m.indices.push_back(uint16_t(base + i));
    return m;
}

// Loose boulders on the rock's flanks, the mine's asteroid part.
meshgen::Model MineBoulders()
{
    meshgen::Builder b;
    b.Ellipsoid({-150, -400, -90}, {26, 20, 24}, 10, 7);
    b.Ellipsoid({130, -420, 70}, {20, 16, 22}, 10, 7);
    b.Ellipsoid({40, -455, -120}, {18, 14, 16}, 10, 7);
    b.Roughen(4.0f, 0x5eed0b0cu);
    return FromBuilder(b);
}

// A three-bladed rotor in the x-y plane; its frames are the blades a sixth of a turn apart
// in four steps, which the effect plays forwards and back.
meshgen::Model Rotor()
{
    meshgen::Model m;
    for (int f = 0; f < 4; ++f) {
        meshgen::Builder b;
        for (int blade = 0; blade < 3; ++blade) {
            const float a = 2.0f * kPi * float(blade) / 3.0f + kPi / 3.0f * float(f) / 4.0f;
            const P3 along{std::cos(a), std::sin(a), 0}, side{-std::sin(a), std::cos(a), 0};
            Quad(b, along * 1.4f, along * 1.2f, side * 0.18f, {0, 0, 1}, 0.0f, 1.0f, true);
        }
        if (f == 0) m.SetGeometry(b);
        else m.frames.push_back(b.verts);
    }
    return m;
}

Picture RotorBlade()
{
    Picture im(32, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            const float k = 0.55f + 0.25f * float(y) / 8.0f;
            im.Set(x, y, x > 28 ? Rgb{0.9f, 0.75f, 0.2f} : Rgb{k, k, k * 1.05f});
        }
    return im;
}

// A lamp sprite for the gate lights: a square that faces the eye, big enough to be seen
// from where a ship asks to land.
meshgen::Model GateLight()
{
    meshgen::Builder b;
    Quad(b, {0, 0, 0}, {14, 0, 0}, {0, 14, 0}, {0, 0, 1}, 0.0f, 1.0f);
    return FromBuilder(b);
}

Picture Glow(Rgb c)
{
    Picture im(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = (x + 0.5f) / 16.0f - 1.0f, dy = (y + 0.5f) / 16.0f - 1.0f;
            const float t = std::pow(std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy)), 1.3f);
            im.Set(x, y, {c.r * t, c.g * t, c.b * t});
        }
    return im;
}

// ---- the cockpit's side panels ----

meshgen::Model SidePanel(float side)
{
    meshgen::Builder b;
    b.Box({side * 2.6f - 0.3f, -1.6f, 2.2f}, {side * 2.6f + 0.3f, -0.9f, 3.4f});
    return FromBuilder(b);
}

// Black, drawn blended (not a .bmp name): the vertex colours carry the light's strength and
// the texture's alpha keeps even the strongest shadow translucent, the ground showing through.
std::vector<uint8_t> ShadowTexture()
{
    std::vector<uint8_t> dds = datagen::DdsArgbHeader(8, 8);
    for (int i = 0; i < 64; ++i) datagen::PutLe32(dds, 0x80000000u);
    return dds;
}

} // namespace

DATAGEN_GENERATOR(attached_parts)
{
    bool ok = true;
    const std::string station = kStation;
    AddModel(set, station + "Windows.msh", StationWindows());
    ok &= AddPicture(set, station + "Windows.bmp", WindowBand());
    AddModel(set, station + "Lights.msh", StationLights());
    for (int t = 0; t < 4; ++t) ok &= AddPicture(set, station + "Lights_" + std::to_string(t + 1) + ".bmp", LightPhase(t));
    AddModel(set, station + "Antenna.msh", StationAntenna());
    ok &= AddPicture(set, station + "Panels.bmp", SolarPanel());
    AddModel(set, station + "Sign.msh", StationSign());
    ok &= AddPicture(set, station + "Sign.bmp", SignLettering());
    // The hero station's parts, grown with its model (their pictures are the trade station's).
    const std::string hero = meshgen::kHeroStationFolder;
    const float k = meshgen::kHeroStationScale;
    AddModel(set, hero + "Windows.msh", meshgen::Scaled(StationWindows(true), k));
    AddModel(set, hero + "Lights.msh", meshgen::Scaled(StationLights(), k));
    AddModel(set, hero + "Antenna.msh", meshgen::Scaled(StationAntenna(), k));
    AddModel(set, hero + "Sign.msh", meshgen::Scaled(StationSign(), k));

    AddModel(set, "Data/Space/Ship/Mine 01/Main.msh", MineMain());
    AddModel(set, "Data/Space/Ship/Mine 01/Rock.msh", MineBoulders());
    AddModel(set, "Data/Space/Ship/Effects/Rotor.msh", Rotor());
    ok &= AddPicture(set, "Data/Space/Ship/Effects/Rotor.bmp", RotorBlade());
    AddModel(set, "Data/Space/Station/Leaf 01/GateLight.msh", GateLight());
    ok &= AddPicture(set, "Data/Space/Station/Leaf 01/GateLight.bmp", Glow({0.5f, 1.0f, 0.6f}));

    AddModel(set, "Data/Space/Ship/Cockpit/01/Panel1.msh", SidePanel(-1.0f));
    AddModel(set, "Data/Space/Ship/Cockpit/01/Panel2.msh", SidePanel(1.0f));
    set.Add("Data/Planet/Effects/Shadow.dds", ShadowTexture());
    return ok;
}
