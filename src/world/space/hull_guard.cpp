// The hulls of stations hold: a ship's centre never passes through one,
// whatever its frame time and speed. The collision test is rationed (a player's every
// 0.05 s, others' by their distance to the camera, none beyond 1000 units) and its push
// goes away from the hit point, which beside a glancing probe points into the hull; the
// move itself is held every frame.
#include <cmath>

#include "world/object_list.h"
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

// The first face of u that the segment crosses. The unit's test answers with the first of
// its parts that the segment meets, which need not be the nearest: the segment is cut
// short at each answer until nothing nearer is left.
bool FirstCrossing(CUnit& u, const Vec3& from, const Vec3& to, Vec3* hit)
{
    Vec3 segment[2] = {from, to}, at;
    if (!u.IntersectRays(segment, 0, &at, 0.0f)) return false;
    for (int i = 0; i < 8; ++i) {
        segment[1] = from + (at - from) * 0.999f;
        Vec3 nearer;
        if (Vec3LengthSq(segment[1] - from) < 1e-6f || !u.IntersectRays(segment, 0, &nearer, 0.0f)) break;
        at = nearer;
    }
    *hit = at;
    return true;
}

// The nearest hull the segment crosses, the mover left out.
CUnit* NearestHull(const Vec3& from, const Vec3& to, const CUnit* mover, Vec3* hit)
{
    const int w = CObjectList::ListWorld();
    const float margin = mover ? mover->boundsRadius : 0.0f;
    const Vec3 d = to - from;
    const float len2 = Vec3LengthSq(d);
    const Vec3 lo(std::fmin(from.x, to.x), std::fmin(from.y, to.y), std::fmin(from.z, to.z));
    const Vec3 hi(std::fmax(from.x, to.x), std::fmax(from.y, to.y), std::fmax(from.z, to.z));
    CUnit* best = nullptr;
    float bestDistance = 0.0f;
    CObjectList::ForUnitsNear(lo, hi, margin, 0, [&](uint32_t i) {
        CUnit* u = CObjectList::units[w][i];
        if (u == mover || !IsHull(u)) return false;
        float t = len2 > 0.0f ? Vec3Dot(u->position - from, d) / len2 : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float off = Vec3Length(from + d * t - u->position) - margin;
        if (off > u->boundsRadius && off > u->HitReach()) return false;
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

void MoveHeldByHulls(CUnit& unit, const Vec3& step)
{
    // Every ship, the player's and the game's own pilots', far from the camera too. Ships
    // the bay flies in or out (through its gate) do not collide and pass.
    if (!unit.collisionFlag || CObjectList::ListWorld() != 1 || !IsShipKindValue(unit.kind)) {
        unit.position += step;
        return;
    }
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
