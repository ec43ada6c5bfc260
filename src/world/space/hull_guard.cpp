// The hulls of stations hold: a ship's centre never passes through one,
// whatever its frame time and speed. The collision test is rationed (a player's every
// 0.05 s, others' by their distance to the camera, none beyond 1000 units) and its push
// goes away from the hit point, which beside a glancing probe points into the hull; the
// move itself is held every frame, and the player's cockpit eye kept off the hull.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/math/bounds.h"
#include "platform/math/mesh_data.h"
#include "platform/math/mesh_hit_tree.h"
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

// Passes of one step: the move up to the hull, then the slide along it (and along a second
// face in a corner).
constexpr int kMovePasses = 3;

bool IsHull(const CUnit* u)
{
    return u && IsStationKindValue(u->kind) && u->IsAlive();
}

// Each hull (the mover left out) that may reach into the box lo..hi, until f says stop. Hulls
// are few beside the ships round them: they are looked at directly, each skipped only when the
// unit list's sphere of it, with that list's slack, lies off the box (a body too big for the
// list's grid never is).
template <typename F>
void ForHullsNear(const Vec3& lo, const Vec3& hi, const CUnit* mover, F f)
{
    const int w = CObjectList::ListWorld();
    for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i) {
        CUnit* u = CObjectList::units[w][i];
        if (u == mover || !IsHull(u)) continue;
        const float r = u->boundsRadius * std::fmax(std::fabs(u->scale.x), std::fmax(std::fabs(u->scale.y), std::fabs(u->scale.z))) + 64.0f;
        const Vec3& p = u->position;
        if (r < 256.0f + 64.0f && std::fabs(p.x) <= 1e7f && std::fabs(p.y) <= 1e7f && std::fabs(p.z) <= 1e7f && (p.x + r < lo.x || p.x - r > hi.x || p.y + r < lo.y || p.y - r > hi.y || p.z + r < lo.z || p.z - r > hi.z))
            continue;
        if (f(*u)) return;
    }
}

// What a mesh is beyond its address: meshes are let go and loaded anew with a location, and a
// new one may take an old one's place in memory.
struct MeshKey {
    Vec3 lo, hi;
    int frames = 0;
    unsigned faces = 0;
    Vec3 box[MESH_BOX_CORNERS];
};

MeshKey KeyOf(const CMesh& m)
{
    MeshKey k;
    k.lo = m.m_BoundMin, k.hi = m.m_BoundMax, k.frames = m.m_SubMeshCount;
    for (int f = 0; f < m.m_SubMeshCount; ++f)
        if (m.m_SubMeshes[f]) k.faces += m.m_SubMeshes[f]->faceCount * 7u + m.m_SubMeshes[f]->vertexCount;
    for (int i = 0; i < MESH_BOX_CORNERS; ++i) k.box[i] = Vec3(m.m_BoxVertices[i].x, m.m_BoxVertices[i].y, m.m_BoxVertices[i].z);
    return k;
}

bool SameKey(const MeshKey& a, const MeshKey& b)
{
    if (!(a.lo == b.lo) || !(a.hi == b.hi) || a.frames != b.frames || a.faces != b.faces) return false;
    for (int i = 0; i < MESH_BOX_CORNERS; ++i)
        if (!(a.box[i] == b.box[i])) return false;
    return true;
}

// The parts of a hull that a ray meets, as the unit's own test tries them (its doors, lit
// and added parts, its rock, the connector at each of its places, its bay, its own mesh), and
// its sign board as drawn, each with the sphere its hits lie in and its hit transform. Looked
// over once a frame for each hull and worked out anew only where a part moved, turned or
// changed size: the guard asks at every ship's every step, and most steps pass far from all
// but one or two parts.
struct HullPart {
    const CGameObject* part;
    const CMesh* mesh;  // what the rest was worked out from, with the part's matrix and scale
    MeshKey key;
    Matrix from;
    Vec3 scale;
    Vec3 centre;
    float reach;
    Matrix toObject;
    float stretch;      // at most this many of the part's own units to one of the world's
    bool boxSolid;      // its hit box's faces hold too (not a sign board's: only it is drawn)
    float sweep;        // how far a point of it may turn in the half second free space is trusted
    Vec3 boxLo, boxHi;  // round its hit box, in its own space
    Vec3 faceLo[MESH_BOX_TRIANGLES], faceHi[MESH_BOX_TRIANGLES];  // round each face of it
    bool boxAligned;    // its faces are those of the box lo..hi below, two to a side
    Vec3 alignedLo, alignedHi;
    // Round all it holds, its mesh's every frame and the hit box when solid, in its own space;
    // trusted for a frame only while that frame's faces keep their box tree (they never moved).
    bool bounded;
    Vec3 allLo, allHi;
    Vec3 worldLo, worldHi;  // round that box where it stands, in the world
};
struct HullParts {
    const CUnit* hull = nullptr;
    CAttachedEffect* effects[kMaxUnitEffects] = {};  // a unit made anew where one was is another
    uint32_t time = 0;
    Matrix world;
    float reach = 0.0f;       // how far its parts reach from its position
    int count = 0, last = 0;  // last: the parts worked out the frame before, kept while unchanged
    HullPart parts[kMaxUnitEffects + 64];
};
constexpr int kHullCache = 8;
HullParts g_HullParts[kHullCache];
int g_HullNext = 0;
HullParts* g_HullLast = nullptr;  // the one asked for last: most asks in a row are for one hull

Vec3 BoxCorner(const CMesh& m, int k)
{
    const MeshLVertex& v = m.m_BoxVertices[m.m_BoxIndices[k] % MESH_BOX_CORNERS];
    return Vec3(v.x, v.y, v.z);
}

void OwnSpaceBounds(HullPart& p, const CMesh& m);

// The part o standing at the given matrix (its world matrix, or a sign board's turn).
void AddPart(HullParts& h, const CGameObject& o, const Vec3& centre, const Matrix& at, bool boxSolid = true, float turnRate = 0.0f)
{
    const Vec3 s(o.scale.x * o.scale2.x, o.scale.y * o.scale2.y, o.scale.z * o.scale2.z);
    if (h.count >= int(sizeof(h.parts) / sizeof(h.parts[0]))) return;
    HullPart& p = h.parts[h.count];
    if (h.count < h.last && p.part == &o && p.mesh == o.meshes[0] && p.scale == s && p.centre == centre &&
        std::memcmp(&p.from, &at, sizeof(Matrix)) == 0) {
        ++h.count;
        return;
    }
    h.last = 0;  // the parts after this one are worked out anew too
    // What its own space holds stays while it is the same part with the same mesh (a sign
    // board only turns).
    const MeshKey key = KeyOf(*o.meshes[0]);
    const bool sameSpace = p.part == &o && p.mesh == o.meshes[0] && SameKey(p.key, key) && p.boxSolid == boxSolid;
    const float reach = sameSpace && p.scale == s ? p.reach : ObjectHitReach(o);
    if (!(reach > 0.0f)) return;
    if (!MatrixInverse(&p.toObject, nullptr, MatrixScaling(s.x, s.y, s.z) * at)) return;
    p.part = &o, p.centre = centre, p.reach = reach, p.mesh = o.meshes[0], p.key = key, p.scale = s, p.from = at;
    p.boxSolid = boxSolid;
    // The largest stretch of the inverse transform: the root of the largest row sum of its
    // square, which bounds it whatever the turn and the scale by axis.
    const Matrix& q = p.toObject;
    float most = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j)
            sum += std::fabs(q.m[0][i] * q.m[0][j] + q.m[1][i] * q.m[1][j] + q.m[2][i] * q.m[2][j]);
        most = std::fmax(most, sum);
    }
    p.stretch = std::sqrt(most);
    const CMesh& m = *o.meshes[0];
    if (!sameSpace) OwnSpaceBounds(p, m);
    p.worldLo = Vec3(-3e38f, -3e38f, -3e38f), p.worldHi = Vec3(3e38f, 3e38f, 3e38f);
    if (p.bounded) {
        const Matrix toWorld = MatrixScaling(s.x, s.y, s.z) * at;
        for (int i = 0; i < 8; ++i) {
            const Vec3 c = Vec3TransformCoord(Vec3(i & 1 ? p.allHi.x : p.allLo.x, i & 2 ? p.allHi.y : p.allLo.y, i & 4 ? p.allHi.z : p.allLo.z), toWorld);
            p.worldLo = i ? Vec3(std::fmin(p.worldLo.x, c.x), std::fmin(p.worldLo.y, c.y), std::fmin(p.worldLo.z, c.z)) : c;
            p.worldHi = i ? Vec3(std::fmax(p.worldHi.x, c.x), std::fmax(p.worldHi.y, c.y), std::fmax(p.worldHi.z, c.z)) : c;
        }
        const Vec3 pad = (p.worldHi - p.worldLo) * 1e-3f + Vec3(1.0f, 1.0f, 1.0f) * 1e-2f;
        p.worldLo -= pad, p.worldHi += pad;
    }
    // A turning part sweeps round its up axis: its farthest point from that axis, in the world.
    float far = 0.0f;
    if (turnRate != 0.0f) {
        const Vec3 lo(std::fmin(p.boxLo.x, m.m_BoundMin.x), 0.0f, std::fmin(p.boxLo.z, m.m_BoundMin.z));
        const Vec3 hi(std::fmax(p.boxHi.x, m.m_BoundMax.x), 0.0f, std::fmax(p.boxHi.z, m.m_BoundMax.z));
        far = std::sqrt(std::fmax(lo.x * lo.x, hi.x * hi.x) + std::fmax(lo.z * lo.z, hi.z * hi.z));
    }
    p.sweep = std::fabs(turnRate) * 0.5f * far * std::fmax(std::fabs(s.x), std::fmax(std::fabs(s.y), std::fabs(s.z)));
    ++h.count;
}

// True when the hit box's twelve faces are the sides of the box lo..hi, two halves of a side
// each (as the mesh files make them): a segment then crosses them where it crosses that box.
bool BoxIsAligned(const CMesh& m, const Vec3& lo, const Vec3& hi)
{
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    if (!(l[0] < h[0] && l[1] < h[1] && l[2] < h[2])) return false;
    int halves[6] = {}, left[6] = {};  // left: the sum of the corners' numbers each half leaves out
    for (int k = 0; k < MESH_BOX_TRIANGLES; ++k) {
        int bits[3] = {}, side = -1;
        for (int j = 0; j < 3; ++j) {
            const Vec3 c = BoxCorner(m, k * 3 + j);
            const float v[3] = {c.x, c.y, c.z};
            for (int a = 0; a < 3; ++a) {
                if (v[a] != l[a] && v[a] != h[a]) return false;
                bits[j] |= (v[a] == h[a]) << a;
            }
        }
        if (bits[0] == bits[1] || bits[1] == bits[2] || bits[0] == bits[2]) return false;
        const int differ = (bits[0] ^ bits[1]) | (bits[0] ^ bits[2]);
        for (int a = 0; a < 3 && side < 0; ++a)
            if (!(differ >> a & 1)) side = a * 2 + (bits[0] >> a & 1);
        if (side < 0) return false;
        // The side's corner this half leaves out, by its two free axes' bits.
        const int a = side / 2, u = (a + 1) % 3, w = (a + 2) % 3;
        int seen = 0;
        for (int j = 0; j < 3; ++j) seen |= 1 << ((bits[j] >> u & 1) | (bits[j] >> w & 1) << 1);
        ++halves[side], left[side] += seen ^ 15;
    }
    // Two halves a side, leaving out opposite corners (1 and 2, or 0 and 3: the sums 2+4, 1+8).
    for (int i = 0; i < 6; ++i)
        if (halves[i] != 2 || (left[i] != 6 && left[i] != 9)) return false;
    return true;
}

void OwnSpaceBounds(HullPart& p, const CMesh& m)
{
    p.boxLo = p.boxHi = Vec3(m.m_BoxVertices[0].x, m.m_BoxVertices[0].y, m.m_BoxVertices[0].z);
    for (const MeshLVertex& v : m.m_BoxVertices) {
        p.boxLo = Vec3(std::fmin(p.boxLo.x, v.x), std::fmin(p.boxLo.y, v.y), std::fmin(p.boxLo.z, v.z));
        p.boxHi = Vec3(std::fmax(p.boxHi.x, v.x), std::fmax(p.boxHi.y, v.y), std::fmax(p.boxHi.z, v.z));
    }
    for (int k = 0; k < MESH_BOX_TRIANGLES; ++k) {
        p.faceLo[k] = p.faceHi[k] = BoxCorner(m, k * 3);
        for (int j = 1; j < 3; ++j) {
            const Vec3 c = BoxCorner(m, k * 3 + j);
            p.faceLo[k] = Vec3(std::fmin(p.faceLo[k].x, c.x), std::fmin(p.faceLo[k].y, c.y), std::fmin(p.faceLo[k].z, c.z));
            p.faceHi[k] = Vec3(std::fmax(p.faceHi[k].x, c.x), std::fmax(p.faceHi[k].y, c.y), std::fmax(p.faceHi[k].z, c.z));
        }
    }
    p.alignedLo = p.boxLo, p.alignedHi = p.boxHi;
    p.boxAligned = BoxIsAligned(m, p.boxLo, p.boxHi);
    // Room for rounding, so that a face on the box's edge is never left out.
    const Vec3 e = (p.boxHi - p.boxLo) * 1e-3f + Vec3(1e-3f, 1e-3f, 1e-3f);
    p.boxLo -= e, p.boxHi += e;
    // All it holds: the box trees' roots of its frames (a frame without one leaves it unbounded).
    p.bounded = m.m_SubMeshCount > 0;
    p.allLo = p.boxSolid ? p.boxLo : Vec3(3e38f, 3e38f, 3e38f), p.allHi = p.boxSolid ? p.boxHi : Vec3(-3e38f, -3e38f, -3e38f);
    for (int f = 0; f < m.m_SubMeshCount && p.bounded; ++f) {
        const MeshHitTree* tree = m.m_SubMeshes[f] ? m.m_SubMeshes[f]->HitTree() : nullptr;
        if (!tree || tree->nodes.empty()) {
            p.bounded = false;
            break;
        }
        const MeshHitTree::Node& root = tree->nodes[0];
        p.allLo = Vec3(std::fmin(p.allLo.x, root.lo.x), std::fmin(p.allLo.y, root.lo.y), std::fmin(p.allLo.z, root.lo.z));
        p.allHi = Vec3(std::fmax(p.allHi.x, root.hi.x), std::fmax(p.allHi.y, root.hi.y), std::fmax(p.allHi.z, root.hi.z));
    }
    if (p.bounded) {
        const float big = std::fmax(std::fmax(std::fabs(p.allLo.x), std::fabs(p.allHi.x)), std::fmax(std::fmax(std::fabs(p.allLo.y), std::fabs(p.allHi.y)), std::fmax(std::fabs(p.allLo.z), std::fabs(p.allHi.z))));
        const Vec3 pad = (p.allHi - p.allLo) * 1e-3f + Vec3(1.0f, 1.0f, 1.0f) * (big * 1e-4f + 1e-2f);
        p.allLo -= pad, p.allHi += pad;
    }
}

const HullParts& PartsOf(CUnit& u)
{
    const uint32_t now = g_GameClock.NowMs();
    auto current = [&](const HullParts& h) {
        return h.hull == &u && h.time == now && std::memcmp(&h.world, &u.worldMatrix, sizeof(Matrix)) == 0 &&
               std::memcmp(h.effects, u.effects, sizeof(h.effects)) == 0;
    };
    if (g_HullLast && current(*g_HullLast)) return *g_HullLast;
    for (HullParts& h : g_HullParts)
        if (current(h)) return *(g_HullLast = &h);
    HullParts* slot = nullptr;
    for (HullParts& h : g_HullParts)
        if (h.hull == &u) slot = &h;
    if (!slot) {
        slot = &g_HullParts[g_HullNext];
        g_HullNext = (g_HullNext + 1) % kHullCache;
        slot->count = 0;
    }
    HullParts& h = *slot;
    h.last = h.hull == &u && std::memcmp(h.effects, u.effects, sizeof(h.effects)) == 0 ? h.count : 0;
    const bool still = h.last > 0 && std::memcmp(&h.world, &u.worldMatrix, sizeof(Matrix)) == 0;
    h.hull = &u, h.time = now, h.world = u.worldMatrix, h.count = 0;
    std::memcpy(h.effects, u.effects, sizeof(h.effects));
    auto origin = [](const CGameObject& o) { return Vec3(o.worldMatrix.m[3][0], o.worldMatrix.m[3][1], o.worldMatrix.m[3][2]); };
    for (int k : {GEFFECT_GATEDOOR, GEFFECT_SELFILLUM_PART, GEFFECT_ADDITION_PART, GTYPE_SP_ASTEROID})
        if (CAttachedEffect* e = u.FindEffectOfKind(k))
            if (e->meshCount > 0) AddPart(h, *e, origin(*e), e->worldMatrix);
    // The one connector mesh stands at each connector place in turn, turned outwards.
    CAttachedEffect* connector = u.FindGateConnect();
    const CMesh* m = u.meshCount > 0 ? u.meshes[0] : nullptr;
    if (connector && connector->meshCount > 0 && m && m->m_Points[MESH_POINTS_CONNECTOR])
        for (int i = 0; i < m->m_PointCount[MESH_POINTS_CONNECTOR]; ++i) {
            const Vec3 p = m->m_Points[MESH_POINTS_CONNECTOR][i], at = Vec3TransformCoord(p, u.worldMatrix);
            // Where the hull stands still, so does each of its connector's places.
            const HullPart& was = h.parts[h.count];
            if (still && h.count < h.last && was.part == connector && was.mesh == connector->meshes[0] && was.centre == at) {
                ++h.count;
                continue;
            }
            const Vec3 up = p.x == 0.0f && p.y != 0.0f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
            connector->SetLookAt(at, Vec3TransformCoord(p * 2.0f, u.worldMatrix), up);
            AddPart(h, *connector, at, connector->worldMatrix);
        }
    if (CAttachedEffect* e = u.FindGateBay())
        if (e->meshCount > 0) AddPart(h, *e, origin(*e), e->worldMatrix);
    if (u.meshCount > 0 && u.meshes[0] && u.meshes[0]->m_SubMeshCount > 0) AddPart(h, u, origin(u), u.worldMatrix);
    // The sign board turns: it holds where it is drawn this frame, by its faces alone. Last, as
    // it is worked out anew every frame, and so is every part after it.
    if (CAttachedEffect* e = u.FindEffectOfKind(GEFFECT_SIGNBOARD))
        if (e->meshCount > 0) AddPart(h, *e, origin(*e), e->DrawnWorldMatrix(), false, kSignBoardTurnRate);
    h.reach = 0.0f;
    for (int i = 0; i < h.count; ++i) h.reach = std::fmax(h.reach, Vec3Length(h.parts[i].centre - u.position) + h.parts[i].reach);
    return *(g_HullLast = &h);
}

// The sub-mesh of the part's given animation frame, clamped to the last one.
const MeshData* FrameMesh(const CGameObject& o, int frame)
{
    const CMesh& m = *o.meshes[0];
    return m.m_SubMeshCount > 0 ? m.m_SubMeshes[frame < m.m_SubMeshCount ? frame : m.m_SubMeshCount - 1] : nullptr;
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

// True when so + d * (0..most) stays off the box lo..hi (its hit box's faces lie in it).
bool SegmentMissesBox(const Vec3& so, const Vec3& d, float most, const Vec3& lo, const Vec3& hi)
{
    float enter = 0.0f;
    return !IntersectRayBox(lo, hi, so, d, &enter, nullptr) || enter > most;
}

// Where (0..1 along it) the segment first meets the part's faces or its hit box, and the
// face's normal in world space (either way round).
bool PartCrossing(const HullPart& p, const Vec3& from, const Vec3& to, float* t, Vec3* normal)
{
    const Vec3 so = Vec3TransformCoord(from, p.toObject), d = Vec3TransformCoord(to, p.toObject) - so;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return false;
    const MeshData* mesh = FrameMesh(*p.part, int(p.part->currentFrame));
    if (p.bounded && mesh && mesh->HitTree() && SegmentMissesBox(so, d, 1.0f, p.allLo, p.allHi)) return false;
    float best = 2.0f;
    Vec3 tri[3];
    MeshHit hit;
    if (mesh && IntersectMeshWithin(*mesh, so, d, 1.0f, &hit)) {
        best = hit.dist;
        for (int k = 0; k < 3; ++k) tri[k] = mesh->Position(mesh->indices[hit.face * 3 + k]);
    }
    const CMesh& m = *p.part->meshes[0];
    Vec3 side;  // the box's side met, by its axis
    float enter = 0.0f, leave = 0.0f;
    if (p.boxSolid && p.boxAligned && IntersectRayBox(p.alignedLo, p.alignedHi, so, d, &enter, &leave)) {
        // From outside the first side met is the way in; from inside, the way out.
        const Vec3& lo = p.alignedLo, & hi = p.alignedHi;
        const bool within = so.x > lo.x && so.x < hi.x && so.y > lo.y && so.y < hi.y && so.z > lo.z && so.z < hi.z;
        const float at = within ? leave : enter;
        if (at >= 0.0f && at < best) {
            best = at;
            const Vec3 q = so + d * at;
            const float gap[3] = {std::fmin(std::fabs(q.x - lo.x), std::fabs(q.x - hi.x)), std::fmin(std::fabs(q.y - lo.y), std::fabs(q.y - hi.y)),
                                  std::fmin(std::fabs(q.z - lo.z), std::fabs(q.z - hi.z))};
            const int a = gap[0] <= gap[1] && gap[0] <= gap[2] ? 0 : (gap[1] <= gap[2] ? 1 : 2);
            side = Vec3(a == 0 ? 1.0f : 0.0f, a == 1 ? 1.0f : 0.0f, a == 2 ? 1.0f : 0.0f);
        }
    }
    for (int k = !p.boxSolid || p.boxAligned || SegmentMissesBox(so, d, best, p.boxLo, p.boxHi) ? MESH_BOX_TRIANGLES * 3 : 0; k < MESH_BOX_TRIANGLES * 3; k += 3) {
        Vec3 c[3];
        for (int j = 0; j < 3; ++j) {
            const MeshLVertex& v = m.m_BoxVertices[m.m_BoxIndices[k + j] % MESH_BOX_CORNERS];
            c[j] = Vec3(v.x, v.y, v.z);
        }
        float u, v, at;
        if (IntersectTri(c[0], c[1], c[2], so, d, &u, &v, &at) && at >= 0.0f && at < best)
            best = at, tri[0] = c[0], tri[1] = c[1], tri[2] = c[2];
    }
    if (best > 1.0f) return false;
    // A normal goes to world space by the transpose of the inverse transform.
    const Vec3 n = Vec3LengthSq(side) > 0.0f ? side : Vec3Cross(tri[1] - tri[0], tri[2] - tri[0]);
    const Matrix& q = p.toObject;
    *normal = Vec3Normalize(Vec3(n.x * q.m[0][0] + n.y * q.m[0][1] + n.z * q.m[0][2],
                                 n.x * q.m[1][0] + n.y * q.m[1][1] + n.z * q.m[1][2],
                                 n.x * q.m[2][0] + n.y * q.m[2][1] + n.z * q.m[2][2]));
    *t = best;
    return true;
}

// The nearest point where the segment meets any part of u, and the face's normal there turned
// towards from: the parts are tried by their spheres, and the nearest hit of all wins (the
// first part met need not be the nearest).
bool FirstCrossing(CUnit& u, const Vec3& from, const Vec3& to, Vec3* hit, Vec3* normal = nullptr)
{
    const HullParts& h = PartsOf(u);
    bool found = false;
    float best = 2.0f;
    Vec3 n;
    const Vec3 lo(std::fmin(from.x, to.x), std::fmin(from.y, to.y), std::fmin(from.z, to.z));
    const Vec3 hi(std::fmax(from.x, to.x), std::fmax(from.y, to.y), std::fmax(from.z, to.z));
    for (int i = 0; i < h.count; ++i) {
        const HullPart& p = h.parts[i];
        // Off the box round all the part holds (while its frame's faces never moved), or off its sphere.
        if (p.bounded && (hi.x < p.worldLo.x || lo.x > p.worldHi.x || hi.y < p.worldLo.y || lo.y > p.worldHi.y || hi.z < p.worldLo.z || lo.z > p.worldHi.z)) {
            const MeshData* mesh = FrameMesh(*p.part, int(p.part->currentFrame));
            if (mesh && mesh->HitTree()) continue;
        }
        if (SegmentDistance(from, to, p.centre) > p.reach) continue;
        float t;
        Vec3 face;
        if (!PartCrossing(p, from, to, &t, &face) || t >= best) continue;
        found = true, best = t, n = face;
    }
    if (!found) return false;
    *hit = from + (to - from) * best;
    if (normal) {
        const Vec3 dir = to - from;
        *normal = Vec3LengthSq(n) == 0.0f ? -Vec3Normalize(dir) : (Vec3Dot(n, dir) > 0.0f ? -n : n);
    }
    return true;
}

// The nearest hull the segment crosses, the mover left out.
CUnit* NearestHull(const Vec3& from, const Vec3& to, const CUnit* mover, Vec3* hit, Vec3* normal = nullptr)
{
    const Vec3 lo(std::fmin(from.x, to.x), std::fmin(from.y, to.y), std::fmin(from.z, to.z));
    const Vec3 hi(std::fmax(from.x, to.x), std::fmax(from.y, to.y), std::fmax(from.z, to.z));
    CUnit* best = nullptr;
    float bestDistance = 0.0f;
    ForHullsNear(lo, hi, mover, [&](CUnit& u) {
        Vec3 at, n;
        if (!FirstCrossing(u, from, to, &at, &n)) return false;
        const float distance = Vec3Length(at - from);
        if (!best || distance < bestDistance) {
            best = &u, bestDistance = distance, *hit = at;
            if (normal) *normal = n;
        }
        return false;
    });
    return best;
}

// Squared distance from c to the box lo..hi (none inside it).
inline float BoxDistance2(const Vec3& c, const Vec3& lo, const Vec3& hi)
{
    const float x = lo.x - c.x > 0.0f ? lo.x - c.x : (c.x - hi.x > 0.0f ? c.x - hi.x : 0.0f);
    const float y = lo.y - c.y > 0.0f ? lo.y - c.y : (c.y - hi.y > 0.0f ? c.y - hi.y : 0.0f);
    const float z = lo.z - c.z > 0.0f ? lo.z - c.z : (c.z - hi.z > 0.0f ? c.z - hi.z : 0.0f);
    return x * x + y * y + z * z;
}

// Squared distance from p to the triangle a b c (its nearest point by the region p lies in).
inline float TriDistance2(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vec3Dot(ab, ap), d2 = Vec3Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return Vec3LengthSq(ap);
    const Vec3 bp = p - b;
    const float d3 = Vec3Dot(ab, bp), d4 = Vec3Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return Vec3LengthSq(bp);
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        const float den = d1 - d3;
        return Vec3LengthSq(ap - ab * (den != 0.0f ? d1 / den : 0.0f));
    }
    const Vec3 cp = p - c;
    const float d5 = Vec3Dot(ab, cp), d6 = Vec3Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return Vec3LengthSq(cp);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float den = d2 - d6;
        return Vec3LengthSq(ap - ac * (den != 0.0f ? d2 / den : 0.0f));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        const float den = (d4 - d3) + (d5 - d6);
        return Vec3LengthSq(bp - (c - b) * (den != 0.0f ? (d4 - d3) / den : 0.0f));
    }
    const float sum = va + vb + vc;
    if (!(sum != 0.0f)) {  // a face with no area: by its box
        auto lo = [](float p, float q, float r) { return p < q ? (p < r ? p : r) : (q < r ? q : r); };
        auto hi = [](float p, float q, float r) { return p > q ? (p > r ? p : r) : (q > r ? q : r); };
        return BoxDistance2(p, Vec3(lo(a.x, b.x, c.x), lo(a.y, b.y, c.y), lo(a.z, b.z, c.z)),
                            Vec3(hi(a.x, b.x, c.x), hi(a.y, b.y, c.y), hi(a.z, b.z, c.z)));
    }
    const float v = vb / sum, w = vc / sum;
    return Vec3LengthSq(ap - ab * v - ac * w);
}

// How near to c (in the world) a face of the part may come, of its mesh's given frame or of
// its hit box, up to most: the part's stretch may make it less than it is, never more.
float PartClearance(const HullPart& p, const Vec3& c, float most, const MeshData* mesh)
{
    const Vec3 at = Vec3TransformCoord(c, p.toObject);
    const float reach = most * p.stretch;  // in the part's own units from here on
    float best = reach * reach;            // squared
    if (p.bounded && mesh && mesh->HitTree() && BoxDistance2(at, p.allLo, p.allHi) >= best) mesh = nullptr;  // all of it lies farther
    if (p.boxSolid && p.boxAligned) {
        // To the box's sides: from outside the box's own distance, from inside the nearest side's.
        const Vec3& lo = p.alignedLo, & hi = p.alignedHi;
        const float out = BoxDistance2(at, lo, hi);
        const float in = std::fmin(std::fmin(std::fmin(at.x - lo.x, hi.x - at.x), std::fmin(at.y - lo.y, hi.y - at.y)), std::fmin(at.z - lo.z, hi.z - at.z));
        best = std::fmin(best, out > 0.0f ? out : in * in);
    } else if (p.boxSolid && BoxDistance2(at, p.boxLo, p.boxHi) < best)
        for (int k = 0; k < MESH_BOX_TRIANGLES; ++k)
            if (BoxDistance2(at, p.faceLo[k], p.faceHi[k]) < best) {
                const CMesh& m = *p.part->meshes[0];
                best = std::fmin(best, TriDistance2(at, BoxCorner(m, k * 3), BoxCorner(m, k * 3 + 1), BoxCorner(m, k * 3 + 2)));
            }
    const MeshHitTree* tree = mesh && mesh->faceCount >= 16 ? mesh->HitTree() : nullptr;
    if (mesh && (!tree || tree->nodes.empty())) {
        const size_t faces = std::min<size_t>(mesh->faceCount, mesh->indices.size() / 3);
        const size_t verts = std::min<size_t>(mesh->vertexCount, mesh->stride ? mesh->vertices.size() / mesh->stride : 0);
        for (size_t f = 0; f < faces; ++f) {
            const unsigned a = mesh->indices[f * 3], b = mesh->indices[f * 3 + 1], d = mesh->indices[f * 3 + 2];
            if (a < verts && b < verts && d < verts) best = std::fmin(best, TriDistance2(at, mesh->Position(a), mesh->Position(b), mesh->Position(d)));
        }
    } else if (tree) {
        // Nearer child first, so that the far ones are mostly cut off.
        const size_t nodes = tree->nodes.size(), tris = tree->tris.size();
        struct Open {
            uint32_t node;
            float d2;
        } stack[64];
        int top = 0;
        stack[top++] = {0, BoxDistance2(at, tree->nodes[0].lo, tree->nodes[0].hi)};
        while (top > 0 && best > 0.0f) {
            const Open o = stack[--top];
            if (o.d2 >= best) continue;
            const MeshHitTree::Node& n = tree->nodes[o.node];
            if (n.count > 0) {
                for (uint32_t k = n.first; k < n.first + n.count && k < tris; ++k)
                    best = std::fmin(best, TriDistance2(at, tree->tris[k].p0, tree->tris[k].p1, tree->tris[k].p2));
                continue;
            }
            if (top + 2 > 64 || o.node + 1 >= nodes || n.first >= nodes) return 0.0f;  // no tree is built so: say touching
            Open a = {o.node + 1, BoxDistance2(at, tree->nodes[o.node + 1].lo, tree->nodes[o.node + 1].hi)};
            Open b = {n.first, BoxDistance2(at, tree->nodes[n.first].lo, tree->nodes[n.first].hi)};
            if (b.d2 < a.d2) std::swap(a, b);
            if (b.d2 < best) stack[top++] = b;
            if (a.d2 < best) stack[top++] = a;
        }
    }
    // A hair less, for the rounding of the sums above.
    return p.stretch > 0.0f ? std::fmax(std::sqrt(best) / p.stretch * 0.9999f - 0.01f, 0.0f) : 0.0f;
}

// How far round where a ship last looked no hull may come (up to 50 units): until it leaves
// that sphere, or half a second has passed (a door moved, a hull came), its steps need no test.
// Ships fighting round a station are most of the time well off its hull.
constexpr float kFreeMost = 50.0f;
// Less than this is looked for again only once the ship is 10 units on from where it was
// found: beside a hull it is tested step by step anyway.
constexpr float kFreeShort = 25.0f;
struct FreeSpace {
    const CUnit* unit = nullptr;
    Vec3 anchor;
    float reach = 0.0f;
    uint32_t time = 0;
    int open = 0;  // the way out of a hull found open last
};
FreeSpace g_FreeSpace[1024];

// The unit's own slot: the first of a few from where its address points that is its own,
// else the first that is free or stale (its half second gone), else the first. Units lie a
// whole record apart in memory, and a ship that shared a slot with another looked for free
// space anew at every step.
FreeSpace& FreeSlot(const CUnit& u)
{
    constexpr int kProbe = 8;
    const size_t home = size_t((uint64_t(reinterpret_cast<uintptr_t>(&u)) * 0x9E3779B97F4A7C15ull) >> 54);
    const uint32_t now = g_GameClock.NowMs();
    FreeSpace* spare = nullptr;
    for (int k = 0; k < kProbe; ++k) {
        FreeSpace& f = g_FreeSpace[(home + size_t(k)) % 1024];
        if (f.unit == &u) return f;
        if (!spare && (!f.unit || now - f.time >= 500u)) spare = &f;
    }
    return spare ? *spare : g_FreeSpace[home];
}

// What is kept holds for one world: a clock set back or jumping on (another location, another
// game) lets it all go, as the units and meshes may since stand where others stood in memory.
void ForgetOnNewClock()
{
    static uint32_t last = 0;
    const uint32_t now = g_GameClock.NowMs();
    if (now < last || now - last > 5000u) {
        for (HullParts& h : g_HullParts) h.hull = nullptr, h.count = h.last = 0;
        g_HullLast = nullptr;
        for (FreeSpace& f : g_FreeSpace) f.unit = nullptr;
    }
    last = now;
}

// True when the sphere round p, r across, is known to hold no hull.
bool KnownFree(const CUnit& u, const Vec3& p, float r)
{
    const FreeSpace& f = FreeSlot(u);
    return f.unit == &u && g_GameClock.NowMs() - f.time < 500u && Vec3Length(p - f.anchor) + r < f.reach;
}

// How near to c a part of a hull (the mover's own left out) may come, up to most.
float HullClearance(const CUnit& mover, const Vec3& c, float most)
{
    const Vec3 reach(most, most, most);
    float best = most;
    ForHullsNear(c - reach, c + reach, &mover, [&](CUnit& u) {
        const HullParts& h = PartsOf(u);
        for (int k = 0; k < h.count && best > 0.0f; ++k) {
            const HullPart& p = h.parts[k];
            if (Vec3Length(p.centre - c) - p.reach >= best) continue;
            // A door moves: every frame of it counts.
            const CMesh& m = *p.part->meshes[0];
            if (p.part->kind == GEFFECT_GATEDOOR && p.part != &u)
                for (int f = 0; f < m.m_SubMeshCount && best > 0.0f; ++f) best = std::fmin(best, PartClearance(p, c, best, m.m_SubMeshes[f]));
            else  // a turning part may come nearer by its sweep while the free space is trusted
                best = std::fmin(best, std::fmax(PartClearance(p, c, best + p.sweep, FrameMesh(*p.part, int(p.part->currentFrame))) - p.sweep, 0.0f));
        }
        return !(best > 0.0f);
    });
    return best > 0.0f ? best : 0.0f;
}

void FindFreeSpace(const CUnit& mover)
{
    FreeSpace& f = FreeSlot(mover);
    const uint32_t now = g_GameClock.NowMs();
    if (f.unit == &mover && f.reach < kFreeShort && now - f.time < 500u && Vec3Length(mover.position - f.anchor) < 10.0f) return;
    f.unit = &mover, f.anchor = mover.position, f.time = now;
    f.reach = HullClearance(mover, mover.position, kFreeMost);
}

} // namespace

bool g_HullGuardOn = true;

namespace {

// A centre already inside (put there by a script, or by a part that grew over it) may leave:
// the hull lies every way out of it. The way found open last time is tried first (a ship held
// at a hull is asked every frame, from much the same place); all must be closed all the same.
bool EnclosedFrom(CUnit& hull, const Vec3& point, int* open)
{
    const float reach = std::fmax(PartsOf(hull).reach, hull.boundsRadius) * 2.0f + Vec3Length(point - hull.position);
    const int first = *open >= 0 && *open < 14 ? *open : 0;
    for (int k = 0; k < 14; ++k) {
        const int i = k == 0 ? first : (k <= first ? k - 1 : k);
        const Vec3 dir = i < 6 ? Vec3(i == 0 ? 1.0f : (i == 1 ? -1.0f : 0.0f), i == 2 ? 1.0f : (i == 3 ? -1.0f : 0.0f),
                                      i == 4 ? 1.0f : (i == 5 ? -1.0f : 0.0f))
                               : Vec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        const Vec3 segment[2] = {point, point + Vec3Normalize(dir) * reach};
        Vec3 at;
        if (!FirstCrossing(hull, segment[0], segment[1], &at)) {
            *open = i;
            return false;
        }
    }
    return true;
}

} // namespace

bool HullEncloses(CUnit& hull, const Vec3& point)
{
    ForgetOnNewClock();
    int open = 0;
    return EnclosedFrom(hull, point, &open);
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
        if (KnownFree(unit, eye, clear)) return;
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
    const float need = Vec3Length(step) + skin;
    bool free = KnownFree(unit, unit.position, need);
    if (!free) FindFreeSpace(unit), free = KnownFree(unit, unit.position, need);
    if (free) {
        unit.position += step;
        return;
    }
    Vec3 rest = step;
    for (int pass = 0; pass < kMovePasses; ++pass) {
        const float len = Vec3Length(rest);
        if (!(len > 1e-5f)) return;
        const Vec3 dir = rest / len;
        Vec3 hit, n;
        CUnit* hull = NearestHull(unit.position, unit.position + dir * (len + skin), &unit, &hit, &n);
        if (!hull || EnclosedFrom(*hull, unit.position, &FreeSlot(unit).open)) {
            unit.position += rest;
            return;
        }
        const float reach = Vec3Length(hit - unit.position) - skin;
        const float go = reach < 0.0f ? 0.0f : (reach > len ? len : reach);
        unit.position += dir * go;
        // What is left of the step slides along the face.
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
    ForgetOnNewClock();
    MoveHeld(unit, step);
    if (&unit == g_PlayerObject) KeepEyeClear(unit);
}
