/*
 * Keeps, for each of two worlds, fixed arrays of units, bullets and effects, and adds, updates,
 * draws, sorts and searches them. g_WorldIndex picks the row: 0 is the planet world, any other
 * value the space world. Destroying a unit first builds a sorted set of it and its docked ships,
 * then clears every pointer to them held by other units, bullets, cameras, menus, audio and the
 * comm and radio windows, and only then releases and deletes them. While UpdateAll runs in space,
 * a grid snapshot of unit bounding spheres lets NearUnits narrow ray queries. Any removal drops
 * that snapshot, and NearUnits then returns -1 so callers scan the whole list.
 */
#include "world/object_list.h"
#include "flight_ui/dialog_box.h"
#include "menus/station_menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/settings.h"
#include "audio/audio_manager.h"
#include "flight_ui/comm_window.h"
#include "flight_ui/radio_menu.h"
#include "render/camera.h"
#include "world/objects/bullet.h"
#include "world/objects/effect_object.h"
#include "world/objects/item.h"
#include "world/objects/unit.h"
#include "world/world.h"

// -1 means no id has been handed out yet; NextId starts the sequence at kFirstId on its first
// call.
int CObjectList::nextId = -1;
// Each count is the length of the used prefix of its row. Slots from the count onward are null
// once TakeOut or DestroyAll has run.
uint32_t CObjectList::unitCount[2] = {0, 0};
uint32_t CObjectList::bulletCount[2] = {0, 0};
uint32_t CObjectList::effectCount[2] = {0, 0};
CUnit* CObjectList::units[2][kMaxUnits] = {};
CBullet* CObjectList::bullets[2][kMaxBullets] = {};
CEffectObject* CObjectList::effects[2][kMaxEffects] = {};

namespace {

// NextId hands out ids counting up from here; ResetNextId and DestroyAll both restart the sequence
// at this value.
constexpr int kFirstId = 5000;

// Any world index other than 0 maps to row 1, so every row lookup stays within the two-row arrays.
int W() { return g_WorldIndex == 0 ? 0 : 1; }

float Distance(const Vec3& a, const Vec3& b) { return Vec3Length(a - b); }

CCamera& CurrentCamera() { return g_World.cameras[W()]; }

bool IsStarOrPlanet(const CUnit* u) { return u->kind == GTYPE_SP_STAR || u->kind == GTYPE_SP_PLANET; }

// A plain mean that keeps signs, e.g. scale (2, 2, 5) gives 3. TakeSpheres uses the largest
// absolute component instead.
float MeanScale(const CGameObject* o) { return (o->scale.x + o->scale.y + o->scale.z) / 3.0f; }

// The bounding sphere lies within reach of the segment: its distance from the segment is
// at most its radius plus the margin.
bool SphereNearSegment(const CUnit* u, const Vec3& from, const Vec3& to, float margin)
{
    // A sphere beyond the segment's box (grown by its reach) is far: no division, no root.
    const float r = u->boundsRadius * MeanScale(u) + margin;
    // Cheap box rejection. For example, a centre at x=500 with reach 10 against a segment spanning
    // x 0..100 gives 490 > 100, so it returns false.
    const Vec3& c = u->position;
    if (c.x + r < std::min(from.x, to.x) || c.x - r > std::max(from.x, to.x) || c.y + r < std::min(from.y, to.y) ||
        c.y - r > std::max(from.y, to.y) || c.z + r < std::min(from.z, to.z) || c.z - r > std::max(from.z, to.z))
        return false;
    const Vec3 d = to - from;
    const float len2 = Vec3LengthSq(d);
    // t is the projection of the centre onto the segment. For example, from (0,0,0) to (10,0,0)
    // with the centre at (4,3,0): t = 40/100 = 0.4, the nearest point is (4,0,0) and the distance
    // is 3. A zero-length segment uses from.
    float t = len2 > 0.0f ? Vec3Dot(u->position - from, d) / len2 : 0.0f;
    // Clamping keeps the nearest point on the segment itself rather than on the infinite line
    // through it.
    t = std::clamp(t, 0.0f, 1.0f);
    const Vec3 nearest = from + d * t;
    const float reach = u->boundsRadius * MeanScale(u) + margin;
    return Distance(nearest, u->position) <= reach;
}

// Every pointer that names a doomed unit is cleared. The doomed units themselves are
// skipped: their own releases free what they own.
struct DoomedSet {
    // Unsorted while Add runs. Has uses binary search, so Seal must come after the last Add and
    // before any Has or Clear.
    std::vector<CUnit*> list;
    // Null is ignored. A ship reachable twice stays listed twice, which binary search tolerates.
    void Add(CUnit* u)
    {
        if (!u) return;
        list.push_back(u);
        // A station frees its docked ships with itself.
        for (int i = 0; i < u->dockedCount && i < kMaxDocked; ++i) Add(u->dockedUnits[i]);
    }
    // After this call the list is frozen; adding more would break the sorted order that Has relies
    // on.
    void Seal() { std::sort(list.begin(), list.end()); }
    bool Has(const void* p) const
    {
        // Only addresses are compared, so any pointer type can be tested against the unit set.
        // Null is never doomed.
        return p && std::binary_search(list.begin(), list.end(), static_cast<CUnit*>(const_cast<void*>(p)));
    }
    template <typename T>
    void Clear(T*& p) const
    {
        // Works on a reference to any pointer field, so one call both tests the field and nulls
        // it.
        if (Has(p)) p = nullptr;
    }
};

// Clears one surviving unit's links to doomed units. Doomed units return at once, since their own
// Release frees what they hold.
void ScrubUnit(CUnit* u, const DoomedSet& doomed)
{
    if (!u || doomed.Has(u)) return;
    doomed.Clear(u->target);
    doomed.Clear(u->target2);
    doomed.Clear(u->bayUnit);
    doomed.Clear(u->bayRequestUnit);
    doomed.Clear(u->boundUnit);
    // Saved orders are cleaned by the unit itself, which is given the sorted doomed array and its
    // length.
    u->ForgetInSavedOrders(doomed.list.data(), doomed.list.size());
    for (CUnit*& g : u->guards) doomed.Clear(g);
    for (CUnit*& l : u->latchedUnits) doomed.Clear(l);
    for (CUnit*& t : u->transportEnds) doomed.Clear(t);
    for (int i = 0; i < kMaxUnitItems; ++i)
        if (u->items[i]) doomed.Clear(u->items[i]->lockTarget);
    // A docked ship that is destroyed on its own (one listed again while still docked) gives
    // up its place: the places after it move up, so the docked ships keep the first places
    // and the docked count stays true.
    for (int i = 0; i < kMaxDocked; ++i) {
        // Docked ships need not be in any list, so a surviving docked ship inside the count is
        // scrubbed here by recursion.
        if (!doomed.Has(u->dockedUnits[i])) {
            if (i < u->dockedCount) ScrubUnit(u->dockedUnits[i], doomed);
            continue;
        }
        // A doomed pointer past the docked count is simply cleared; nothing needs to shift.
        if (i >= u->dockedCount) {
            u->dockedUnits[i] = nullptr;
            continue;
        }
        // For example, with docked count 3 and slots A, B, C where B is doomed at i=1: C moves to
        // slot 1, slot 2 becomes null and takes B's slot ids with shipId -1, the count drops to 2,
        // and i steps back so the moved C is checked.
        UnitSlotIds ids = u->slotIds[i];
        ids.shipId = -1;
        for (int k = i; k + 1 < kMaxDocked; ++k) {
            u->dockedUnits[k] = u->dockedUnits[k + 1];
            u->slotIds[k] = u->slotIds[k + 1];
            u->dockStartTimes[k] = u->dockStartTimes[k + 1];
        }
        u->dockedUnits[kMaxDocked - 1] = nullptr;
        u->slotIds[kMaxDocked - 1] = ids;
        --u->dockedCount;
        --i;
    }
}

// Clears, in both worlds, every link to the doomed units held by listed units and bullets and by
// the global player, station, camera, menu, dialog, audio, comm and radio holders.
void Forget(const DoomedSet& doomed)
{
    for (int w = 0; w < 2; ++w) {
        for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i) ScrubUnit(CObjectList::units[w][i], doomed);
        for (uint32_t i = 0; i < CObjectList::bulletCount[w]; ++i) {
            CBullet* b = CObjectList::bullets[w][i];
            doomed.Clear(b->target);
            doomed.Clear(b->owner);
        }
    }
    doomed.Clear(g_PlayerObject);
    doomed.Clear(g_HeroStation);
    // Covers the cameras of both worlds, not just the current one.
    for (CCamera& c : g_World.cameras) {
        if (doomed.Has(c.target)) c.target = nullptr;
        doomed.Clear(c.shotUnit);
    }
    if (doomed.Has(g_MenuCamera.target)) g_MenuCamera.target = nullptr;
    doomed.Clear(g_MenuCamera.shotUnit);
    doomed.Clear(g_DialogBox.speaker);
    doomed.Clear(g_DialogBox.hoveredOwner);
    doomed.Clear(g_StationMenu.selectedShip);
    for (CUnit*& s : g_StationMenu.showcase) doomed.Clear(s);
    for (CObjectDataButton& r : g_StationMenu.shipRows) doomed.Clear(r.object);
    // Each doomed unit, docked ships included, loses its audio emitter before its memory is freed.
    for (CUnit* u : doomed.list) g_AudioManager.UnbindEmitter(u);
    // A talk with a unit that goes ends; the radio menu's lists let it go.
    for (CUnit* u : doomed.list) {
        g_CommWindow.ForgetUnit(u);
        g_RadioMenu.ForgetUnit(u);
    }
}

// A linear search over both worlds' lists; a unit in either row counts.
bool IsListed(const CUnit* u)
{
    for (int w = 0; w < 2; ++w)
        for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i)
            if (CObjectList::units[w][i] == u) return true;
    return false;
}

// A ship that left a station's interior is listed again while its station still holds
// it: the list owns it then, and the station must not free it too.
void DisownListed(CUnit* station)
{
    // Only the slot is nulled: the docked count and the later slots stay as they are, which is why
    // docked-ship loops here test for null.
    for (int i = 0; i < station->dockedCount && i < kMaxDocked; ++i)
        if (station->dockedUnits[i] && IsListed(station->dockedUnits[i])) station->dockedUnits[i] = nullptr;
}

// The order matters. The player's ship is put out first, listed docked ships are disowned so they
// are not doomed, and all pointers are cleared before Release and delete, so no holder keeps a
// freed unit.
void DestroyUnit(CUnit* unit)
{
    // His camera, the scene scripts and the interior's way back all hold the ship.
    if (IsStationKindValue(unit->kind)) unit->PutOutPlayerShip();
    DisownListed(unit);
    DoomedSet doomed;
    doomed.Add(unit);
    doomed.Seal();
    Forget(doomed);
    unit->Release();
    delete unit;
}

// The emitter is unbound before the bullet is freed, so audio does not keep its address.
void DestroyBullet(CBullet* bullet)
{
    g_AudioManager.UnbindEmitter(bullet);
    bullet->Release();
    delete bullet;
}

void DestroyEffect(CEffectObject* effect)
{
    g_AudioManager.UnbindEmitter(effect);
    effect->Release();
    delete effect;
}

// A linear search that gives the index of the first match in the used prefix, or -1.
template <typename T, int N>
int Find(T* (&list)[N], uint32_t count, const T* p)
{
    for (uint32_t i = 0; i < count; ++i)
        if (list[i] == p) return int(i);
    return -1;
}

// Shifts the later entries left to keep list order and nulls the freed last slot. index must be
// below count.
template <typename T, int N>
void TakeOut(T* (&list)[N], uint32_t& count, int index)
{
    for (uint32_t i = uint32_t(index); i + 1 < count; ++i) list[i] = list[i + 1];
    list[--count] = nullptr;
}

bool Visible(CGameObject* o) { return CurrentCamera().IsObjectVisible(o); }

// A negative radius with a unit means "use the unit's comm range", e.g. -1 gives unit->commRange.
// Zero stays zero, which finds nothing, because the searches compare with a strict <.
float CommRangeOr(float radius, const CUnit* unit)
{
    return radius < 0.0f && unit ? unit->commRange : radius;
}

}  // namespace

void CObjectList::ResetNextId()
{
    nextId = kFirstId;
}

int CObjectList::NextId()
{
    if (nextId == -1) nextId = kFirstId;
    return nextId++;
}

// A unit already listed returns true without being added again. When the list is full, the unit is
// destroyed and false is returned, so the caller's pointer must not be used after that.
bool CObjectList::Add(CUnit* unit)
{
    if (!unit) return false;
    const int w = W();
    if (Find(units[w], unitCount[w], unit) >= 0) return true;  // listed once only
    if (unitCount[w] >= uint32_t(kMaxUnits)) {
        Remove(unit);
        return false;
    }
    units[w][unitCount[w]++] = unit;
    return true;
}

// There is no duplicate check. A bullet refused for a full list is destroyed at once.
bool CObjectList::AddBullet(CBullet* bullet)
{
    if (!bullet) return false;
    const int w = W();
    if (bulletCount[w] >= uint32_t(kMaxBullets)) {
        DestroyBullet(bullet);
        return false;
    }
    bullets[w][bulletCount[w]++] = bullet;
    return true;
}

bool CObjectList::AddEffect(CEffectObject* effect)
{
    if (!effect) return false;
    const int w = W();
    if (effectCount[w] >= uint32_t(kMaxEffects)) {
        DestroyEffect(effect);
        return false;
    }
    effects[w][effectCount[w]++] = effect;
    return true;
}

// The unit is destroyed even when it is not in the current world's list.
void CObjectList::Remove(CUnit* unit)
{
    if (!unit) return;
    Detach(unit);
    DestroyUnit(unit);
}

void CObjectList::RemoveBullet(CBullet* bullet)
{
    if (!bullet) return;
    const int w = W();
    const int i = Find(bullets[w], bulletCount[w], bullet);
    if (i >= 0) TakeOut(bullets[w], bulletCount[w], i);
    DestroyBullet(bullet);
}

void CObjectList::RemoveEffect(CEffectObject* effect)
{
    if (!effect) return;
    const int w = W();
    const int i = Find(effects[w], effectCount[w], effect);
    if (i >= 0) TakeOut(effects[w], effectCount[w], i);
    DestroyEffect(effect);
}

namespace {

// The sphere copy of the units' list of one world, valid only inside UpdateAll, with the
// units sorted into the cells of a grid by their centres.
struct SphereCopy {
    // Edge length of a grid cell in world units. Cells are hashed into 4096 buckets, so distant
    // cells may share a bucket.
    static constexpr float kCell = 256.0f;
    static constexpr uint32_t kBuckets = 4096;
    // True only between TakeSpheres and the next DropSpheres.
    bool valid = false;
    int world = 0;
    uint32_t count = 0;
    // The largest radius filed in the grid. Units are filed by centre only, so queries grow their
    // box by this radius.
    float maxRadius = 0.0f;
    struct Entry {
        float x, y, z, r;
    } entries[kMaxUnits];
    // The first unit index of each bucket's chain, -1 when empty; next links each unit to the
    // following one in its bucket.
    int32_t head[kBuckets];
    int32_t next[kMaxUnits];
    uint32_t outside[kMaxUnits];  // the units kept out of the grid
    uint32_t outsideCount = 0;
    // Stamping buckets marks them as visited for one query without clearing the array each time.
    uint32_t bucketStamp[kBuckets] = {};
    uint32_t stamp = 0;
};
// A single snapshot shared by all queries, rebuilt at the start of each space UpdateAll.
SphereCopy s_Spheres;
// Farther than any unit moves within one update of the world.
constexpr float kSphereSlack = 64.0f;
// A box over more cells than this is scanned whole.
constexpr long kMaxCells = 512;

void DropSpheres() { s_Spheres.valid = false; }

// Floor keeps negative values correct: -1 gives cell -1, 255.9 gives cell 0 and 256 gives cell 1.
long CellOf(float v) { return long(std::floor(v / SphereCopy::kCell)); }

// Cell coordinates are mixed by multiplication and xor, then reduced modulo the bucket count.
// Negative cells wrap as unsigned, and the result is still the same for the same cell.
uint32_t Bucket(long x, long y, long z)
{
    const uint64_t h = uint64_t(x) * 73856093u ^ uint64_t(y) * 19349663u ^ uint64_t(z) * 83492791u;
    return uint32_t(h % SphereCopy::kBuckets);
}

// Snapshots the centres and radii of world w. The radius uses the largest absolute scale
// component.
void TakeSpheres(int w)
{
    SphereCopy& c = s_Spheres;
    c.world = w;
    c.count = CObjectList::unitCount[w];
    c.maxRadius = 0.0f;
    c.outsideCount = 0;
    // Every bucket starts empty before units are chained in.
    std::fill(std::begin(c.head), std::end(c.head), -1);
    for (uint32_t i = 0; i < c.count; ++i) {
        const CUnit* u = CObjectList::units[w][i];
        const float s = std::max({std::fabs(u->scale.x), std::fabs(u->scale.y), std::fabs(u->scale.z)});
        const float r = u->boundsRadius * s;
        c.entries[i] = {u->position.x, u->position.y, u->position.z, r};
        c.next[i] = -1;
        // Huge or far bodies (the sky, suns, planets, stations seen from afar) and anything
        // unplaceable stay out of the grid and are offered to every query.
        if (!(r < SphereCopy::kCell) || !std::isfinite(u->position.x) || !std::isfinite(u->position.y) ||
            !std::isfinite(u->position.z) || std::fabs(u->position.x) > 1e7f || std::fabs(u->position.y) > 1e7f ||
            std::fabs(u->position.z) > 1e7f) {
            c.entries[i].r = -1.0f;
            c.outside[c.outsideCount++] = i;
            continue;
        }
        // Pushes the unit onto the front of its bucket's chain.
        if (r > c.maxRadius) c.maxRadius = r;
        const uint32_t b = Bucket(CellOf(u->position.x), CellOf(u->position.y), CellOf(u->position.z));
        c.next[i] = c.head[b];
        c.head[b] = int32_t(i);
    }
    c.valid = true;
}

}  // namespace

int CObjectList::ListWorld() { return W(); }

// Writes the indices (at least first) of units whose spheres may touch the box grown by margin, in
// list order, and returns the count. out needs room for kMaxUnits. -1 means the snapshot is
// invalid, taken for the other world, or the box spans too many cells.
int CObjectList::NearUnits(const Vec3& lo, const Vec3& hi, float margin, uint32_t first, uint32_t* out)
{
    SphereCopy& c = s_Spheres;
    if (!c.valid || c.world != W()) return -1;
    // For example, with maxRadius 100 and margin 5, grow is 169, so lo.x = 0 starts at
    // CellOf(-169) = -1. The slack also covers units that moved since the snapshot.
    const float grow = c.maxRadius + margin + kSphereSlack;
    const long x0 = CellOf(lo.x - grow), x1 = CellOf(hi.x + grow);
    const long y0 = CellOf(lo.y - grow), y1 = CellOf(hi.y + grow);
    const long z0 = CellOf(lo.z - grow), z1 = CellOf(hi.z + grow);
    // For example, a box of 9 by 8 by 8 cells is 576 cells, over the limit. The per-axis tests
    // stop a huge span before its product is taken.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > kMaxCells || x1 - x0 > kMaxCells || y1 - y0 > kMaxCells ||
        z1 - z0 > kMaxCells)
        return -1;
    int n = 0;
    // Units kept out of the grid are always candidates.
    for (uint32_t k = 0; k < c.outsideCount; ++k)
        if (c.outside[k] >= first) out[n++] = c.outside[k];
    // Each bucket once, though several cells of the box may share it: each unit once.
    if (++c.stamp == 0) {
        std::fill(std::begin(c.bucketStamp), std::end(c.bucketStamp), 0u);
        c.stamp = 1;
    }
    for (long x = x0; x <= x1; ++x)
        for (long y = y0; y <= y1; ++y)
            for (long z = z0; z <= z1; ++z) {
                const uint32_t b = Bucket(x, y, z);
                if (c.bucketStamp[b] == c.stamp) continue;
                c.bucketStamp[b] = c.stamp;
                for (int32_t i = c.head[b]; i >= 0; i = c.next[i]) {
                    if (uint32_t(i) < first) continue;
                    const SphereCopy::Entry& e = c.entries[i];
                    // Each filed unit is then tested with its own radius instead of the largest
                    // one.
                    const float r = e.r + margin + kSphereSlack;
                    if (e.x + r < lo.x || e.x - r > hi.x || e.y + r < lo.y || e.y - r > hi.y || e.z + r < lo.z ||
                        e.z - r > hi.z)
                        continue;
                    out[n++] = uint32_t(i);
                }
            }
    // Bucket order is arbitrary, and the out-of-grid units came first, so sorting restores list
    // order.
    std::sort(out, out + n);  // list order
    // Units added since the copy was taken.
    for (uint32_t i = std::max(first, c.count); i < unitCount[W()] && n < kMaxUnits; ++i) out[n++] = i;
    return n;
}

// A removal shifts later indices, so the sphere snapshot no longer matches and is dropped.
void CObjectList::Detach(CUnit* unit)
{
    DropSpheres();
    const int w = W();
    const int i = Find(units[w], unitCount[w], unit);
    if (i >= 0) TakeOut(units[w], unitCount[w], i);
}

// Destroys every unit, bullet and effect of the current world and restarts the ids. The other
// world's lists are scrubbed but kept.
void CObjectList::DestroyAll()
{
    DropSpheres();
    const int w = W();
    // Take the lists down first so that forgetting scans only what survives.
    DoomedSet doomed;
    const uint32_t n = unitCount[w];
    for (uint32_t i = 0; i < n; ++i)
        if (units[w][i]->dockedCount > 0) DisownListed(units[w][i]);
    CUnit* gone[kMaxUnits];
    for (uint32_t i = 0; i < n; ++i) {
        gone[i] = units[w][i];
        doomed.Add(gone[i]);
        units[w][i] = nullptr;
    }
    // The row is emptied before Forget, so Forget scrubs only the other world's survivors; gone
    // keeps the pointers for deletion.
    unitCount[w] = 0;
    doomed.Seal();
    for (uint32_t i = 0; i < bulletCount[w]; ++i) {
        DestroyBullet(bullets[w][i]);
        bullets[w][i] = nullptr;
    }
    bulletCount[w] = 0;
    for (uint32_t i = 0; i < effectCount[w]; ++i) {
        DestroyEffect(effects[w][i]);
        effects[w][i] = nullptr;
    }
    effectCount[w] = 0;
    // The bullets and effects are already gone, so Forget need not scan this world's bullets.
    Forget(doomed);
    for (uint32_t i = 0; i < n; ++i) {
        gone[i]->Release();
        delete gone[i];
    }
    nextId = kFirstId;
}

// Updates the current world's units, bullets and effects in list order, removing those whose hull
// or alive value is exactly 0.
void CObjectList::UpdateAll()
{
    const int w = W();
    // Space only: the planet world's few units are scanned directly.
    if (w == 1) TakeSpheres(w);
    // The objects are large and far apart: ask early for the next one's first test.
    for (uint32_t i = 0; i < unitCount[w];) {
        CUnit* u = units[w][i];
        if (i + 1 < unitCount[w]) __builtin_prefetch(&units[w][i + 1]->hull);
        // After a removal, i is not advanced, since the next unit has shifted into it.
        if (u->hull == 0.0f) {
            Remove(u);  // the same index holds the next unit now
            continue;
        }
        if (w == 0)
            u->UpdatePlanet();
        else
            u->UpdateSpace();
        ++i;
    }
    for (uint32_t i = 0; i < bulletCount[w];) {
        CBullet* b = bullets[w][i];
        if (i + 1 < bulletCount[w]) __builtin_prefetch(&bullets[w][i + 1]->alive);
        if (b->alive == 0.0f) {
            RemoveBullet(b);
            continue;
        }
        b->Update();
        ++i;
    }
    for (uint32_t i = 0; i < effectCount[w];) {
        CEffectObject* e = effects[w][i];
        if (i + 1 < effectCount[w]) __builtin_prefetch(&effects[w][i + 1]->alive);
        if (e->alive == 0.0f) {
            RemoveEffect(e);
            continue;
        }
        e->Update();
        ++i;
    }
    // The snapshot never outlives the update it was taken for.
    DropSpheres();
}

int CObjectList::Count() { return int(unitCount[W()]); }
int CObjectList::CountBullets() { return int(bulletCount[W()]); }
int CObjectList::CountEffects() { return int(effectCount[W()]); }
int CObjectList::CountAll() { return Count() + CountBullets() + CountEffects(); }

int CObjectList::IndexOf(const CUnit* unit)
{
    const int w = W();
    return Find(units[w], unitCount[w], unit);
}

// ---- drawing -------------------------------------------------------------------

void CObjectList::RenderClass(unsigned mask)
{
    const int w = W();
    for (uint32_t i = 0; i < unitCount[w]; ++i) {
        CUnit* u = units[w][i];
        if (!(u->objectClass & mask)) continue;
        // Landscape, sky and asteroid fields skip the visibility test and are always drawn when
        // their class bits match the mask.
        const bool always = u->objectClass == GCLASS_LANDSCAPE || u->objectClass == GCLASS_SPACE_SKY ||
                            u->kind == GEFFECT_ASTEROIDS_FIELD;
        if (always || Visible(u)) u->Draw(0);
    }
}

namespace {
// Draws one kind of attached effect for every visible unit whose class shares a bit with mask.
void RenderEffectKind(unsigned mask, int kind)
{
    const int w = W();
    for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i) {
        CUnit* u = CObjectList::units[w][i];
        if ((u->objectClass & mask) && Visible(u)) u->DrawEffectOfKind(kind, 0);
    }
}
}  // namespace

void CObjectList::RenderShadows(unsigned mask) { RenderEffectKind(mask, GEFFECT_OBJECTSHADOW); }
void CObjectList::RenderLightEffects(unsigned mask) { RenderEffectKind(mask, GEFFECT_OBJECTLIGHT1); }

void CObjectList::RenderSunGlow()
{
    const int w = W();
    for (uint32_t i = 0; i < unitCount[w]; ++i) {
        CUnit* u = units[w][i];
        if (u->kind == GTYPE_SP_STAR && Visible(u)) u->DrawEffectOfKind(GEFFECT_SUNGALO, 0);
    }
}

void CObjectList::RenderAttached(unsigned mask)
{
    const int w = W();
    // A mask exactly equal to GCLASS_BULLET draws the bullets' effects; any other mask draws the
    // engine effects of matching units.
    if (mask == GCLASS_BULLET) {
        for (uint32_t i = 0; i < bulletCount[w]; ++i) {
            CBullet* b = bullets[w][i];
            if (b->effectCount > 0 && Visible(b)) b->DrawEffects();
        }
        return;
    }
    for (uint32_t i = 0; i < unitCount[w]; ++i) {
        CUnit* u = units[w][i];
        if ((u->objectClass & mask) && Visible(u)) u->DrawEngineEffects();
    }
}

void CObjectList::RenderEffects()
{
    const int w = W();
    for (uint32_t i = 0; i < effectCount[w]; ++i)
        if (Visible(effects[w][i])) effects[w][i]->DrawMesh(0);
}

void CObjectList::RenderBullets()
{
    const int w = W();
    for (uint32_t i = 0; i < bulletCount[w]; ++i)
        if (Visible(bullets[w][i])) bullets[w][i]->DrawMesh(0);
}

// Gathers the units with this exact class and kind into one block at the first match's place, then
// orders that block far to near from the camera eye. Only the unit list order changes.
void CObjectList::SortByDistance(unsigned objectClass, int kind)
{
    const int w = W();
    CUnit** list = units[w];
    const int n = int(unitCount[w]);
    auto match = [&](const CUnit* u) { return u->objectClass == objectClass && u->kind == kind; };
    int first = 0;
    while (first < n && !match(list[first])) ++first;
    if (first >= n) return;
    // The matching units gather behind the first one, every other keeping its order; done
    // in place (stable_partition would take a buffer every frame). Once gathered, a pass.
    int blockEnd = first + 1;
    for (int i = first + 1; i < n; ++i) {
        if (!match(list[i])) continue;
        // For example, with [A m1 B m2 C], first is 1 and blockEnd is 2. At i=3, rotating [2,4)
        // gives [A m1 m2 B C].
        if (i != blockEnd) std::rotate(list + blockEnd, list + i, list + i + 1);
        ++blockEnd;
    }
    const Vec3 eye = CurrentCamera().eye;
    // Far to near by exchanging neighbours; the block is short (trees, stations).
    for (int pass = first; pass < blockEnd - 1; ++pass) {
        bool swapped = false;
        for (int i = first; i < blockEnd - 1 - (pass - first); ++i) {
            if (Distance(list[i]->position, eye) < Distance(list[i + 1]->position, eye)) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

// ---- queries -------------------------------------------------------------------

CUnit* CObjectList::FindById(int id)
{
    // Searches only the current world; the id -1 never matches.
    if (id == -1) return nullptr;
    const int w = W();
    for (uint32_t i = 0; i < unitCount[w]; ++i)
        if (units[w][i]->pilot.objectId == id) return units[w][i];
    return nullptr;
}

CUnit* CObjectList::FindByIdAndOwner(int id, int owner)
{
    // Always searches the space list, whichever world is current.
    for (uint32_t i = 0; i < unitCount[1]; ++i) {
        CUnit* u = units[1][i];
        if (u->pilot.objectId == id && u->pilot.ownerId == owner) return u;
    }
    return nullptr;
}

CUnit* CObjectList::FindByType(int kind)
{
    const int w = W();
    for (uint32_t i = 0; i < unitCount[w]; ++i)
        if (units[w][i]->kind == kind) return units[w][i];
    return nullptr;
}

CUnit* CObjectList::FindLandscape()
{
    const int w = W();
    for (uint32_t i = 0; i < unitCount[w]; ++i)
        if (units[w][i]->objectClass & GCLASS_LANDSCAPE) return units[w][i];
    return nullptr;
}

CUnit* CObjectList::FindPlayer()
{
    const int w = W();
    for (uint32_t i = 0; i < unitCount[w]; ++i) {
        CUnit* u = units[w][i];
        const bool player = w == 0 ? u->objectClass == GCLASS_CHARACTER_HERO
                                   : u->objectClass == GCLASS_SPACE_SHIP && u->kind == GTYPE_SP_HEROSHIP;
        // The first player-class unit decides the result: a dead one gives null without searching
        // further.
        if (player) return u->IsAlive() ? u : nullptr;
    }
    return nullptr;
}

CUnit* CObjectList::FindDockedPlayerShip()
{
    // Returns the first hero ship found in a station's docked slots; only space-list station units
    // are searched.
    for (uint32_t i = 0; i < unitCount[1]; ++i) {
        CUnit* s = units[1][i];
        if (s->kind != GTYPE_SP_STATION) continue;
        for (int d = 0; d < s->dockedCount && d < kMaxDocked; ++d)
            if (s->dockedUnits[d] && s->dockedUnits[d]->kind == GTYPE_SP_HEROSHIP) return s->dockedUnits[d];
    }
    return nullptr;
}

CUnit* CObjectList::FindPlayerDockStation()
{
    CUnit* ship = FindDockedPlayerShip();
    // Each space unit is offered to g_World.IsDockedAt; no ship means no search.
    for (uint32_t i = 0; ship && i < unitCount[1]; ++i)
        if (g_World.IsDockedAt(ship, units[1][i])) return units[1][i];
    return nullptr;
}

CUnit* CObjectList::FindDockedPlayerShipFlag()
{
    CUnit* ship = FindDockedPlayerShip();
    if (ship) ship->dockTime = 1;  // seconds: it leaves the bay
    return ship;
}

CUnit* CObjectList::FindShipInStation(int id, int owner)
{
    for (uint32_t i = 0; i < unitCount[1]; ++i) {
        CUnit* s = units[1][i];
        if (s->kind != GTYPE_SP_STATION) continue;
        for (int d = 0; d < s->dockedCount && d < kMaxDocked; ++d) {
            CUnit* u = s->dockedUnits[d];
            if (u && u->pilot.objectId == id && u->pilot.ownerId == owner) return u;
        }
    }
    return nullptr;
}

CUnit* CObjectList::FindByName(const char* text)
{
    if (!text) return nullptr;
    const int w = W();
    for (uint32_t i = 0; i < unitCount[w]; ++i)
        if (std::strstr(units[w][i]->displayName, text)) return units[w][i];
    return nullptr;
}

CUnit* CObjectList::FindNearestByName(const Vec3& point, const char* text)
{
    if (!text) return nullptr;
    const int w = W();
    CUnit* best = nullptr;
    float bestDistance = 0.0f;
    for (uint32_t i = 0; i < unitCount[w]; ++i) {
        CUnit* u = units[w][i];
        if (!std::strstr(u->displayName, text)) continue;
        const float d = Distance(point, u->position);
        // Ties keep the earlier unit, since only a strictly smaller distance replaces the best.
        if (!best || d < bestDistance) {
            best = u;
            bestDistance = d;
        }
    }
    return best;
}

CBullet* CObjectList::FindNearestMissile(float radius, CUnit* unit)
{
    const int w = W();
    radius = CommRangeOr(radius, unit);
    CBullet* best = nullptr;
    // Only missiles aimed at unit count, and only those strictly inside the range. A null unit
    // finds none.
    float bestDistance = radius;
    for (uint32_t i = 0; i < bulletCount[w]; ++i) {
        CBullet* b = bullets[w][i];
        // A missile already stopped lingers in its after-burn: only a flying one counts.
        if (b->alive == 0.0f || b->kind != GTYPE_MISSL_WEAPON || b->target != unit || !unit) continue;
        if (!(b->remainingFlightTime > 0.0f)) continue;
        const float d = Distance(b->position, unit->position);
        if (d < bestDistance) {
            best = b;
            bestDistance = d;
        }
    }
    return best;
}

namespace {
// Nearest live craft of the space world within the range of the point passing the test.
template <typename Test>
CUnit* NearestSpaceCraft(const Vec3& point, float range, Test test)
{
    CUnit* best = nullptr;
    // Ties keep the earlier unit. A craft at exactly the range is excluded.
    float bestDistance = range;
    for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i) {
        CUnit* u = CObjectList::units[1][i];
        if (!u->IsCraft() || !u->IsAlive() || !test(u)) continue;
        const float d = Distance(point, u->position);
        if (d < bestDistance) {
            best = u;
            bestDistance = d;
        }
    }
    return best;
}
}  // namespace

CUnit* CObjectList::FindNearestInRange()
{
    CUnit* player = g_PlayerObject;
    if (!player) return nullptr;
    // Friendly craft within the player's comm range, excluding the player itself.
    return NearestSpaceCraft(player->position, player->commRange,
                             [&](CUnit* u) { return u != player && player->IsFriendlyTo(u); });
}

CUnit* CObjectList::FindNearestTarget(CUnit* unit, const Vec3* point)
{
    // Without a unit, the player's range and position are used and no craft is excluded by the
    // test.
    CUnit* rangeOwner = unit ? unit : g_PlayerObject;
    if (!rangeOwner) return nullptr;
    const Vec3 from = point ? *point : rangeOwner->position;
    return NearestSpaceCraft(from, rangeOwner->commRange, [&](CUnit* u) { return u != unit; });
}

CUnit* CObjectList::FindNearestObject(float radius, CUnit* unit)
{
    if (!unit) return nullptr;
    return NearestSpaceCraft(unit->position, CommRangeOr(radius, unit),
                             [&](CUnit* u) { return u != unit && unit->IsHostileTo(u); });
}

// Returns the index of the first hostile live craft in range from start on, and sets *out to it. A
// caller can continue by passing the returned index plus one. -1 leaves *out null.
int CObjectList::FindNextHostile(float radius, CUnit* unit, int start, CUnit** out)
{
    if (out) *out = nullptr;
    if (!unit) return -1;
    radius = CommRangeOr(radius, unit);
    for (int i = start < 0 ? 0 : start; i < int(unitCount[1]); ++i) {
        CUnit* u = units[1][i];
        if (u == unit || !u->IsCraft() || !u->IsAlive() || !unit->IsHostileTo(u)) continue;
        if (Distance(unit->position, u->position) < radius) {
            if (out) *out = u;
            return i;
        }
    }
    return -1;
}

CUnit* CObjectList::FindNearestStation(float radius, CUnit* unit)
{
    if (!unit) return nullptr;
    radius = CommRangeOr(radius, unit);
    CUnit* best = nullptr;
    float bestDistance = radius;
    for (uint32_t i = 0; i < unitCount[1]; ++i) {
        CUnit* u = units[1][i];
        // Only station units of the space-ship class that have a cargo item qualify.
        if (u->kind != GTYPE_SP_STATION || u->objectClass != GCLASS_SPACE_SHIP || !u->FindCargoItem()) continue;
        const float d = Distance(unit->position, u->position);
        if (d < bestDistance) {
            best = u;
            bestDistance = d;
        }
    }
    return best;
}

void CObjectList::KillOwnerUnits(int owner)
{
    // Only gives an order to each unit of that owner; nothing is removed here.
    for (uint32_t i = 0; i < unitCount[1]; ++i)
        if (units[1][i]->pilot.ownerId == owner) units[1][i]->SetOrder(ACTION_DEAD, nullptr, nullptr, 1);
}

void FindNextEnemyShip(float radius, CUnit* unit)
{
    if (!unit) return;
    radius = CommRangeOr(radius, unit);
    // Index 0 is never visited. Live craft that are not hostile to unit and lie within range get
    // their alert flag set.
    for (uint32_t i = 1; i < CObjectList::unitCount[1]; ++i) {
        CUnit* u = CObjectList::units[1][i];
        if (!u->IsCraft() || !u->IsAlive() || unit->IsHostileTo(u)) continue;
        if (Distance(unit->position, u->position) < radius) u->alertFlag = 1;
    }
}

namespace {
// For example, radius 300, d1 60 and d2 120 give nearScore (1-0.6)/10 = 0.04 and guardScore 0.6. A
// rating of 10 with an armed threat gives 40, so the score is 0.64*40*0.5 = 12.8.
float ScoreTarget(CUnit* unit, float radius, CUnit* candidate, CUnit* guardCentre, bool boundTest)
{
    if (!unit || !candidate || radius <= 0.0f) return 0.0f;
    const float d1 = Distance(unit->position, candidate->position);
    const Vec3 centre = guardCentre ? guardCentre->position : unit->position;
    const float d2 = Distance(centre, candidate->position);
    float w = candidate->GetRating();
    // The two modes differ only in which link makes a threat; a candidate targeting unit counts in
    // both.
    const bool threat = boundTest ? (unit->target2 && candidate->boundUnit == unit->target2) ||
                                        candidate->target == unit
                                  : (unit->boundUnit && candidate->target == unit->boundUnit) ||
                                        candidate->target == unit;
    if (threat) w *= candidate->HasWeapons() ? 4.0f : 2.0f;
    const float nearScore = d1 < radius / 3.0f ? (1.0f - 3.0f * d1 / radius) / 10.0f : 0.0f;
    const float guardScore = d2 < radius ? 1.0f - d2 / radius : 0.0f;
    return (guardScore + nearScore) * w * 0.5f;
}
}  // namespace

float TargetPriority(CUnit* unit, float radius, CUnit* candidate)
{
    // Distances to the second target; without one the unit itself stands in.
    return ScoreTarget(unit, radius, candidate, unit ? unit->target2 : nullptr, true);
}

float RateTarget(CUnit* unit, float radius, CUnit* candidate)
{
    // Distances are measured to the bound unit, or to the unit itself when it has none.
    return ScoreTarget(unit, radius, candidate, unit ? unit->boundUnit : nullptr, false);
}

CUnit* RaySphereHit(float margin, const Vec3& from, const Vec3& to, float* outDistance, CUnit* ignore)
{
    const int w = W();
    const Vec3 segment[2] = {from, to};
    const Vec3 lo(std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z));
    const Vec3 hi(std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z));
    CUnit* found = nullptr;
    // The callback returns true on its first hit, so the unit found is the first accepted one, not
    // necessarily the nearest.
    CObjectList::ForUnitsNear(lo, hi, margin, 1, [&](uint32_t i) {
        CUnit* u = CObjectList::units[w][i];
        if (u == ignore || IsStarOrPlanet(u) || !SphereNearSegment(u, from, to, margin)) return false;
        Vec3 hit;
        if (!u->IntersectRay(margin, segment, &hit)) return false;
        found = u;
        return true;
    });
    if (found && outDistance) *outDistance = Distance(from, to);
    return found;
}

namespace {
// Hits farther than this from the ray's start are never kept.
constexpr float kRayLimit = 100000.0f;

template <typename Test>
CUnit* NearestRayHit(float margin, const Vec3& from, const Vec3& to, Vec3* outHit, float* outDistance, Test test)
{
    const int w = W();
    const Vec3 segment[2] = {from, to};
    CUnit* best = nullptr;
    float bestDistance = kRayLimit;
    const Vec3 lo(std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z));
    const Vec3 hi(std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z));
    // The callback always returns false and records the nearest hit in best and bestDistance
    // instead.
    CObjectList::ForUnitsNear(lo, hi, margin, 1, [&](uint32_t i) {
        CUnit* u = CObjectList::units[w][i];
        if (!test(u) || !SphereNearSegment(u, from, to, margin)) return false;
        Vec3 hit;
        if (!u->IntersectRay(margin, segment, &hit)) return false;
        const float d = Distance(from, hit);
        if (d < bestDistance) {
            best = u;
            bestDistance = d;
            if (outHit) *outHit = hit;
        }
        return false;
    });
    if (best && outDistance) *outDistance = bestDistance;
    return best;
}
}  // namespace

CUnit* RayHitNearest(float margin, const Vec3& from, const Vec3& to, float* outDistance)
{
    // Only live craft can be hit.
    return NearestRayHit(margin, from, to, nullptr, outDistance,
                         [](CUnit* u) { return u->IsAlive() && u->IsCraft(); });
}

CUnit* RayPickObject(float margin, const Vec3& from, const Vec3& to, Vec3* outHit, CUnit* ignore, CUnit* station,
                     CUnit* alsoIgnore)
{
    const bool isStation = station && IsStationKindValue(station->kind);
    auto test = [&](CUnit* u) {
        // Stars, planets, both ignored units and, when station is a station, its guards are passed
        // over.
        if (u == ignore || (alsoIgnore && u == alsoIgnore) || IsStarOrPlanet(u)) return false;
        if (isStation)
            for (CUnit* g : station->guards)
                if (g == u) return false;
        return true;
    };
    return NearestRayHit(margin, from, to, outHit, nullptr, test);
}

CUnit* FindObjectOnRay(const Vec3& from, const Vec3& to, float* outDistance, CUnit* ignore)
{
    const int w = W();
    const Vec3 segment[2] = {from, to};
    // Index 0 is skipped. The first hero or NPC character hit in list order is returned, not
    // necessarily the nearest.
    for (uint32_t i = 1; i < CObjectList::unitCount[w]; ++i) {
        CUnit* u = CObjectList::units[w][i];
        if (u == ignore) continue;
        if (u->objectClass != GCLASS_CHARACTER_HERO && u->objectClass != GCLASS_CHARACTER_NPC) continue;
        Vec3 hit;
        if (u->IntersectRays(segment, 0, &hit, 0.0f)) {
            if (outDistance) *outDistance = Distance(from, hit);
            return u;
        }
    }
    return nullptr;
}
