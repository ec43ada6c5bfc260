// The hulls of stations hold: a ship's centre never passes through one,
// whatever its frame time and speed. The collision test is rationed (a player's every
// 0.05 s, others' by their distance to the camera, none beyond 1000 units) and its push
// goes away from the hit point, which beside a glancing probe points into the hull; the
// move itself is held every frame.
#include <cmath>
#include <cstring>

#include "render/camera.h"
#include "render/mesh.h"
#include "render/object_draw.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/attached_effect.h"
#include "world/objects/object_codes.h"
#include "world/objects/unit.h"
#include "world/space/unit_space.h"
#include "world/world.h"

namespace {

// The face at a hit is made out from two points beside it, 2 units off, or nearer (down
// to this) where the face ends sooner.
constexpr float kSampleStep = 0.5f;
// Passes of one step: the move up to the hull, then the slide along it (and along a second
// face in a corner).
constexpr int kMovePasses = 3;

bool IsHull(const CUnit* u)
{
    return u && IsStationKindValue(u->kind) && u->IsAlive();
}

// The parts of a hull that a ray meets, as the unit's own test tries them (its doors, lit
// and added parts, its rock, each connector at its place, its bay, its own mesh), each with
// the sphere its hits lie in. Worked out once a frame for each hull: the guard asks every
// ship's every step, and most steps pass far from all but one or two parts.
struct HullPart {
    CGameObject* part;
    Vec3 centre;
    float reach;
    const Vec3* connector;  // the connector place it stands at, or null
};
struct HullParts {
    const CUnit* hull = nullptr;
    uint32_t time = 0;
    Matrix world;
    int count = 0;
    HullPart parts[kMaxUnitEffects + 64];
};
constexpr int kHullCache = 8;
HullParts g_HullParts[kHullCache];
int g_HullNext = 0;

const HullParts& PartsOf(CUnit& u)
{
    const uint32_t now = g_GameClock.NowMs();
    for (HullParts& h : g_HullParts)
        if (h.hull == &u && h.time == now && std::memcmp(&h.world, &u.worldMatrix, sizeof(Matrix)) == 0) return h;
    HullParts& h = g_HullParts[g_HullNext];
    g_HullNext = (g_HullNext + 1) % kHullCache;
    h.hull = &u, h.time = now, h.world = u.worldMatrix, h.count = 0;
    auto add = [&h](CGameObject* o, const Vec3& centre, float reach, const Vec3* connector) {
        if (h.count < int(sizeof(h.parts) / sizeof(h.parts[0])) && reach > 0.0f) h.parts[h.count++] = {o, centre, reach, connector};
    };
    auto origin = [](const CGameObject& o) { return Vec3(o.worldMatrix.m[3][0], o.worldMatrix.m[3][1], o.worldMatrix.m[3][2]); };
    for (int k : {GEFFECT_GATEDOOR, GEFFECT_SELFILLUM_PART, GEFFECT_ADDITION_PART, GTYPE_SP_ASTEROID})
        if (CAttachedEffect* e = u.FindEffectOfKind(k))
            if (e->meshCount > 0) add(e, origin(*e), ObjectHitReach(*e), nullptr);
    CAttachedEffect* connector = u.FindGateConnect();
    const CMesh* m = u.meshCount > 0 ? u.meshes[0] : nullptr;
    if (connector && m && m->m_Points[MESH_POINTS_CONNECTOR]) {
        const float reach = ObjectHitReach(*connector);
        for (int i = 0; i < m->m_PointCount[MESH_POINTS_CONNECTOR]; ++i) {
            const Vec3* p = &m->m_Points[MESH_POINTS_CONNECTOR][i];
            add(connector, Vec3TransformCoord(*p, u.worldMatrix), reach, p);
        }
    }
    if (CAttachedEffect* e = u.FindGateBay())
        if (e->meshCount > 0) add(e, origin(*e), ObjectHitReach(*e), nullptr);
    add(&u, origin(u), ObjectHitReach(u), nullptr);
    return h;
}

// Distance from c to the segment a..b.
float SegmentDistance(const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 d = b - a;
    const float len2 = Vec3LengthSq(d);
    float t = len2 > 0.0f ? Vec3Dot(c - a, d) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Vec3Length(a + d * t - c);
}

// The nearest point where the segment meets any part of u: the parts are tried by their
// spheres, and the nearest hit of all wins (the first part met need not be the nearest).
bool FirstCrossing(CUnit& u, const Vec3& from, const Vec3& to, Vec3* hit)
{
    const HullParts& h = PartsOf(u);
    const Vec3 segment[2] = {from, to};
    bool found = false;
    float best = 0.0f;
    for (int i = 0; i < h.count; ++i) {
        const HullPart& p = h.parts[i];
        if (SegmentDistance(from, to, p.centre) > p.reach) continue;
        if (p.connector) {
            // The one connector mesh stands at each place in turn.
            const Vec3 place = *p.connector;
            const Vec3 up = place.x == 0.0f && place.y != 0.0f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
            p.part->SetLookAt(p.centre, Vec3TransformCoord(place * 2.0f, u.worldMatrix), up);
        }
        Vec3 at;
        if (!p.part->CGameObject::IntersectRays(segment, 1, &at)) continue;
        const float d = Vec3LengthSq(at - from);
        if (!found || d < best) found = true, best = d, *hit = at;
    }
    return found;
}

// The nearest hull the segment crosses, the mover left out.
CUnit* NearestHull(const Vec3& from, const Vec3& to, const CUnit* mover, Vec3* hit)
{
    const int w = CObjectList::ListWorld();
    const float margin = mover ? mover->boundsRadius : 0.0f;
    const Vec3 lo(std::fmin(from.x, to.x), std::fmin(from.y, to.y), std::fmin(from.z, to.z));
    const Vec3 hi(std::fmax(from.x, to.x), std::fmax(from.y, to.y), std::fmax(from.z, to.z));
    CUnit* best = nullptr;
    float bestDistance = 0.0f;
    CObjectList::ForUnitsNear(lo, hi, margin, 0, [&](uint32_t i) {
        CUnit* u = CObjectList::units[w][i];
        if (u == mover || !IsHull(u)) return false;
        Vec3 at;
        if (!FirstCrossing(*u, from, to, &at)) return false;
        const float distance = Vec3Length(at - from);
        if (!best || distance < bestDistance) best = u, bestDistance = distance, *hit = at;
        return false;
    });
    return best;
}

// The surface point beside the hit, on a line along the segment offset square to it; false
// where the face ends. The line reaches far back and on: on a face met at a glancing angle
// the point beside lies far along it.
bool Beside(CUnit& u, const Vec3& hit, const Vec3& dir, const Vec3& offset, Vec3* at)
{
    const float depth = Vec3Length(offset) * 32.0f;
    return FirstCrossing(u, hit + offset - dir * depth, hit + offset + dir * depth, at);
}

// The normal of the face of u that the segment from..to meets at hit, turned towards from
// (-direction of the segment where no face can be made out).
Vec3 FaceNormal(CUnit& u, const Vec3& from, const Vec3& to, const Vec3& hit)
{
    const Vec3 dir = Vec3Normalize(to - from);
    if (Vec3LengthSq(dir) == 0.0f) return Vec3();
    Vec3 a = Vec3Normalize(Vec3Cross(dir, std::fabs(dir.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f)));
    Vec3 b = Vec3Cross(dir, a);
    Vec3 points[2];
    Vec3* axes[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
        bool found = false;
        // Near an edge the point beside lies on the other side, or on no face at all.
        for (float e = kSampleStep * 4.0f; e >= kSampleStep && !found; e *= 0.5f) {
            if (Beside(u, hit, dir, *axes[k] * e, &points[k])) found = true;
            else if (Beside(u, hit, dir, *axes[k] * -e, &points[k])) *axes[k] = -*axes[k], found = true;
        }
        if (!found) return -dir;
    }
    Vec3 n = Vec3Cross(points[0] - hit, points[1] - hit);
    if (Vec3LengthSq(n) < 1e-12f) return -dir;
    n = Vec3Normalize(n);
    // The side the segment came from.
    return Vec3Dot(n, dir) > 0.0f ? -n : n;
}

} // namespace

bool g_HullGuardOn = true;

// A centre already inside (put there by a script, or by a part that grew over it) may leave.
bool HullEncloses(CUnit& hull, const Vec3& point)
{
    const float reach = (hull.HitReach() > hull.boundsRadius ? hull.HitReach() : hull.boundsRadius) * 2.0f +
                        Vec3Length(point - hull.position);
    for (int i = 0; i < 14; ++i) {
        const Vec3 dir = i < 6 ? Vec3(i == 0 ? 1.0f : (i == 1 ? -1.0f : 0.0f), i == 2 ? 1.0f : (i == 3 ? -1.0f : 0.0f),
                                      i == 4 ? 1.0f : (i == 5 ? -1.0f : 0.0f))
                               : Vec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        const Vec3 segment[2] = {point, point + Vec3Normalize(dir) * reach};
        Vec3 at;
        if (!hull.IntersectRays(segment, 0, &at, 0.0f)) return false;
    }
    return true;
}

namespace {

// The cockpit's eye keeps the picture's near plane off every hull: a face nearer than the
// plane's corners is cut open, and the player looks into the hull while his ship is held
// outside it (its nose turning into a face, or sliding along one met at a glancing angle).
void KeepEyeClear(CUnit& unit)
{
    const Vec3* cockpit = unit.meshCount > 0 && unit.meshes[0] ? unit.meshes[0]->GetPoint(MESH_POINTS_COCKPIT, 0) : nullptr;
    if (!cockpit) return;
    const CCamera& camera = g_World.cameras[1];
    const float h = std::tan(std::fmax(camera.fov, camera.lensFov) * 0.5f);
    // A fifth more for the turn still to come this frame, and the camera's shake.
    const float clear = camera.nearPlane * std::sqrt(1.0f + h * h * (1.0f + camera.aspect * camera.aspect)) * 1.2f + 0.2f;
    const int w = CObjectList::ListWorld();
    for (int pass = 0; pass < 3; ++pass) {
        const Vec3 eye = unit.position + Vec3TransformNormal(*cockpit, unit.worldMatrix);
        const Vec3 reach(clear, clear, clear);
        float nearest = clear;
        Vec3 away;
        CObjectList::ForUnitsNear(eye - reach, eye + reach, 0.0f, 0, [&](uint32_t i) {
            CUnit* u = CObjectList::units[w][i];
            if (u == &unit || !IsHull(u)) return false;
            for (int k = 0; k < 27; ++k) {
                if (k == 13) continue;
                const Vec3 dir = Vec3Normalize(Vec3(float(k % 3) - 1.0f, float(k / 3 % 3) - 1.0f, float(k / 9) - 1.0f));
                Vec3 at;
                if (!FirstCrossing(*u, eye, eye + dir * clear, &at)) continue;
                const float d = Vec3Length(at - eye);
                if (d < nearest) nearest = d, away = -dir;
            }
            return false;
        });
        if (!(nearest < clear)) return;
        // Back off the nearest face, unless that would carry the centre through another.
        const Vec3 push = away * (clear - nearest);
        Vec3 hit;
        if (NearestHull(unit.position, unit.position + push, &unit, &hit)) return;
        unit.position += push;
    }
}

// The move itself: the centre up to a hull, then along it.
void MoveHeld(CUnit& unit, const Vec3& step)
{
    // The centre keeps the nose's length from a hull ahead, so that the view from the
    // cockpit stays outside too.
    const float skin = unit.boxPoints[0].z > 1.0f ? unit.boxPoints[0].z : 1.0f;
    Vec3 rest = step;
    for (int pass = 0; pass < kMovePasses; ++pass) {
        const float len = Vec3Length(rest);
        if (!(len > 1e-5f)) return;
        const Vec3 dir = rest / len;
        Vec3 hit;
        CUnit* hull = NearestHull(unit.position, unit.position + dir * (len + skin), &unit, &hit);
        if (!hull || HullEncloses(*hull, unit.position)) {
            unit.position += rest;
            return;
        }
        const float reach = Vec3Length(hit - unit.position) - skin;
        const float go = reach < 0.0f ? 0.0f : (reach > len ? len : reach);
        unit.position += dir * go;
        // What is left of the step slides along the face.
        const Vec3 n = FaceNormal(*hull, unit.position, unit.position + dir * (len + skin), hit);
        // A pilot of the game's own bounces off as a collision would push him: held at the hull
        // he would press on after a target inside or beyond it and stand there for good.
        if (&unit != g_PlayerObject && Vec3LengthSq(unit.impulse) == 0.0f) unit.impulse = n;
        const Vec3 left = dir * (len - go);
        const float into = Vec3Dot(left, n);
        if (!(into < 0.0f)) return;
        rest = left - n * into;
    }
}

} // namespace

void MoveHeldByHulls(CUnit& unit, const Vec3& step)
{
    // Every ship, the player's and the game's own pilots', far from the camera too. Ships
    // the bay flies in or out (through its gate) do not collide and pass.
    if (!g_HullGuardOn || !unit.collisionFlag || CObjectList::ListWorld() != 1 || !IsShipKindValue(unit.kind)) {
        unit.position += step;
        return;
    }
    MoveHeld(unit, step);
    if (&unit == g_PlayerObject) KeepEyeClear(unit);
}
