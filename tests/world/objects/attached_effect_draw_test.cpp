// Attached-effect drawing on the null device: flames and glows follow the thrust, lights
// go out with the hull, the flare hides behind stations, far asteroid sprites shrink.
#include "world/objects/attached_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "dataset_util.h"
#include "flight_ui/cockpit.h"
#include "render/d3d_render.h"
#include "render/mesh.h"
#include "world/space/unit_space.h"

#include "platform/crt/rand.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/world.h"
#include "world/draw_test_util.h"

// Both scales are set to 1 in SetUp, so the virtual 800 x 600 screen maps one to one.
extern float g_ScreenScaleX, g_ScreenScaleY;

namespace {

// Builds point lists for BoxMesh: n engine points along x at z = -2, plus three light points; the
// nine lists must cover both MESH_POINTS indices used here.
std::vector<std::vector<meshgen::P3>> EnginePoints(int n)
{
    std::vector<std::vector<meshgen::P3>> lists(9);
    for (int i = 0; i < n; ++i) lists[MESH_POINTS_ENGINE].push_back({float(i), 0.0f, -2.0f});
    lists[MESH_POINTS_LIGHT1] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}};
    return lists;
}

class AttachedDrawTest : public ::testing::Test {
protected:
    NullGfxDevice* dev = nullptr;
    // The device that was in place before the test, put back in TearDown.
    GfxDevice* oldDevice = nullptr;
    int oldWorld = 0, oldKind = 0;
    float oldView = 0.0f;
    // Objects the fixture owns and deletes: every mesh and effect, and each unit not handed to
    // CObjectList.
    std::vector<CMesh*> meshes;
    std::vector<CAttachedEffect*> effects;
    std::vector<CUnit*> loose;

    void SetUp() override
    {
        // InstallNullDevice stores the previous device in oldDevice so that TearDown can restore
        // it.
        dev = InstallNullDevice(&oldDevice);
        oldWorld = g_WorldIndex;
        oldKind = g_LocationKind;
        oldView = g_ViewDistance;
        // World index 1 is the space case here; the flame test switches to 0 to get the planet
        // length.
        g_WorldIndex = 1;
        g_LocationKind = 1;
        g_ScreenScaleX = g_ScreenScaleY = 1.0f;
        CObjectList::DestroyAll();
        // The camera sits at the origin looking along +z, with a 45-degree fov and a 4:3 aspect,
        // so objects placed at positive z are in view.
        CCamera& c = g_World.Camera();
        c.fov = 3.14159265f / 4.0f;
        c.aspect = 800.0f / 600.0f;
        c.nearPlane = 1.0f;
        c.farPlane = 100000.0f;
        c.cinematicView = 1;
        c.SetMatrices(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0));
        // A fixed seed makes the random flicker and flame lengths repeat from run to run.
        GameSrand(0);
    }
    void TearDown() override
    {
        // Effects go first because they point at their parents, then the units, and meshes last
        // because units hold them.
        for (CAttachedEffect* e : effects) delete e;
        CObjectList::DestroyAll();
        for (CUnit* u : loose) delete u;
        for (CMesh* m : meshes) delete m;
        RestoreDevice(dev, oldDevice);
        g_WorldIndex = oldWorld;
        g_LocationKind = oldKind;
        g_ViewDistance = oldView;
    }

    CMesh* Mesh(float half, const std::vector<std::vector<meshgen::P3>>& lists = {})
    {
        CMesh* m = BoxMesh(half, lists);
        meshes.push_back(m);
        return m;
    }
    // With inWorld the unit goes into CObjectList, where the flare looks for blockers; otherwise
    // the fixture keeps it and deletes it. Bounds are updated only when a mesh is given.
    CUnit* Unit(int kind, const Vec3& pos, CMesh* mesh, bool inWorld = false)
    {
        CUnit* u = new CUnit();
        u->objectClass = GCLASS_SPACE_SHIP;
        u->kind = kind;
        u->position = u->drawPosition = pos;
        u->scale = u->scale2 = Vec3(1, 1, 1);
        u->hull = u->hullMax = 100.0f;
        u->orderType = ACTION_STAY;
        u->worldMatrix = u->drawMatrix = MatrixTranslation(pos.x, pos.y, pos.z);
        if (mesh) {
            u->meshes[0] = mesh;
            u->meshCount = 1;
            u->UpdateBounds();
        }
        if (inWorld) EXPECT_TRUE(CObjectList::Add(u));
        else loose.push_back(u);
        return u;
    }
    CAttachedEffect* Effect(int kind, CGameObject* parent, CMesh* mesh)
    {
        CAttachedEffect* e = new CAttachedEffect();
        e->objectClass = GCLASS_EFFECT;
        e->kind = kind;
        e->parent = parent;
        e->scale = e->scale2 = Vec3(1, 1, 1);
        if (mesh) {
            e->meshes[0] = mesh;
            e->meshCount = 1;
        }
        effects.push_back(e);
        return e;
    }
    // Counts both kinds of draw call made on the null device since it was created or since
    // ClearCalls was last called.
    unsigned Draws() const { return dev->Count("DrawIndexedPrimitiveUP") + dev->Count("DrawPrimitiveUP"); }
};

} // namespace

TEST(AttachedDrawMaths, SunShadowAlphaFollowsStrength)
{
    // The traced values are 0 at strength 0.3, 0.2 * 637.5 = 127.5 (half of 255) divided by 1.15,
    // about 110.9, at 0.6, and 255 / 1.15, about 221.7, at 0.9.
    EXPECT_FLOAT_EQ(CAttachedEffect::SunShadowAlpha(0.3f), 0.0f);
    EXPECT_NEAR(CAttachedEffect::SunShadowAlpha(0.6f), 0.2f * 637.5f / 1.15f, 1e-3f);
    EXPECT_FLOAT_EQ(CAttachedEffect::SunShadowAlpha(0.9f), 255.0f / 1.15f);
}

TEST(AttachedDrawMaths, ShadowMatrixProjectsAlongTheLightOntoTheGround)
{
    // With light (1,-1,0), the point (0,10,3) moves 10 along x while dropping 10 in y, so it lands
    // on the ground at (10,0,3).
    const Matrix m = CAttachedEffect::ShadowMatrixY0(Vec3(1, -1, 0));
    const Vec3 p = Vec3TransformCoord(Vec3(0, 10, 3), m);
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    // Daylight from above and a lamp above the parent keep w positive (no clipping).
    for (const Vec3& dir : {Vec3(1, -1, 0), Vec3(0.2f, -0.9f, 0.3f), Vec3(0, -1, 0)}) {
        const Matrix s = CAttachedEffect::ShadowMatrixY0(dir);
        for (const Vec3& v : {Vec3(0, 10, 3), Vec3(-50, 0.5f, 20), Vec3(5, 200, -7)})
            EXPECT_GT(Vec3Transform(v, s).w, 0.0f) << dir.x << " " << dir.y << " " << dir.z;
    }
    // A light along the ground gives no usable projection: left as it is.
    const Matrix flat = CAttachedEffect::ShadowMatrixY0(Vec3(1, 0, 0));
    EXPECT_EQ(Vec3TransformCoord(Vec3(1, 2, 3), flat), Vec3(1, 2, 3));
}

TEST(AttachedDrawMaths, FlameIsTwiceAsLongInSpaceAndNeedsAnEngine)
{
    // Full speed against the maximum gives 1 on a planet and doubles to 2 in space; a zero second
    // argument gives no flame at any speed.
    EXPECT_FLOAT_EQ(CAttachedEffect::EngineFlameLength(100, 100, 0, 1, false), 1.0f);
    EXPECT_FLOAT_EQ(CAttachedEffect::EngineFlameLength(100, 100, 0, 1, true), 2.0f);
    EXPECT_FLOAT_EQ(CAttachedEffect::EngineFlameLength(50, 100, 0.25f, 1, true), 0.75f);
    EXPECT_FLOAT_EQ(CAttachedEffect::EngineFlameLength(50, 0, 0, 1, true), 0.0f);
}

TEST_F(AttachedDrawTest, StandingShipShowsNoFlameOrGlow)
{
    CUnit* ship = Unit(GTYPE_SP_NPCSHIP, Vec3(0, 0, 50), Mesh(1, EnginePoints(2)));
    ship->engineMax = 100.0f;
    CAttachedEffect* flame = Effect(GEFFECT_ENGINEFLAME, ship, Mesh(0.5f));
    CAttachedEffect* glow = Effect(GEFFECT_ENGINEGALO, ship, Mesh(0.5f));
    // Clears the call record so that only the draws below are counted.
    dev->ClearCalls();
    flame->Draw(0);
    glow->Draw(0);
    // At speed 0 neither the flame nor the glow draws anything.
    EXPECT_EQ(Draws(), 0u);

    ship->speed = 100.0f;
    flame->Draw(0);
    // Two engine points give two flame draws; the glow adds two more, for 4 in total.
    EXPECT_EQ(Draws(), 2u);  // one per engine point
    glow->Draw(0);
    EXPECT_EQ(Draws(), 4u);
}

TEST_F(AttachedDrawTest, FullSpeedFlameInSpaceIsTwiceThePlanetOne)
{
    CUnit* ship = Unit(GTYPE_SP_NPCSHIP, Vec3(0, 0, 50), Mesh(1, EnginePoints(1)));
    ship->engineMax = ship->speed = 80.0f;
    CAttachedEffect* flame = Effect(GEFFECT_ENGINEFLAME, ship, Mesh(0.5f));
    // The same seed before each Draw makes the random part of the length match, so only the world
    // changes between the two draws.
    GameSrand(7);
    flame->Draw(0);
    const float space = flame->scale2.z;
    g_WorldIndex = 0;
    GameSrand(7);
    flame->Draw(0);
    g_WorldIndex = 1;
    EXPECT_GT(space, 0.0f);
    EXPECT_FLOAT_EQ(space, 2.0f * flame->scale2.z);
    // The flame sits on the engine point, behind the ship's centre.
    EXPECT_FLOAT_EQ(flame->drawMatrix.m[3][2], 48.0f);
}

TEST_F(AttachedDrawTest, DyingShipFlameFadesOverItsBurningStage)
{
    CUnit* ship = Unit(GTYPE_SP_NPCSHIP, Vec3(0, 0, 50), Mesh(1, EnginePoints(1)));
    ship->engineMax = ship->speed = 80.0f;
    ship->orderType = ACTION_DEAD;
    ship->orderSubState = 1;
    // orderVector.z holds the burn time for a dead ship at sub-state 1.
    ship->orderVector.z = 0.0f;  // no burning time: the flame is gone at once
    CAttachedEffect* flame = Effect(GEFFECT_ENGINEFLAME, ship, Mesh(0.5f));
    flame->Draw(0);
    EXPECT_FLOAT_EQ(flame->scale2.z, 0.0f);
    // Three quarters into a 4 s burn, just after an emission: a quarter of the flame.
    ship->orderVector.z = 4.0f;
    // Keeps game time at 10 s or more, so subtracting 3000 ms from NowMs cannot wrap the unsigned
    // timers.
    if (g_GameClock.gameTime < 10000.0) g_GameClock.gameTime = 10000.0;
    // Burning started 3 s ago out of 4, leaving a quarter; the last emission was 50 ms ago.
    ship->timers[2] = g_GameClock.NowMs() - 3000u;
    ship->timers[1] = g_GameClock.NowMs() - 50u;
    flame->Draw(0);
    // The range is a quarter of the full space length of 2 (0.5), with the random part allowed to
    // take it down to 0.75 of that (0.375).
    EXPECT_GE(flame->scale2.z, 2.0f * 0.75f * 0.25f - 1e-4f);
    EXPECT_LE(flame->scale2.z, 2.0f * 0.25f + 1e-4f);
    ship->orderSubState = 2;  // past burning: nothing is drawn
    dev->ClearCalls();
    flame->Draw(0);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(AttachedDrawTest, ObjectLightGoesOutWithTheHull)
{
    CUnit* ship = Unit(GTYPE_SP_NPCSHIP, Vec3(0, 0, 50), Mesh(1, EnginePoints(1)));
    CAttachedEffect* light = Effect(GEFFECT_OBJECTLIGHT1, ship, Mesh(0.2f));
    dev->ClearCalls();
    light->Draw(0);
    // The three light points from EnginePoints give three draws.
    EXPECT_EQ(Draws(), 3u);
    // Flicker of at most 10 %.
    EXPECT_LE(light->scale2.x, 1.0f);
    EXPECT_GE(light->scale2.x, 0.9f);
    ship->hull = 0.0f;
    dev->ClearCalls();
    light->Draw(0);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(AttachedDrawTest, SunFlareHidesBehindAStationButNotAFarShip)
{
    CUnit* sun = Unit(GTYPE_SP_STAR, Vec3(0, 0, 2000), Mesh(10));
    // The sun is switched from the ship class that Unit sets to the space-object class.
    sun->objectClass = GCLASS_SPACE_OBJECT;
    CAttachedEffect* flare = Effect(GEFFECT_SUNGALO, sun, nullptr);
    // Prepares the flare; when the sun is in view and clear, it draws kFlareCount times.
    flare->SetDefaultLights(-1, -1);

    dev->ClearCalls();
    flare->Draw(0);
    EXPECT_EQ(Draws(), unsigned(kFlareCount));

    // The station is in the object list and lies on the line to the sun, so it hides the flare.
    CUnit* station = Unit(GTYPE_SP_STATION, Vec3(0, 0, 1000), Mesh(20), true);
    dev->ClearCalls();
    flare->Draw(0);
    EXPECT_EQ(Draws(), 0u);

    // A ship of radius ~1.7 at 1000 units: beyond 100 radii, the flare still shows.
    station->position = station->drawPosition = Vec3(5000, 0, 0);
    station->worldMatrix = station->drawMatrix = MatrixTranslation(5000, 0, 0);
    // A 1-unit box has a radius of about 1.73, so 1000 units is about 577 radii, beyond 100, and
    // the ship does not hide the flare.
    Unit(GTYPE_SP_NPCSHIP, Vec3(0, 0, 1000), Mesh(1), true);
    dev->ClearCalls();
    flare->Draw(0);
    EXPECT_EQ(Draws(), unsigned(kFlareCount));
}

TEST_F(AttachedDrawTest, SunBehindTheEyeShowsNoFlare)
{
    // The sun at z = -2000 is behind a camera looking along +z.
    CUnit* sun = Unit(GTYPE_SP_STAR, Vec3(0, 0, -2000), Mesh(10));
    CAttachedEffect* flare = Effect(GEFFECT_SUNGALO, sun, nullptr);
    flare->SetDefaultLights(-1, -1);
    dev->ClearCalls();
    flare->Draw(0);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(AttachedDrawTest, FarAsteroidSpriteIsDrawnAtTheViewDistanceScaledDown)
{
    g_ViewDistance = 4000.0f;
    CAttachedEffect* field = Effect(GEFFECT_ASTEROIDS_FIELD, nullptr, Mesh(1));
    field->asteroidCount = 1;
    // The sprite sits at z = 20000, five times the view distance, so it is pulled in to 4000 on
    // the same line and given the scale checked below.
    field->spriteMatrices[0] = MatrixTranslation(0, 0, 20000);
    dev->ClearCalls();
    field->Draw(0);
    EXPECT_EQ(Draws(), 1u);
    EXPECT_NEAR(field->drawPosition.z, 4000.0f, 1e-2f);
    EXPECT_NEAR(field->scale.x, 100.0f, 1e-3f);
    // Too many sprites in a record never read past its matrices.
    field->asteroidCount = 100000;
    field->Draw(0);
}

TEST_F(AttachedDrawTest, EngineTrailGrowsBehindAMovingShipAndNeedsTwoPoints)
{
    CUnit* ship = Unit(GTYPE_SP_NPCSHIP, Vec3(0, 0, 100), Mesh(1, EnginePoints(1)));
    ship->engineMax = ship->speed = 80.0f;
    CAttachedEffect* trail = Effect(GEFFECT_ENGINETRAIL, ship, nullptr);
    // Update followed by Draw records the first point, and one point alone draws no trail.
    trail->Update();
    dev->ClearCalls();
    trail->Draw(0);
    EXPECT_EQ(trail->trailCount, 1u);
    EXPECT_EQ(dev->Count("DrawPrimitiveUP"), 0u);
    // The ship moves 10 units forward each step, so five steps add five points, for six in all.
    for (int i = 1; i <= 5; ++i) {
        ship->position = Vec3(0, 0, 100.0f + 10.0f * i);
        ship->worldMatrix = ship->drawMatrix = MatrixTranslation(0, 0, ship->position.z);
        trail->Draw(0);
    }
    EXPECT_EQ(trail->trailCount, 6u);
    EXPECT_FLOAT_EQ(trail->trailValues[0], trail->trailValues[1] - 0.5f);
    // Six points give the count of 5 that the test looks for in the recorded calls.
    EXPECT_GE(dev->Count("DrawPrimitiveUP 5"), 1u);
    // A corrupt count is brought back within the arrays.
    trail->trailCount = 1000;
    trail->Draw(0);
    EXPECT_LE(trail->trailCount, unsigned(kTrailPointCount));
}

namespace {

// Keeps the triangles of the first indexed draw, on the virtual screen.
class ShellDevice : public NullGfxDevice {
public:
    using NullGfxDevice::NullGfxDevice;
    // Triangles of the first indexed draw, as (x, y) pairs on the 800 x 600 virtual screen.
    std::vector<std::array<float, 6>> tris;
    // Set after the first indexed draw, so later draws add no triangles.
    bool taken = false;
    GfxResult DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, unsigned lo, unsigned n, unsigned count, const void* idx,
                                     D3DFORMAT f, const void* v, unsigned stride) override
    {
        Matrix w, view, p;
        // Reads the world, view and projection transforms that were set before this draw.
        GetTransform(D3DTS_WORLD, &w), GetTransform(D3DTS_VIEW, &view), GetTransform(D3DTS_PROJECTION, &p);
        for (unsigned k = 0; !taken && k < count; ++k) {
            std::array<float, 6> t;
            bool front = true;
            for (int c = 0; c < 3; ++c) {
                // Indices are read as 16-bit values, three per triangle; the vertex position is
                // taken as the first Vec3 at each stride.
                const unsigned i = ((const uint16_t*)idx)[k * 3 + c];
                const Vec4 q = Vec3Transform(*(const Vec3*)((const char*)v + i * stride), w * view * p);
                // A triangle is dropped if any vertex has w <= 0, because dividing by such a w
                // would flip it across the screen.
                front = front && q.w > 0.0f;
                // Maps x from -1..1 to 0..800, and y from 1..-1 to 0..600, flipping it so that y
                // grows downward.
                t[2 * c] = (q.x / q.w + 1.0f) * 400.0f, t[2 * c + 1] = (1.0f - q.y / q.w) * 300.0f;
            }
            if (front) tris.push_back(t);
        }
        taken = true;
        // Passes the call on to the base class, so call counts are still recorded.
        return NullGfxDevice::DrawIndexedPrimitiveUP(type, lo, n, count, idx, f, v, stride);
    }
};

// 1: the point lies in a triangle, more than a unit from its edges; -1: within a unit of an
// edge (too near to tell); 0: open.
int Covered(const std::vector<std::array<float, 6>>& tris, float x, float y)
{
    // Set when the point lies within a unit of an edge; a later triangle can still return 1.
    int near = 0;
    for (const auto& t : tris) {
        float edge = 1e9f, sign = 0.0f;
        bool in = true;
        for (int c = 0; c < 3; ++c) {
            // The edge from vertex c to the next vertex; the % 6 wraps the last vertex back to the
            // first.
            const float ax = t[2 * c], ay = t[2 * c + 1], ex = t[(2 * c + 2) % 6] - ax, ey = t[(2 * c + 3) % 6] - ay;
            const float side = ex * (y - ay) - ey * (x - ax), len2 = ex * ex + ey * ey;
            in = in && side * sign >= 0.0f;
            if (side != 0.0f) sign = side;
            // Projects the point onto the edge and clamps it to the segment, giving the distance
            // to the nearest point on the segment.
            const float u = len2 > 0.0f ? std::clamp(((x - ax) * ex + (y - ay) * ey) / len2, 0.0f, 1.0f) : 0.0f;
            edge = std::min(edge, std::hypot(x - ax - ex * u, y - ay - ey * u));
        }
        // Example: for triangle (0,0),(10,0),(0,10) and point (2,2), all three sides are positive
        // and the nearest edge is 2 away, so the result is 1.
        if (in && edge > 1.0f) return 1;
        near |= edge <= 1.0f;
    }
    return near ? -1 : 0;
}

class CockpitFlareTest : public testutil::DataSetTest {
protected:
    CockpitFlareTest() : DataSetTest("Data/Objects.hdr", true) {}
};

} // namespace

// The sun's flare hides behind the cockpit's frame exactly where the frame is drawn: the
// frame goes through the framing projection (x 0.85) and is widened on a wide screen, the
// world through square pixels. Rows across the pillars at the window's sides, the roof and
// the dashboard, at 800 x 600 and 1920 x 1080.
TEST_P(CockpitFlareTest, SunFlareHidesExactlyWhereTheCockpitFrameIsDrawn)
{
    // Saves the global state that is changed below; it is restored after the loop.
    const int world = g_WorldIndex, kind = g_LocationKind;
    const float savedW = g_D3DRender.width, savedH = g_D3DRender.height, savedX = g_ScreenScaleX, savedY = g_ScreenScaleY;
    CUnit* savedPlayer = g_PlayerObject;
    GfxDevice* savedDevice = g_D3DRender.device;
    const CCamera savedCamera = g_World.Camera();
    g_WorldIndex = g_LocationKind = 1;
    CObjectList::DestroyAll();
    g_Cockpit.LoadModel();
    g_Cockpit.shown = 1;
    g_YawRate = g_PitchRate = g_RollRate = 0.0f;
    CUnit ship, sun;
    // Load returns 1 on success; the ship becomes the player, whose cockpit point gives the eye.
    ASSERT_EQ(ship.Load("Data/Space/Ship/Pegas.M1/Main_H.obj", 20), 1);
    ship.UpdateTransform();
    g_PlayerObject = &ship;
    sun.kind = GTYPE_SP_STAR;
    CAttachedEffect flare;
    flare.kind = GEFFECT_SUNGALO;
    flare.parent = &sun;
    flare.SetDefaultLights(-1, -1);
    // The eye is the first cockpit point, placed in the world by the ship's matrix.
    const Vec3 eye = Vec3TransformCoord(ship.meshes[0]->m_Points[MESH_POINTS_COCKPIT][0], ship.worldMatrix);

    // The third value is the screen aspect, 4:3 or 16:9.
    for (const auto& [w, h, value] : {std::tuple{800.0f, 600.0f, 1.33333f}, {1920.0f, 1080.0f, 1.77778f}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        D3DPRESENT_PARAMETERS p;
        p.BackBufferWidth = unsigned(w), p.BackBufferHeight = unsigned(h), p.Windowed = 1;
        // A new ShellDevice is made for each size, so each one captures its own first draw; it is
        // released at the end of the loop.
        ShellDevice* dev = new ShellDevice(p);
        g_D3DRender.device = dev;
        g_D3DRender.width = w, g_D3DRender.height = h, g_ScreenScaleX = w / 800.0f, g_ScreenScaleY = h / 600.0f;
        CCamera& camera = g_World.Camera();
        camera.fov = 1.46121f;
        // The camera gets the aspect times 0.85, the framing projection the cockpit is drawn
        // through, with near plane 2 and far plane 5000.
        camera.Init(eye, eye + Vec3(0, 0, 1000), value * 0.85f, 2.0f, 5000.0f);
        // Drawing the cockpit once fills dev->tris from its first indexed draw.
        g_Cockpit.unit->FindCockpit()->Draw(0);
        // Suns along the picture's lines through points of rows and a column of the screen.
        const float ys = 1.0f / std::tan(camera.fov / 2.0f);
        int hidden = 0, shown = 0, wrong = 0;
        auto probe = [&](float x, float y) {
            const int covered = Covered(dev->tris, x, y);
            // Points within a unit of an edge are too close to judge, so they are skipped.
            if (covered < 0) return;
            // Turns the pixel back into a direction, using w/h for square pixels: x = 400, y = 300
            // gives (0,0,1), straight ahead. The sun is put 4000 units along that direction.
            sun.position = eye + Vec3Normalize(Vec3((x / 400.0f - 1.0f) * w / h / ys, (1.0f - y / 300.0f) / ys, 1.0f)) * 4000.0f;
            dev->ClearCalls();
            flare.Draw(0);
            const bool drawn = dev->Count("DrawIndexedPrimitiveUP") + dev->Count("DrawPrimitiveUP") > 0u;
            ++(drawn ? shown : hidden);
            // A probe is wrong when the flare's drawing matches the frame covering the point; only
            // the first five failures are reported.
            if (drawn == (covered == 1) && ++wrong <= 5) ADD_FAILURE() << "flare " << (drawn ? "shown" : "hidden") << " at " << x << " " << y;
        };
        // Probes rows at y = 60, 300 and 540 every 4 pixels, then the column at x = 400.
        for (float x = 2.0f; x < 800.0f; x += 4.0f)
            for (float y : {60.0f, 300.0f, 540.0f}) probe(x, y);
        for (float y = 2.0f; y < 600.0f; y += 4.0f) probe(400.0f, y);
        // Both outcomes need more than 40 samples, so a flare that is always shown or always
        // hidden fails.
        EXPECT_GT(hidden, 40);
        EXPECT_GT(shown, 40);
        EXPECT_EQ(wrong, 0);
        // The saved device is restored before the test device is released.
        g_D3DRender.device = savedDevice;
        dev->Release();
    }
    g_World.Camera() = savedCamera;
    g_PlayerObject = savedPlayer;
    g_D3DRender.width = savedW, g_D3DRender.height = savedH, g_ScreenScaleX = savedX, g_ScreenScaleY = savedY;
    g_WorldIndex = world, g_LocationKind = kind;
    ship.Release();
}

INSTANTIATE_TEST_SUITE_P(Loose, CockpitFlareTest, ::testing::Values(0));
