// Drawing of the attached effects in the world's pass, each kind by its own rule: meshes
// that follow the parent, sprites at the parent mesh's points, flames, glows, trails,
// shadows, the sun's lens flare and the cockpit.
#include "world/objects/attached_effect.h"

#include <cmath>

#include "app/settings.h"
#include "flight_ui/cockpit.h"
#include "flight_ui/comm_window.h"
#include "flight_ui/radar.h"
#include "flight_ui/radio_menu.h"
#include "flight_ui/target_screen.h"
#include "menus/station_menu.h"
#include "platform/crt/rand.h"
#include "render/camera.h"
#include "render/d3d_render.h"
#include "render/draw2d.h"
#include "render/mesh.h"
#include "world/game_clock.h"
#include "world/objects/object_codes.h"
#include "world/objects/unit.h"
#include "world/space/unit_space.h"
#include "world/world.h"

namespace {

// Bound on each of the three sway angles fed to the cockpit's rotations; the roll angle is doubled
// when applied, so it can reach 0.225.
constexpr float kCockpitSwayLimit = 0.1125f;
// Bound on the throttle lever value, in either direction.
constexpr float kCockpitLeverLimit = 0.5f;

// A mesh counts only when the count is positive and the first pointer is set; everything below
// reads meshes[0] alone.
bool HasMesh(const CGameObject& o) { return o.meshCount > 0 && o.meshes[0]; }

// Effect objects carry the effect class; every other parent is a unit.
CUnit* ParentUnit(CGameObject* p)
{
    // Null for a null parent or an effect-class parent, so every caller must handle null before
    // reading unit fields.
    return p && p->objectClass != GCLASS_EFFECT ? static_cast<CUnit*>(p) : nullptr;
}

bool Alive(CGameObject* p)
{
    if (!p) return false;
    const CUnit* u = ParentUnit(p);
    // A parent that is not a unit is alive whenever it exists; a unit needs hull above zero and no
    // dead order.
    return !u || (u->hull > 0.0f && u->orderType != ACTION_DEAD);
}

// Alive, or dying but not yet past its burning stage.
bool AliveOrBurning(CGameObject* p)
{
    const CUnit* u = ParentUnit(p);
    // Sub-states 0 and 1 both pass, which covers the whole burning stage that DyingFactor fades.
    return p && (Alive(p) || (u && u->orderSubState < 2));
}

bool IsZeroVec(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Component-wise product, used to apply a scale vector to a mesh point.
Vec3 Mul(const Vec3& a, const Vec3& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }

// Point list n of the first mesh, or null with count 0.
const Vec3* MeshPoints(const CGameObject* o, int list, int* count)
{
    *count = 0;
    // Out-of-range list numbers and meshless objects give null with the count left at 0.
    if (!o || !HasMesh(*o) || list < 0 || list >= MESH_POINT_LISTS) return nullptr;
    const CMesh* m = o->meshes[0];
    // An empty or missing list also yields null, so a non-null result always comes with a positive
    // count.
    if (m->m_PointCount[list] <= 0 || !m->m_Points[list]) return nullptr;
    *count = m->m_PointCount[list];
    return m->m_Points[list];
}

// World matrix of a sprite at point that always faces the eye.
Matrix Billboard(const Vec3& point, const Vec3& eye)
{
    // Inverting a view that looks from the point towards the eye gives a frame with its origin at
    // the point and its z axis towards the eye; if no inverse exists, the sprite is only moved to
    // the point, unrotated.
    Matrix inverse = MatrixIdentity();
    if (!MatrixInverse(&inverse, nullptr, MatrixLookAtLH(point, eye, Vec3(0.0f, 1.0f, 0.0f))))
        inverse = MatrixTranslation(point.x, point.y, point.z);
    return inverse;
}

// Writes row 3, the translation in row-vector form, and leaves the rotation and scale rows
// untouched.
void SetTranslation(Matrix* m, const Vec3& p)
{
    m->m[3][0] = p.x;
    m->m[3][1] = p.y;
    m->m[3][2] = p.z;
}

// Both matrices are set to m before the mesh draw, so whichever one it reads, it gets m.
void DrawWithMatrix(CAttachedEffect& e, const Matrix& m, int flag)
{
    e.drawMatrix = m;
    e.worldMatrix = m;
    e.DrawMesh(flag);
}

// 1 while the parent runs its engines; fading to 0 over its burning stage once it dies,
// counted from the stage's own stamp (the emission stamp restarts every 0.1 s).
float DyingFactor(const CUnit* u)
{
    // Returns 1 for no unit, a living unit or any sub-state other than 1. Example: a burning stage
    // of 4 s, 1 s in, gives 0.75.
    if (!u || u->IsAlive() || u->orderSubState != 1) return 1.0f;
    const float total = u->orderVector.z;
    // timers[2] holds the stamp of the stage itself; orderVector.z holds the stage's length in
    // seconds.
    const float t = g_GameClock.SecondsSince(u->timers[2]);
    if (total <= 0.0f || t >= total) return 0.0f;
    return 1.0f - t / total;
}

// Engine conditions shared by the flame and the glow.
bool EnginesRunning(const CAttachedEffect& e, CUnit* u, int* points)
{
    // No flame or glow without a mesh, a moving unit, a non-zero engine maximum and a non-zero
    // second scale.
    if (!HasMesh(e) || !u || u->speed == 0.0f || u->engineMax == 0.0f || IsZeroVec(u->scale2)) return false;
    if (!AliveOrBurning(u)) return false;
    // Also fills *points with the engine point count.
    return MeshPoints(u, MESH_POINTS_ENGINE, points) != nullptr;
}

void DrawShadows(CAttachedEffect& e)
{
    if (!HasMesh(e) || !e.parent) return;
    CGameObject* p = e.parent;
    // In a world whose index differs from the location kind, a character within 2 units of the
    // point (half grid, 0, half grid) casts no shadow.
    if (g_WorldIndex != g_LocationKind &&
        (p->objectClass == GCLASS_CHARACTER_NPC || p->objectClass == GCLASS_CHARACTER_HERO)) {
        const float half = g_World.GridSize() * 0.5f;
        if (Vec3Length(p->position - Vec3(half, 0.0f, half)) < 2.0f) return;
    }
    CCamera& camera = g_World.Camera();
    // World 0 uses light set 0; every other world uses set 1.
    const int w = g_WorldIndex == 0 ? 0 : 1;
    // The shadow takes the parent's scales, so the flattened mesh matches its size.
    e.scale = p->scale;
    e.scale2 = p->scale2;
    // The flattened mesh lies on the ground many layers deep, and the depths of its layers
    // differ in their last bits as often as not, so a depth test cannot keep a layer from
    // darkening the one below it: the stencil lets a pixel take the first shadow only.
    GfxDevice* dev = g_D3DRender.device;
    // A pixel is drawn only while its stencil is 0 and is then raised, so later layers fail. Since
    // the count is not reset between lights, a pixel darkened by one light's shadow is not
    // darkened again by another's.
    if (dev) {
        dev->SetRenderState(D3DRS_STENCILENABLE, 1);
        dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        dev->SetRenderState(D3DRS_STENCILREF, 0);
        dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    }
    for (int i = 0; i < kLightSlots; ++i) {
        const CLight& slot = g_World.lights[w][i];
        // Slots with a negative device index are skipped.
        if (slot.deviceIndex < 0) continue;
        Matrix shadow;
        float alpha = 0.0f;
        if (slot.kind == LIGHT_KIND_SUN) {
            alpha = CAttachedEffect::SunShadowAlpha(slot.intensity);
            if (alpha == 0.0f) continue;
            shadow = CAttachedEffect::ShadowMatrixY0(slot.light.Direction);
        } else if (slot.kind == LIGHT_KIND_POINT) {
            // The shadow is cast from a point 25% higher than the light itself.
            const Vec3 lp(slot.light.Position.x, slot.light.Position.y * 1.25f, slot.light.Position.z);
            const float range = slot.light.Range;
            const float d = Vec3Length(lp - p->position);
            // Skips parents at or beyond the light's range (the negated test also rejects a NaN
            // distance) and parents outside the view.
            if (!(d < range) || !camera.IsPointVisible(p->position, p->boundsRadius)) continue;
            // Full alpha within half the range, then linear to 0 at the range. Example: range 100,
            // distance 75 gives 255·25/50 = 127.5.
            alpha = d <= range * 0.5f ? 255.0f : 255.0f * (range - d) / (range * 0.5f);
            if (d == 0.0f) continue;  // a light inside the parent casts no direction
            // The shadow falls along the line from the light through the parent.
            shadow = CAttachedEffect::ShadowMatrixY0(Vec3Normalize(p->position - lp));
        } else {
            continue;
        }
        // The parent's own placement is applied first, then flattened onto y = 0.
        e.worldMatrix = p->worldMatrix * shadow;
        // Alpha goes in the top byte over white. alpha never exceeds 255 here, so the shift stays
        // within 32 bits.
        e.vertexColour = (unsigned(alpha) << 24) | 0x00FFFFFFu;
        e.UpdateVertexColour();
        // Flag 1 is used for every shadow draw.
        e.DrawMesh(1);
    }
    // Only the enable is switched off; the other stencil states stay as set above.
    if (dev) dev->SetRenderState(D3DRS_STENCILENABLE, 0);
}

void DrawObjectLights(CAttachedEffect& e, int list, float towardsEye, int flag)
{
    CGameObject* p = e.parent;
    if (!HasMesh(e) || !Alive(p)) return;
    int n = 0;
    const Vec3* points = MeshPoints(p, list, &n);
    if (!points) return;
    const Vec3 eye = g_World.Camera().eye;
    for (int i = 0; i < n; ++i) {
        // Points are scaled by the parent's second scale, then placed by its draw matrix.
        Vec3 at = Vec3TransformCoord(Mul(points[i], p->scale2), p->drawMatrix);
        // Pulls the sprite that far towards the camera (0.25 for the first light list). This is
        // skipped when the sprite sits at the eye, where there is no direction to normalise.
        if (towardsEye != 0.0f && at != eye) at = at + Vec3Normalize(eye - at) * towardsEye;
        // A per-sprite flicker: GameRand() % 11 shrinks the size by 0–10% each frame.
        e.scale2 = p->scale2 * (1.0f - (GameRand() % 11) * 0.01f);
        DrawWithMatrix(e, Billboard(at, eye), flag);
    }
}

void DrawEngineFlames(CAttachedEffect& e, int flag)
{
    CUnit* u = ParentUnit(e.parent);
    int n = 0;
    if (!EnginesRunning(e, u, &n)) return;
    if (n > kSpriteMatrixCount) n = kSpriteMatrixCount;
    const Vec3* points = MeshPoints(u, MESH_POINTS_ENGINE, &n);
    // MeshPoints refills n, so the count is clamped again to the sprite matrix array.
    if (n > kSpriteMatrixCount) n = kSpriteMatrixCount;
    for (int i = 0; i < n; ++i) {
        // Each flame keeps the unit's orientation and is moved to its engine point.
        e.spriteMatrices[i] = u->drawMatrix;
        SetTranslation(&e.spriteMatrices[i],
                       Vec3TransformCoord(Mul(Mul(points[i], u->scale2), u->scale), u->drawMatrix));
    }
    e.scale = u->scale;
    const float h = DyingFactor(u);
    for (int i = 0; i < n; ++i) {
        // f is one of 0, 0.05, …, 0.25, shortening each flame by up to a quarter.
        const float f = (GameRand() % 6) / 20.0f;
        const float length = CAttachedEffect::EngineFlameLength(u->speed, u->engineMax, f, h, g_WorldIndex == 1);
        // Only the z axis is stretched, so the flame grows in length and not in width.
        e.scale2 = Vec3(1.0f, 1.0f, length);
        DrawWithMatrix(e, e.spriteMatrices[i], flag);
    }
}

void DrawEngineGlows(CAttachedEffect& e, int flag)
{
    CUnit* u = ParentUnit(e.parent);
    int n = 0;
    if (!EnginesRunning(e, u, &n)) return;
    const Vec3* points = MeshPoints(u, MESH_POINTS_ENGINE, &n);
    if (n > kSpriteMatrixCount) n = kSpriteMatrixCount;
    const Vec3 eye = g_World.Camera().eye;
    // EnginesRunning has already checked that engineMax is non-zero.
    const float thrust = u->speed / u->engineMax;
    const float radius = u->boundsRadius;
    const bool station = IsStationKindValue(u->kind);
    for (int i = 0; i < n; ++i) {
        Vec3 local = Mul(points[i], u->scale2);
        // Space ships move the glow back along local z by thrust·radius/5. Example: radius 50 at
        // full thrust moves it 10 units.
        if (u->objectClass == GCLASS_SPACE_SHIP) local.z -= thrust * (radius / 5.0f);
        Vec3 at = Vec3TransformCoord(local, u->drawMatrix);
        if (u->objectClass == GCLASS_SPACE_SHIP && at != eye)
            at = at + Vec3Normalize(eye - at) * (thrust * radius / (station ? 20.0f : 5.0f));
        e.spriteMatrices[i] = Billboard(at, eye);
    }
    const float h = DyingFactor(u);
    for (int i = 0; i < n; ++i) {
        // The size scales with thrust, the dying fade and a 0–5% random shrink.
        const float s = h * (1.0f - (GameRand() % 11) / 200.0f) * thrust;
        e.scale = Vec3(s, s, s);
        DrawWithMatrix(e, e.spriteMatrices[i], flag);
    }
}

// ---- engine trail ----

bool TrailEnded(const CUnit* u)
{
    // A bullet's trail ends when shotValue2 is 0. Any other unit's trail ends once it is dead and
    // past sub-state 1.
    if (u->objectClass == GCLASS_BULLET) return u->shotValue2 == 0.0f;
    return (u->hull == 0.0f || u->orderType == ACTION_DEAD) && u->orderSubState > 1;
}

void DrawEngineTrail(CAttachedEffect& e)
{
    CUnit* u = ParentUnit(e.parent);
    // Nothing happens before the effect has started.
    if (!u || !e.started) return;
    const CCamera& camera = g_World.Camera();
    const float camDistance = Vec3Length(u->position - camera.eye);
    // Beyond 4000 units the trail is neither extended nor drawn; its stored points wait and age
    // meanwhile.
    if (camDistance > 4000.0f) return;
    const uint32_t now = g_GameClock.NowMs();
    const bool bulletClass = u->objectClass == GCLASS_BULLET;
    // Ribbon width is the bounds radius, capped at 10.
    const float w = u->boundsRadius < 10.0f ? u->boundsRadius : 10.0f;
    const bool ended = TrailEnded(u);
    // Keeps the count within the arrays before any indexing.
    if (e.trailCount > (uint32_t)kTrailPointCount) e.trailCount = kTrailPointCount;

    int n = 0;
    const Vec3* points = MeshPoints(u, MESH_POINTS_ENGINE, &n);
    if (points && !ended && !IsZeroVec(u->scale2) && u->engineMax != 0.0f) {
        const Vec3 engine = Vec3TransformCoord(Mul(Mul(points[0], u->scale), u->scale2), u->drawMatrix);
        const float intensity = u->speed / u->engineMax;
        // The first point starts the trail; trailValues[0] keeps whatever value it already holds.
        if (e.trailCount == 0) {
            e.trailPoints[0] = engine;
            e.trailIntensities[0] = intensity;
            e.trailTimes[0] = now;
            e.trailCount = 1;
        } else if (Vec3Length(engine - e.trailPoints[0]) > 3.0f * w) {
            for (int i = kTrailPointCount - 1; i > 0; --i) {
                e.trailPoints[i] = e.trailPoints[i - 1];
                e.trailIntensities[i] = e.trailIntensities[i - 1];
                e.trailValues[i] = e.trailValues[i - 1];
                e.trailTimes[i] = e.trailTimes[i - 1];
            }
            e.trailPoints[0] = engine;
            e.trailIntensities[0] = intensity;
            // The texture v coordinate falls by 0.5 per point, so one texture repeat spans two
            // segments.
            e.trailValues[0] = e.trailValues[1] - 0.5f;
            e.trailTimes[0] = now;
            if (e.trailCount < (uint32_t)kTrailPointCount) ++e.trailCount;
        }
    }
    // Old points drop off the far end.
    const float maxAge = bulletClass ? 6.0f : 13.0f;
    while (e.trailCount > 0 && (now - e.trailTimes[e.trailCount - 1]) * 0.001f >= maxAge) --e.trailCount;
    // A strip needs at least two points.
    if (e.trailCount < 2) return;

    float distanceFade = 1.0f;
    // The fade is 0 within 20 units or beyond 3000, ramps up over 20–220 and down over 2000–3000.
    // Example: 120 or 2500 both give 0.5.
    if (camDistance <= 20.0f || camDistance >= 3000.0f) distanceFade = 0.0f;
    else if (camDistance <= 220.0f) distanceFade = (camDistance - 20.0f) / 200.0f;
    else if (camDistance >= 2000.0f) distanceFade = (3000.0f - camDistance) * 0.001f;
    float endFade = 1.0f;
    // After the end, the fade is 1/(ms·0.002 + 0.9): about 1.11 at once, since the clamp below
    // caps it, and 0.53 after 500 ms.
    if (ended) endFade = 1.0f / ((now - u->timers[2]) * 0.002f + 0.9f);
    // By age, bullet points fade out between 2 and 4 s and other trails between 7 and 11 s, before
    // the 6 s and 13 s drop above.
    const float fadeStart = bulletClass ? 2.0f : 7.0f;
    const float fadeSpan = bulletClass ? 2.0f : 4.0f;

    WorldVertex strip[kTrailPointCount * 2];
    // Alpha falls linearly with distance along the trail, from 3·w to 189·w; beyond that it goes
    // negative and is clamped to 0.
    float along = 3.0f * w;
    const float lengthLimit = 3.0f * w * 63.0f;
    const int count = (int)e.trailCount;
    for (int i = 0; i < count; ++i) {
        if (i > 0) along += Vec3Length(e.trailPoints[i] - e.trailPoints[i - 1]);
        const float age = (now - e.trailTimes[i]) * 0.001f;
        // Each point's direction comes from the next older point; the oldest borrows the segment
        // before it.
        const Vec3 dir = i + 1 < count ? e.trailPoints[i] - e.trailPoints[i + 1] : e.trailPoints[i - 1] - e.trailPoints[i];
        // Perpendicular to both the trail and the view, so the ribbon faces the camera.
        Vec3 across = Vec3Cross(dir, camera.eye - e.trailPoints[i]);
        // When the segment points straight at the eye, the cross product is zero and the point
        // collapses to the centre line.
        if (Vec3Length(across) > 0.0f) across = Vec3Normalize(across);
        // The half-width grows with age: w·(1 + age/2)/2, so at 2 s old the ribbon is 2·w wide.
        across = across * (w * (1.0f + age * 0.5f) * 0.5f);
        // A negative intensity gives no light.
        float a = e.trailIntensities[i] < 0.0f ? 0.0f : 255.0f * e.trailIntensities[i];
        a *= lengthLimit > 0.0f ? 1.0f - along / lengthLimit : 0.0f;
        // Trails other than bullets fade in over each point's first 3 s.
        if (!bulletClass && age < 3.0f) a *= age / 3.0f;
        if (age >= fadeStart + fadeSpan) a = 0.0f;
        else if (age > fadeStart) a *= 1.0f - (age - fadeStart) / fadeSpan;
        a *= endFade * distanceFade;
        // The negated test also turns a NaN into 0.
        if (!(a > 0.0f)) a = 0.0f;
        if (a > 255.0f) a = 255.0f;
        const unsigned c = unsigned(a);
        // Drawn additively: the colour carries the fade as well as the alpha.
        const unsigned colour = (c << 24) | (c << 16) | (c << 8) | c;
        const float v = e.trailValues[i];
        const Vec3 l = e.trailPoints[i] - across, r = e.trailPoints[i] + across;
        // u is 0 on the left edge and 1 on the right; v runs along the trail.
        strip[i * 2] = {l.x, l.y, l.z, colour, 0u, 0.0f, v};
        strip[i * 2 + 1] = {r.x, r.y, r.z, colour, 0u, 1.0f, v};
    }
    GfxDevice* dev = g_D3DRender.device;
    if (!dev) return;
    CD3DRender& r = g_D3DRender;
    // Without a texture, id -1 is passed.
    r.SetTexture(e.textureCount >= 1.0f ? e.textureIds[0] : -1, 1);
    r.SetSrcBlend(D3DBLEND_SRCALPHA);
    r.SetDestBlend(D3DBLEND_ONE);
    r.SetLighting(0);
    r.SetZEnable(1);
    r.SetZWriteEnable(0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const Matrix identity = MatrixIdentity();
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    // The triangle count is 2·count − 2, which is at least 2 given the check above.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, unsigned(count * 2 - 2), strip, sizeof(WorldVertex));
    // Culling, depth writes and alpha blending are set back afterwards.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    r.SetZWriteEnable(1);
    r.SetAlphaBlendEnable(0);
}

void DrawGateBay(CAttachedEffect& e, int flag)
{
    CUnit* u = ParentUnit(e.parent);
    if (!HasMesh(e) || !u || !Alive(u)) return;
    const Vec3 eye = g_World.Camera().eye;
    const CAttachedEffect* door = u->FindGateDoor();
    const bool inside = Vec3Length(eye - u->position) < u->boundsRadius;
    // The bay shows only with the camera inside the unit's bounds, with no door, or with the door
    // in state 1.
    if (!(inside || !door || door->doorState == 1)) return;
    const int w = g_WorldIndex == 0 ? 0 : 1;
    // With lights off and an opaque black ambient, the bay is drawn unlit. The world's ambient and
    // lights are then restored, and the unit's second light sprites are drawn over it.
    g_World.DisableLights();
    SetGlobalAmbient(0xFF000000u);
    e.DrawMesh(flag);
    SetGlobalAmbient(g_World.ambient[w]);
    g_World.EnableLights();
    u->DrawEffectOfKind(GEFFECT_OBJECTLIGHT2, flag);
}

void DrawGateConnectors(CAttachedEffect& e, int flag)
{
    CGameObject* p = e.parent;
    if (!HasMesh(e) || !AliveOrBurning(p)) return;
    int n = 0;
    const Vec3* points = MeshPoints(p, MESH_POINTS_CONNECTOR, &n);
    if (!points) return;
    // Flag 1 places connectors by the world matrix; other flags use the draw matrix.
    const Matrix& base = flag == 1 ? p->worldMatrix : p->drawMatrix;
    const Vec3 centre = Vec3TransformCoord(Vec3(), base);
    CCamera& camera = g_World.Camera();
    for (int i = 0; i < n; ++i) {
        const Vec3 at = Vec3TransformCoord(Mul(points[i], p->scale), base);
        // Only flag 0 culls connectors outside the view.
        if (flag == 0 && !camera.IsPointVisible(at, e.boundsRadius)) continue;
        Vec3 out = at - centre;
        // A point at the centre has no outward direction and uses +z.
        if (Vec3Length(out) == 0.0f) out = Vec3(0.0f, 0.0f, 1.0f);
        out = Vec3Normalize(out);
        // Near-vertical directions swap the up vector, so the look-at stays well defined.
        const Vec3 up = std::fabs(out.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
        Matrix m;
        // The inverted look-at gives each connector a z axis pointing outward from the parent's
        // centre; points with no inverse are skipped.
        if (!MatrixInverse(&m, nullptr, MatrixLookAtLH(at, at + out, up))) continue;
        DrawWithMatrix(e, m, flag);
    }
}

void DrawAsteroidField(CAttachedEffect& e, int flag)
{
    // On page 2 of the station menu, the menu camera is used instead of the world camera.
    const bool menuCamera = g_StationMenuActive && g_StationMenuPage == 2;
    CCamera& camera = menuCamera ? g_MenuCamera : g_World.Camera();
    const Vec3 eye = camera.eye;
    int count = e.asteroidCount;
    if (count > kSpriteMatrixCount) count = kSpriteMatrixCount;
    for (int i = 0; i < count; ++i) {
        // Each sprite matrix holds one asteroid's real placement.
        e.worldMatrix = e.spriteMatrices[i];
        const Vec3 at(e.worldMatrix.m[3][0], e.worldMatrix.m[3][1], e.worldMatrix.m[3][2]);
        const float d = Vec3Length(at - eye);
        if (d == 0.0f) continue;
        // Each asteroid is moved to the view distance along its line from the eye and rescaled by
        // viewDistance·500/d. Example: view distance 1000 at d = 4000 draws it at 1000 with scale
        // 125.
        e.drawPosition = eye + (at - eye) * (g_ViewDistance / d);
        const float s = g_ViewDistance * 500.0f / d;
        e.scale = Vec3(s, s, s);
        e.drawMatrix = e.worldMatrix;
        SetTranslation(&e.drawMatrix, e.drawPosition);
        // The visibility test uses the moved position with no radius.
        if (camera.IsPointVisible(e.drawPosition, 0.0f)) e.DrawMesh(flag);
    }
}

void DrawHairspring(CAttachedEffect& e, int flag)
{
    CGameObject* p = e.parent;
    if (!HasMesh(e) || !p) return;
    int n = 0;
    const Vec3* points = MeshPoints(p, MESH_POINTS_SECOND, &n);
    if (!points) return;
    if (n > kSpriteMatrixCount) n = kSpriteMatrixCount;
    const Vec3 eye = g_World.Camera().eye;
    // Flag 0 skips parents farther than 25 bounds radii from the eye.
    if (flag == 0 && Vec3Length(eye - p->position) > 25.0f * p->boundsRadius) return;
    const uint32_t now = g_GameClock.NowMs();
    // Matrices are recomputed only while the parent is alive or burning; otherwise those from the
    // last such frame are drawn again.
    if (AliveOrBurning(p)) {
        const Vec3 up(p->worldMatrix.m[1][0], p->worldMatrix.m[1][1], p->worldMatrix.m[1][2]);
        for (int i = 0; i < n; ++i) {
            const Vec3 at = Vec3TransformCoord(Mul(Mul(points[i], p->scale), p->scale2), p->worldMatrix);
            Matrix look;
            // Each point looks from the parent's centre towards itself. At the centre, or with no
            // inverse, the parent's world matrix is used.
            if (at == p->position || !MatrixInverse(&look, nullptr, MatrixLookAtLH(p->position, at, up))) look = p->worldMatrix;
            // Spins about z at one radian per second, each point offset by 2 radians.
            Matrix m = MatrixRotationZ((now + 2000.0f * i) * 0.001f) * look;
            SetTranslation(&m, at);
            e.spriteMatrices[i] = m;
        }
    }
    // Frame animation, faster with the parent's thrust.
    const int frames = e.meshes[0]->m_SubMeshCount;
    const CUnit* u = ParentUnit(p);
    const float thrust = u && u->engineMax != 0.0f ? u->speed / u->engineMax : 0.0f;
    // The first call advances nothing, since there is no earlier stamp.
    const float dt = e.lastUpdateTime ? (now - e.lastUpdateTime) * 0.001f : 0.0f;
    e.lastUpdateTime = now;
    if (e.animDirection == 0) e.animDirection = 1;
    if (frames > 0) {
        // The frame counter runs at 20 frames/s at rest and 60 at full thrust, back and forth.
        e.frameCounter += (2.0f * thrust + 1.0f) * dt * 20.0f * e.animDirection;
        // Example with 8 frames: on reaching 8 it turns back at frame 7; on falling below 0 it
        // turns forward at frame 1.
        if (e.animDirection > 0 && e.frameCounter >= frames) {
            e.animDirection = -1;
            e.frameCounter = float(frames - 1);
        } else if (e.animDirection < 0 && e.frameCounter < 0.0f) {
            e.animDirection = 1;
            e.frameCounter = 1.0f;
        }
        const int f = (int)e.frameCounter;
        // The modulo keeps the frame within the sub-mesh count.
        e.currentFrame = unsigned((f < 0 ? 0 : f) % frames);
    }
    e.scale = p->scale;
    e.scale2 = Vec3(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < n; ++i) DrawWithMatrix(e, e.spriteMatrices[i], flag);
}

// The panels take the cockpit's matrix; their textures are drawn first.
void DrawCockpitPanels(CUnit& model, const Matrix& m)
{
    auto place = [&](CAttachedEffect* panel) {
        panel->drawMatrix = m;
        panel->worldMatrix = m;
        panel->DrawMesh(0);
    };
    if (CAttachedEffect* radar = model.FindCockpitRadar()) {
        // Each screen's picture is drawn just before the mesh that shows it.
        g_Radar.Draw();
        place(radar);
    }
    if (CAttachedEffect* screen = model.FindCockpitScreen1()) {
        g_TargetScreen.Draw();
        place(screen);
    }
    if (CAttachedEffect* screen = model.FindCockpitScreen2()) {
        g_SystemScreen.Draw();
        place(screen);
    }
    CAttachedEffect* panel = model.FindCockpitPanel3();
    if (!panel) return;
    // With no mesh, the frame count is taken as 1.
    const int frames = HasMesh(*panel) ? panel->meshes[0]->m_SubMeshCount : 1;
    const int comm = g_CommWindow.ToPixels(frames), radio = g_RadioMenu.ToPixels(frames);
    // The larger of the two values picks the panel's frame; the comm window wins a tie for the
    // third screen.
    const int frame = comm > radio ? comm : radio;
    panel->currentFrame = unsigned(frame > 0 ? frame : 0);
    place(panel);
    CAttachedEffect* screen = model.FindCockpitScreen3();
    // Frame 0 leaves the third screen undrawn.
    if (frame == 0 || !screen || !HasMesh(*screen)) return;
    screen->currentFrame = panel->currentFrame;
    // The quad is null when the frame lies beyond the screen's sub-meshes.
    MeshData* quad = screen->currentFrame < unsigned(screen->meshes[0]->m_SubMeshCount)
                         ? screen->meshes[0]->m_SubMeshes[screen->currentFrame]
                         : nullptr;
    if (comm >= radio) {
        g_CommWindow.Draw();
        g_CommWindow.SetupQuad(quad);
    } else {
        g_RadioMenu.Draw();
        g_RadioMenu.SetupQuad(quad);
    }
    place(screen);
}

void DrawCockpit(CAttachedEffect& e)
{
    // The cockpit model holds the shell and the panels; it sits at the player's cockpit point.
    CUnit* model = ParentUnit(e.parent);
    // Placement comes from the player's unit; the model only supplies the parts.
    CUnit* u = g_PlayerObject;
    if (!HasMesh(e) || !u || !model) return;
    int n = 0;
    const Vec3* points = MeshPoints(u, MESH_POINTS_COCKPIT, &n);
    // Exactly one cockpit point is required.
    if (!points || n != 1) return;
    GfxDevice* dev = g_D3DRender.device;

    // A short view of its own over a cleared depth buffer: the world never hides the cockpit.
    CCamera& camera = g_World.Camera();
    // The shell is shaped for the world camera's narrowed aspect value, drawn over the
    // whole picture as it is.
    const float farPlane = camera.farPlane, nearPlane = camera.nearPlane, screenAspect = camera.screenAspect;
    camera.farPlane = 50.0f;
    camera.nearPlane = 1.0f;
    camera.screenAspect = 0.0f;
    camera.Apply();
    // Clearing depth after the camera change means no world geometry can cover the cockpit.
    if (dev) dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

    const float dt = g_GameClock.frameSeconds;
    Vec3& sway = e.cockpitSway;
    // The sway moves against the turn rates, then decays by 1/(dt + 1) each frame (about 0.98 at
    // 50 frames/s) and is clamped.
    sway.x -= dt * g_YawRate;
    sway.y -= dt * g_PitchRate;
    sway.z -= dt * g_RollRate;
    sway = sway * (1.0f / (dt + 1.0f));
    auto clampTo = [](float v, float limit) { return v < -limit ? -limit : (v > limit ? limit : v); };
    sway.x = clampTo(sway.x, kCockpitSwayLimit);
    sway.y = clampTo(sway.y, kCockpitSwayLimit);
    sway.z = clampTo(sway.z, kCockpitSwayLimit);

    // Where the ship really is: the camera follows its position, and its draw position is
    // left behind while it flies.
    Matrix swayed = MatrixRotationY(sway.x) * MatrixRotationX(sway.y) * MatrixRotationZ(-2.0f * sway.z) * u->worldMatrix;
    // The translation is the cockpit point, scaled, carried through the swayed matrix including
    // its own position.
    SetTranslation(&swayed, Vec3TransformCoord(Mul(points[0], u->scale), swayed));
    const Matrix m = g_Cockpit.PlaceModel(*model, swayed);

    // The wanted speed is the speed percentage of the engine maximum.
    const float wanted = u->speedPercent * u->engineMax * 0.01f;
    // The lever leans with the gap between wanted and real speed, per 100 units, and decays by
    // 1/(4·dt + 1).
    e.cockpitLever = (e.cockpitLever + ((wanted - u->speed) / 100.0f) * dt * 2.5f) / (dt * 4.0f + 1.0f);
    e.cockpitLever = clampTo(e.cockpitLever, kCockpitLeverLimit);

    // The shell alone is stretched in x for the camera's aspect.
    DrawWithMatrix(e, MatrixScaling(CockpitShellStretch(camera.aspect), 1.0f, 1.0f) * m, 0);
    const uint32_t now = g_GameClock.NowMs();
    // The player's self-illuminated and additive parts ride the cockpit matrix. Their textures
    // cycle one step per 100 ms.
    for (int i = 0; i < u->effectCount && i < kMaxUnitEffects; ++i) {
        CAttachedEffect* part = u->effects[i];
        if (!part || (part->kind != GEFFECT_SELFILLUM_PART && part->kind != GEFFECT_ADDITION_PART)) continue;
        if (part->textureCount > 1.0f) part->currentTexture = float((now / 100u) % unsigned(part->textureCount));
        part->drawMatrix = m;
        part->worldMatrix = m;
        part->Draw(0);
    }
    DrawCockpitPanels(*model, m);
    // The camera values saved above are restored and applied, so the world pass continues with its
    // own view.
    camera.farPlane = farPlane;
    camera.nearPlane = nearPlane;
    camera.screenAspect = screenAspect;
    camera.Apply();
}

// A flare sprite: black in its picture is nothing, so it adds its light to the scene.
void DrawAdditiveScreenQuad(unsigned colour, float x1, float y1, float x2, float y2, int textureId)
{
    GfxDevice* dev = g_D3DRender.device;
    if (!dev) return;
    // Coordinates are scaled to the screen. The −0.5 aligns texel centres to pixels, as Direct3D 9
    // screen vertices need.
    const float sx = g_ScreenScaleX, sy = g_ScreenScaleY;
    const ScreenVertex v[4] = {
        {x1 * sx - 0.5f, y1 * sy - 0.5f, 0.0f, 1.0f, colour, 0u, 0.0f, 0.0f},
        {x1 * sx - 0.5f, y2 * sy - 0.5f, 0.0f, 1.0f, colour, 0u, 0.0f, 1.0f},
        {x2 * sx - 0.5f, y1 * sy - 0.5f, 0.0f, 1.0f, colour, 0u, 1.0f, 0.0f},
        {x2 * sx - 0.5f, y2 * sy - 0.5f, 0.0f, 1.0f, colour, 0u, 1.0f, 1.0f},
    };
    CD3DRender& r = g_D3DRender;
    r.SetTexture(textureId, 1);
    r.SetSrcBlend(D3DBLEND_SRCALPHA);
    r.SetDestBlend(D3DBLEND_ONE);
    r.SetZEnable(0);
    r.SetZWriteEnable(0);
    r.SetLighting(0);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
    // Normal alpha blending and depth are set back afterwards.
    r.SetSrcBlend(D3DBLEND_SRCALPHA);
    r.SetDestBlend(D3DBLEND_INVSRCALPHA);
    r.SetZEnable(1);
    r.SetZWriteEnable(1);
}

} // namespace

Matrix CAttachedEffect::ShadowMatrixY0(const Vec3& direction)
{
    // Light L = (direction, 0), plane (0, 1, 0, 0): M = P^T L - (P.L) I in row-vector form.
    // A light shining down (direction y < 0) so leaves w = -direction.y positive: with the
    // opposite sign every vertex of a daylight shadow would lie behind the eye and be clipped.
    const float d = direction.y;
    Matrix m = MatrixIdentity();
    // A horizontal light gives the identity, so nothing is flattened.
    if (d == 0.0f) return m;
    const float L[4] = {direction.x, direction.y, direction.z, 0.0f};
    const float P[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = P[r] * L[c] - (r == c ? d : 0.0f);
    return m;
}

float CAttachedEffect::SunShadowAlpha(float strength)
{
    float alpha;
    // No shadow below strength 0.4, a linear ramp to 255 at 0.8, then scaled by 1/1.15. Example:
    // 0.6 gives 127.5/1.15 ≈ 110.9; the most is about 221.7.
    if (strength < 0.4f) alpha = 0.0f;
    else if (strength <= 0.8f) alpha = (strength - 0.4f) * 637.5f;
    else alpha = 255.0f;
    return alpha / 1.15f;
}

float CAttachedEffect::EngineFlameLength(float speed, float engineMax, float f, float h, bool spaceWorld)
{
    if (engineMax == 0.0f) return 0.0f;
    // Example: speed 50, maximum 100, f 0.1, h 1 gives 0.45, or 0.9 in the space world.
    const float length = (1.0f - f) / engineMax * speed * h;
    return spaceWorld ? length * 2.0f : length;
}

void CAttachedEffect::DrawSunFlare(CGameObject* sun)
{
    if (!sun) return;
    CCamera& camera = g_World.Camera();
    float x = 0.0f, y = 0.0f;
    // No flare when the sun does not project onto the screen.
    if (!camera.WorldToScreen(&x, &y, sun->position)) return;

    // The segment stops short of the sun's own body so that only what stands between counts.
    const Vec3 eye = camera.eye;
    const Vec3 toSun = sun->position - eye;
    const float sunDistance = Vec3Length(toSun);
    if (sunDistance > 0.0f) {
        const float sunRadius = sun->boundsRadius * sun->scale.x;
        const float reach = sunDistance - sunRadius > 0.0f ? sunDistance - sunRadius : 0.0f;
        const Vec3 dir = toSun / sunDistance;
        float hitDistance = 0.0f;
        CUnit* hit = g_World.SegmentHitTest(eye, eye + dir * reach, 0, nullptr, &hitDistance, nullptr, nullptr);
        if (hit) {
            // Any hit that is not a ship hides the sun. A ship hides it only when nearer than 100
            // of its own bounds radii.
            if (!IsShipKindValue(hit->kind)) return;
            if (hitDistance < 100.0f * hit->boundsRadius) return;
        }
        // The cockpit's frame covers part of the view. It is the cockpit model's, drawn through
        // the framing projection and widened on a wide screen (DrawCockpit, which leaves its
        // matrix with the widening): the line through the frame where the sun shows is the
        // one the framing puts on the sun's point of the picture.
        if (!camera.cinematicView && g_Cockpit.shown && g_PlayerObject) {
            // The shown cockpit unit's frame is preferred, then the player's own.
            CAttachedEffect* frame = g_Cockpit.unit ? g_Cockpit.unit->FindCockpit() : nullptr;
            if (!frame) frame = g_PlayerObject->FindCockpit();
            if (frame && HasMesh(*frame)) {
                // The 50-unit ray matches the far plane of the cockpit view.
                const Vec3 segment[2] = {eye, eye + Vec3Normalize(camera.FramedDirection(dir)) * 50.0f};
                Vec3 at;
                if (frame->IntersectRay(0.0f, segment, &at)) return;
            }
        }
    }
    // Flare k sits (k − 2) sixths of the way from the sun's point towards (400, 300): flare 2 on
    // the sun, flares 0 and 1 beyond it, and flare 8, if present, at that point.
    const float stepX = (400.0f - x) / 6.0f, stepY = (300.0f - y) / 6.0f;
    for (int k = 0; k < kFlareCount; ++k) {
        const float cx = x + (k - 2) * stepX, cy = y + (k - 2) * stepY;
        const float size = flareSizes[k];
        // Type 1 draws the second sprite's texture additively; every other type draws a disc.
        if (flareTypes[k] == 1) DrawAdditiveScreenQuad(flareColours[k], cx - size, cy - size, cx + size, cy + size, flareSprites[1].textureId);
        else DrawScreenDisc(flareColours[k], cx, cy, size, 1.0f, 1.0f);
    }
}

void CAttachedEffect::Draw(int flag)
{
    switch (kind) {
    case GTYPE_SP_ASTEROID:
    case GEFFECT_SELFILLUM_FLAT:
    case GEFFECT_SELFILLUM_PART:
    case GEFFECT_ADDITION_PART:
    case GEFFECT_PLANETSKY:
    case GEFFECT_PLANETGALO:
        // These kinds draw their mesh as it stands, with no parent test.
        if (HasMesh(*this)) DrawMesh(flag);
        break;
    case GEFFECT_OBJECTSHADOW: DrawShadows(*this); break;
    case GEFFECT_OBJECTLIGHT1: DrawObjectLights(*this, MESH_POINTS_LIGHT1, 0.25f, flag); break;
    case GEFFECT_OBJECTLIGHT2: DrawObjectLights(*this, MESH_POINTS_LIGHT2, 0.0f, flag); break;
    case GEFFECT_ENGINEFLAME: DrawEngineFlames(*this, flag); break;
    case GEFFECT_ENGINEGALO: DrawEngineGlows(*this, flag); break;
    case GEFFECT_ENGINETRAIL: DrawEngineTrail(*this); break;
    case GEFFECT_SUNGALO: DrawSunFlare(parent); break;
    case GEFFECT_COCKPIT: DrawCockpit(*this); break;
    case GEFFECT_GATEBAY: DrawGateBay(*this, flag); break;
    case GEFFECT_GATEDOOR:
    case GEFFECT_SIGNBOARD:
        // Doors and signboards show only while the parent is alive.
        if (HasMesh(*this) && Alive(parent)) DrawMesh(flag);
        break;
    case GEFFECT_GATECONNECT: DrawGateConnectors(*this, flag); break;
    case GEFFECT_ASTEROIDS_FIELD: DrawAsteroidField(*this, flag); break;
    case GEFFECT_HAIRSPRING: DrawHairspring(*this, flag); break;
    // Unlisted kinds draw nothing.
    default: break;
    }
}
