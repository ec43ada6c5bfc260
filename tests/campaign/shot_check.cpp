#include "campaign/shot_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "flight_ui/dialog_box.h"
#include "flight_ui/game_interface.h"
#include "flight_ui/comm_window.h"
#include "locations/location_director.h"
#include "menus/game_menu.h"
#include "menus/station_menu.h"
#include "platform/win/timer.h"
#include "render/camera.h"
#include "render/mesh.h"
#include "world/object_list.h"
#include "world/objects/object_codes.h"
#include "world/objects/unit.h"
#include "world/space/unit_space.h"
#include "world/world.h"

namespace {

constexpr unsigned kFrames1s = 20;         // 50-ms frames
constexpr unsigned kSampleEvery = 20;      // one measure a second of the shot
constexpr unsigned kShotLongest = 60 * kFrames1s;
constexpr float kPersonTall = 40.0f;       // a person at least this many of the 600 rows
constexpr float kThingWide = 12.0f;        // a ship, station or vehicle more than a speck

// Who a subject is: the player's unit, a unit of a kind, or the space unit of an id.
enum class By { Player, Kind, Id, Speaker, ShotUnit };
struct Subject {
    By by;
    int value;
    const char* name;
};

constexpr int kAnyLocation = -1;

// A shot: in `location`, the script of `kind` (-1: the player's ship) leaving `step`.
// How a shot's subjects are held: every one in every measure (AllMoving: from the start of a
// move that is the shot), one at a time (each seen once), or once as they leave or pass the picture.
enum Hold { All, Any, Leaves, AllMoving };
struct ShotRow {
    int location, kind, step;
    Hold hold;
    std::vector<Subject> subjects;
    float wide = kThingWide;  // rows a thing spans at the least
    bool clear = false;       // people stand whole above the dialog box, things lie whole in the picture
};

const Subject kHero{By::Player, 0, "hero"};
const Subject kGuide{By::Kind, GTYPE_NPC_ID0, "guide"};
const Subject kCaptain{By::Kind, 2000, "captain"};
const Subject kShuttle1{By::Kind, GTYPE_VEHICLE_ONAIR_ID0, "vehicle 10101"};
const Subject kShuttle2{By::Kind, GTYPE_VEHICLE_ONAIR_ID1, "vehicle 10102"};
const Subject kOperator{By::Kind, 2300, "operator"};
const Subject kPlayerShip{By::Player, 0, "player's ship"};
const Subject kShotUnit{By::ShotUnit, 0, "the shot's unit"};
const Subject kHeroStation{By::Id, 1000, "hero station"};

const std::vector<ShotRow>& Table()
{
    static const std::vector<ShotRow> rows = {
        // First planet intro: the hero at work, the shuttle landing, the guide, the night.
        {110, GTYPE_NPC_ID0, 0, Any, {kHero, kShuttle1}},
        // ... the landed shuttle seen whole before the camera's turn carries it off the picture.
        {110, GTYPE_NPC_ID0, 2, Leaves, {kShuttle1}, kThingWide, true},
        {110, GTYPE_NPC_ID0, 5, All, {kHero, kGuide}},
        {110, GTYPE_NPC_ID0, 8, Any, {kHero, kGuide, kShuttle2}},
        {110, GTYPE_NPC_ID0, 10, Any, {kHero, kGuide, kShuttle2}},
        // ... the night's craft taking off, whole in the picture until the fade begins.
        {110, GTYPE_NPC_ID0, 12, All, {kShuttle2}, kThingWide, true},
        // The guide's station, the lift and the walk.
        {200, GTYPE_NPC_ID0, 0, Any, {kHero, kGuide}},
        {200, GTYPE_NPC_ID0, 3, Any, {kHero}},
        // Second planet intro: the captain, the landing craft with the hero come out of it.
        {111, 2000, 0, Any, {kCaptain}},
        {111, 2000, 2, Any, {kHero, kCaptain, kShuttle2}},
        // ... and the captain waiting for the player to click him stands clear of the dialog box.
        {111, 2000, 5, All, {kCaptain}, kThingWide, true},
        {111, 2000, 6, Any, {kHero}},
        {111, 2000, 7, Leaves, {kShuttle2}},
        {111, 1800, 2, Any, {kHero}},
        {111, 1802, 2, Any, {kHero}},
        // A station's interior on arrival (in any location): the operator at the desk, the hero.
        {kAnyLocation, 2300, 0, Any, {kHero, kOperator}},
        {kAnyLocation, 32, 101, Any, {kHero, kOperator}},
        // Second space intro: the player arriving with the two ships.
        {201, -1, 0, Any, {kPlayerShip, {By::Id, 101, "ship 101"}, {By::Id, 102, "ship 102"}}},
        // Second space intro: the hero station's long orbit shows a station, not a spot in the stars.
        {201, -1, 2, All, {kHeroStation}, 150.0f},
        // Second space intro: the swing from the station over to the three ships keeps them in
        // the picture all the way. The lens stays wide: they come from over 2 000 units off and
        // are specks of 2-12 rows until the last seconds, so no size is asked of them.
        {201, -1, 5, AllMoving, {kPlayerShip, {By::Id, 101, "ship 101"}, {By::Id, 102, "ship 102"}}, 0.0f},
        // Second space intro: the three ships on their way in to the station.
        {201, -1, 6, Any, {kPlayerShip, {By::Id, 101, "ship 101"}, {By::Id, 102, "ship 102"}}},
        // The opening flights of sectors 9 and 12 to the arriving hero station.
        {9, -1, 0, All, {kHeroStation}},
        // Sector 12's fly: the arriving station passes beneath the eye on the way, so it is
        // held once rather than throughout.
        {12, -1, 0, Leaves, {kHeroStation}},
    };
    return rows;
}

// The shot being measured: what began it and when, the subjects seen so far, the first
// measure that failed.
struct Shot {
    int location = -1;
    std::string what;
    unsigned begin = 0;
    std::vector<Subject> subjects;
    Hold hold = Any;
    float wide = kThingWide;
    bool clear = false;
    std::vector<bool> seen;
    std::string failure;
    bool space = false;
};

CUnit* Find(const Subject& s)
{
    const int w = g_WorldIndex;
    switch (s.by) {
    case By::Player: return g_PlayerObject;
    case By::Speaker: return g_DialogBox.speaker;
    case By::ShotUnit: return g_World.Camera().shotUnit;
    case By::Kind:
    case By::Id:
        for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i) {
            CUnit* u = CObjectList::units[w][i];
            if (u && (s.by == By::Kind ? u->kind == s.value : u->pilot.objectId == s.value)) return u;
        }
        return nullptr;
    }
    return nullptr;
}

Matrix ModelToWorld(const CUnit& u) { return MatrixScaling(u.scale.x, u.scale.y, u.scale.z) * u.worldMatrix; }

// A world point on the 800x600 screen; false behind the eye.
bool Project(const CCamera& c, const Matrix& view, const Vec3& p, float* x, float* y)
{
    const Vec4 v = Vec3Transform(Vec3TransformCoord(p, view), c.projection);
    if (!(v.w > c.nearPlane * 0.5f)) return false;
    *x = (v.x / v.w + 1.0f) * 400.0f;
    *y = (1.0f - v.y / v.w) * 300.0f;
    return true;
}

// The part of the screen a player sees the world through: below the letterbox's top bar,
// above its bottom bar and above the dialog box while it is shown.
void Picture(const CCamera& c, float* top, float* bottom)
{
    const bool bars = c.LetterboxAlpha(timeGetTime()) > 128;
    *top = bars ? 80.0f : 0.0f;
    *bottom = bars ? 520.0f : 600.0f;
    if (g_WorldIndex == 0 && g_GameInterface.shown) *bottom = std::min(*bottom, g_DialogBox.DrawnTop());
}

// What is wrong with one subject in this picture, "" when it is framed. While the camera
// still moves to the shot only the picture's edges count: its size is the shot's end.
std::string Measure(const CCamera& c, const Matrix& view, const Subject& s, bool moving, float least, bool clear)
{
    const CUnit* u = Find(s);
    if (!u || u->meshCount <= 0 || !u->meshes[0]) return std::string(s.name) + " missing";
    const CMesh* m = u->meshes[0];
    const Matrix toWorld = ModelToWorld(*u);
    float top, bottom;
    Picture(c, &top, &bottom);
    char text[200] = "";
    const bool person = u->objectClass & (GCLASS_CHARACTER_HERO | GCLASS_CHARACTER_NPC);
    if (person) {
        // The head (the box's top centre) and the middle of the body in view, tall enough.
        const Vec3 lo = m->m_BoundMin, hi = m->m_BoundMax;
        const Vec3 head = Vec3TransformCoord(Vec3((lo.x + hi.x) / 2, hi.y, (lo.z + hi.z) / 2), toWorld);
        const Vec3 feet = Vec3TransformCoord(Vec3((lo.x + hi.x) / 2, lo.y, (lo.z + hi.z) / 2), toWorld);
        float hx, hy, fx, fy;
        if (!Project(c, view, head, &hx, &hy) || !Project(c, view, feet, &fx, &fy))
            return std::string(s.name) + " behind the eye";
        const float mx = (hx + fx) / 2, my = (hy + fy) / 2;
        if (hx < 0 || hx > 800 || hy < top || hy > bottom || mx < 0 || mx > 800 || my < top || my > 600)
            std::snprintf(text, sizeof text, "%s out of the picture (head at %.0f,%.0f; body at %.0f,%.0f; picture rows %.0f..%.0f)",
                          s.name, hx, hy, mx, my, top, bottom);
        else if (!moving && fy - hy < kPersonTall) std::snprintf(text, sizeof text, "%s too small (%.0f rows tall)", s.name, fy - hy);
        else if (clear && fy > bottom)
            std::snprintf(text, sizeof text, "%s behind the dialog box (feet at %.0f,%.0f; picture rows %.0f..%.0f)", s.name, fx, fy, top, bottom);
        return text;
    }
    // A thing: its bounding sphere's centre in the picture and its width more than a speck.
    const Vec3 centre = Vec3TransformCoord((m->m_BoundMin + m->m_BoundMax) * 0.5f, toWorld);
    const float r = m->m_SphereRadius * std::max({u->scale.x, u->scale.y, u->scale.z});
    float x, y;
    if (!Project(c, view, centre, &x, &y)) return std::string(s.name) + " behind the eye";
    const float d = Vec3Length(centre - c.eye);
    const float wide = d > r ? 600.0f * r / (d * std::tan(c.fov / 2.0f)) : 600.0f;
    // Whole: every corner of its box in the picture too.
    float lo[2] = {x, y}, hi[2] = {x, y};
    for (int k = 0; clear && k < 8; ++k) {
        const Vec3 corner((k & 1) ? m->m_BoundMax.x : m->m_BoundMin.x, (k & 2) ? m->m_BoundMax.y : m->m_BoundMin.y,
                          (k & 4) ? m->m_BoundMax.z : m->m_BoundMin.z);
        float cx = -1e6f, cy = -1e6f;
        Project(c, view, Vec3TransformCoord(corner, toWorld), &cx, &cy);
        lo[0] = std::min(lo[0], cx), lo[1] = std::min(lo[1], cy), hi[0] = std::max(hi[0], cx), hi[1] = std::max(hi[1], cy);
    }
    if (x < 0 || x > 800 || y < top || y > bottom)
        std::snprintf(text, sizeof text, "%s out of the picture (at %.0f,%.0f)", s.name, x, y);
    else if (lo[0] < 0 || hi[0] > 800 || lo[1] < top || hi[1] > bottom)
        std::snprintf(text, sizeof text, "%s cut by the picture's edge (%.0f,%.0f to %.0f,%.0f; picture rows %.0f..%.0f)", s.name,
                      lo[0], lo[1], hi[0], hi[1], top, bottom);
    else if (!moving && wide < least) std::snprintf(text, sizeof text, "%s too small (%.1f rows wide at %.0f units)", s.name, wide, d);
    return text;
}

// Whether a point lies in the unit's mesh box, grown by `margin` on every side.
bool InBox(const CUnit& u, const Vec3& p, float margin = 0.0f)
{
    Matrix inv;
    if (!MatrixInverse(&inv, nullptr, ModelToWorld(u))) return false;
    const Vec3 l = Vec3TransformCoord(p, inv);
    const Vec3 lo = u.meshes[0]->m_BoundMin - Vec3(margin, margin, margin), hi = u.meshes[0]->m_BoundMax + Vec3(margin, margin, margin);
    return l.x > lo.x && l.x < hi.x && l.y > lo.y && l.y < hi.y && l.z > lo.z && l.z < hi.z;
}

// The unit whose mesh box holds the eye, when it holds none of the subjects (a room or the
// ground around them all is where they stand).
std::string EyeInside(const CCamera& c, const std::vector<const CUnit*>& subjects)
{
    const int w = g_WorldIndex;
    for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i) {
        CUnit* u = CObjectList::units[w][i];
        if (!u || u->meshCount <= 0 || !u->meshes[0] || !u->IsAlive() || (u->objectClass & (GCLASS_LANDSCAPE | GCLASS_SPACE_SKY | GCLASS_EFFECT)))
            continue;
        if (u == g_PlayerObject && w == 1) continue;  // the cockpit is inside the ship
        // The near plane reaches past the eye: a landing craft that near, which the orbits of
        // the planet scenes sweep past, is cut open.
        const bool craft = w == 0 && u->kind >= GTYPE_VEHICLE_ONAIR_ID0 && u->kind <= GTYPE_VEHICLE_ONAIR_ID2;
        if (craft ? !InBox(*u, c.eye, c.nearPlane) : !ShotCheckEyeInside(*u, c.eye)) continue;
        bool holds = false;
        for (const CUnit* s : subjects) holds = holds || s == u || InBox(*u, s->position);
        if (holds) continue;
        char text[96];
        std::snprintf(text, sizeof text, "the eye inside unit %d (kind %d) at %.0f,%.0f,%.0f", u->pilot.objectId, u->kind,
                      u->position.x, u->position.y, u->position.z);
        return text;
    }
    return "";
}

// What a picture of space holds, on a grid of blocks. A block counts for a body when one of
// the body's faces (cut at the near plane) overlaps it; a planet or a sun, drawn far off at
// its own size, counts by its disc.
constexpr int kBlockColumns = 32, kBlockRows = 24;
// The middle of the picture: a body seen only past its edges is leaving, not shown.
constexpr int kEdgeColumns = 4, kEdgeRows = 3;

struct Blocks {
    bool held[kBlockRows][kBlockColumns] = {};
    float top = 0.0f, bottom = 600.0f;
    float Width() const { return 800.0f / kBlockColumns; }
    float Height() const { return (bottom - top) / kBlockRows; }
    int Middle() const
    {
        int n = 0;
        for (int r = kEdgeRows; r < kBlockRows - kEdgeRows; ++r)
            for (int c = kEdgeColumns; c < kBlockColumns - kEdgeColumns; ++c) n += held[r][c];
        return n;
    }
    // The blocks a convex outline overlaps: those no edge of it has wholly outside.
    void Mark(const float (*pts)[2], int n)
    {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, area = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float *a = pts[i], *b = pts[(i + 1) % n];
            x0 = std::min(x0, a[0]), y0 = std::min(y0, a[1]), x1 = std::max(x1, a[0]), y1 = std::max(y1, a[1]);
            area += a[0] * b[1] - b[0] * a[1];
        }
        if (std::fabs(area) < 1e-3f || x1 < 0.0f || x0 >= 800.0f || y1 < top || y0 >= bottom) return;
        const float bw = Width(), bh = Height(), turn = area > 0.0f ? 1.0f : -1.0f;
        const int c0 = std::max(0, int(std::floor(x0 / bw))), c1 = std::min(kBlockColumns - 1, int(std::floor(x1 / bw)));
        const int r0 = std::max(0, int(std::floor((y0 - top) / bh))), r1 = std::min(kBlockRows - 1, int(std::floor((y1 - top) / bh)));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                bool apart = false;
                for (int i = 0; i < n && !apart && !held[r][c]; ++i) {
                    const float *a = pts[i], *b = pts[(i + 1) % n];
                    const float ex = b[0] - a[0], ey = b[1] - a[1];
                    apart = true;
                    for (int k = 0; k < 4 && apart; ++k) {
                        const float px = (c + (k & 1)) * bw - a[0], py = top + (r + (k >> 1)) * bh - a[1];
                        apart = turn * (ex * py - ey * px) < 0.0f;
                    }
                }
                held[r][c] = held[r][c] || !apart;
            }
    }
    void MarkDisc(float x, float y, float radius)
    {
        const float bw = Width(), bh = Height();
        for (int r = 0; r < kBlockRows; ++r)
            for (int c = 0; c < kBlockColumns; ++c) {
                const float nx = std::clamp(x, c * bw, (c + 1) * bw), ny = std::clamp(y, top + r * bh, top + (r + 1) * bh);
                if ((nx - x) * (nx - x) + (ny - y) * (ny - y) <= radius * radius) held[r][c] = true;
            }
    }
};

// The share of the middle's blocks that the largest body there holds (a ship, a station, a
// planet or a sun: anything drawn but the sky). One body alone: far specks never add up.
float HeldBlockShare(const CCamera& c)
{
    const Matrix view = MatrixLookAtLH(c.eye, c.lookAt, c.up);
    float top, bottom;
    Picture(c, &top, &bottom);
    const float sx = 400.0f * c.projection.m[0][0], sy = 300.0f * c.projection.m[1][1];
    const float nearZ = std::max(c.nearPlane, 0.1f);
    int most = 0;
    for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i) {
        const CUnit* u = CObjectList::units[1][i];
        if (!u || u->meshCount <= 0 || !u->meshes[0] || (u->objectClass & (GCLASS_SPACE_SKY | GCLASS_EFFECT))) continue;
        if (u == g_PlayerObject && !c.cinematicView) continue;  // the cockpit is the player's ship
        Blocks blocks;
        blocks.top = top, blocks.bottom = bottom;
        const CMesh* m = u->meshes[0];
        if (u->kind == GTYPE_SP_PLANET || u->kind == GTYPE_SP_STAR) {
            const Vec3 v = Vec3TransformCoord(u->drawPosition, view);
            const float r = m->m_SphereRadius * u->scale2.x;
            if (v.z > nearZ) blocks.MarkDisc(400.0f + sx * v.x / v.z, 300.0f - sy * v.y / v.z, sy * r / v.z);
            most = std::max(most, blocks.Middle());
            continue;
        }
        const Matrix toView = ModelToWorld(*u) * view;
        for (int k = 0; k < m->m_SubMeshCount; ++k) {
            const MeshData* d = m->m_SubMeshes[k];
            if (!d) continue;
            for (unsigned f = 0; f + 2 < d->indices.size(); f += 3) {
                Vec3 p[3];
                for (int j = 0; j < 3; ++j) {
                    const float* q = reinterpret_cast<const float*>(d->Vertex(d->indices[f + j]));
                    p[j] = Vec3TransformCoord(Vec3(q[0], q[1], q[2]), toView);
                }
                // The face cut at the near plane, on the screen.
                float pts[4][2];
                int n = 0;
                for (int j = 0; j < 3; ++j) {
                    const Vec3 &a = p[j], &b = p[(j + 1) % 3];
                    Vec3 cut[2];
                    int e = 0;
                    if (a.z >= nearZ) cut[e++] = a;
                    if ((a.z >= nearZ) != (b.z >= nearZ)) cut[e++] = a + (b - a) * ((nearZ - a.z) / (b.z - a.z));
                    for (int h = 0; h < e; ++h, ++n) pts[n][0] = 400.0f + sx * cut[h].x / cut[h].z, pts[n][1] = 300.0f - sy * cut[h].y / cut[h].z;
                }
                if (n >= 3) blocks.Mark(pts, n);
            }
        }
        most = std::max(most, blocks.Middle());
    }
    return float(most) / ((kBlockColumns - 2 * kEdgeColumns) * (kBlockRows - 2 * kEdgeRows));
}

// Rows across that the camera's unit spans in the picture, 0 when it is out of it.
float ShotUnitRows(const CCamera& c)
{
    const CUnit* u = c.shotUnit;
    if (!u || u->meshCount <= 0 || !u->meshes[0]) return 0.0f;
    const CMesh* m = u->meshes[0];
    float x, y, top, bottom;
    const Vec3 centre = Vec3TransformCoord((m->m_BoundMin + m->m_BoundMax) * 0.5f, ModelToWorld(*u));
    Picture(c, &top, &bottom);
    if (!Project(c, MatrixLookAtLH(c.eye, c.lookAt, c.up), centre, &x, &y) || x < 0 || x > 800 || y < top || y > bottom) return 0.0f;
    const float r = m->m_SphereRadius * std::max({u->scale.x, u->scale.y, u->scale.z}), d = Vec3Length(centre - c.eye);
    return d > r ? 600.0f * r / (d * std::tan(c.fov / 2.0f)) : 600.0f;
}

// The last space intro never holds a picture of mostly empty sky for more than 2 s. A
// picture holds something when one body covers at least 3 % of the blocks of its middle, or
// when the unit the camera looks at reads at least 24 rows across (the three ships coming in
// under the zoom do); far specks, and a station leaving past the picture's edge while the
// ships the camera swings over to are specks, do not.
class EmptySkyWatch {
public:
    void Frame(int location, unsigned frame);
    std::vector<std::string> failures;

private:
    void Close();
    unsigned first_ = 0, last_ = 0;
    int step_ = 0;
    bool open_ = false;
    float most_ = 0.0f;
};

constexpr float kMostlyEmpty = 0.03f;
constexpr float kReadsRows = 24.0f;
constexpr unsigned kLongestEmpty = 2 * kFrames1s;

void EmptySkyWatch::Close()
{
    if (open_ && last_ - first_ > kLongestEmpty) {
        char text[200];
        std::snprintf(text, sizeof text, "location 201, player's ship step %d: mostly empty sky for %.1f s, frames %u to %u (at most %.1f %% of the middle's blocks held)",
                      step_, float(last_ - first_) / kFrames1s, first_, last_, most_ * 100.0f);
        failures.push_back(text);
        std::fprintf(stderr, "[shots] %s\n", text);
    }
    open_ = false;
    most_ = 0.0f;
}

void EmptySkyWatch::Frame(int location, unsigned frame)
{
    const CCamera& c = g_World.cameras[1];
    // Under a closed fade, inside the station or after the intro nothing of the sky is seen.
    if (location != LOCATION_SPACE_INTRO_2 || g_WorldIndex != 1 || g_StationMenuActive || c.FadeAlpha(timeGetTime()) > 200) {
        Close();
        return;
    }
    if (frame % 5) return;
    const float share = HeldBlockShare(c);
    if (share >= kMostlyEmpty || ShotUnitRows(c) >= kReadsRows) {
        Close();
        return;
    }
    if (!open_) first_ = frame, open_ = true, step_ = g_PlayerObject ? g_PlayerObject->scriptStep : -1;
    last_ = frame;
    most_ = std::max(most_, share);
}

class ShotCheck {
public:
    void Frame(int location, unsigned frame);
    std::vector<std::string> failures;
    int shots = 0;

private:
    void Begin(int location, unsigned frame, std::string what, std::vector<Subject> subjects, Hold hold, bool space,
               float wide = kThingWide, bool clear = false);
    void End();
    void Sample(unsigned frame);

    int location_ = -2;
    std::map<std::pair<int, int>, int> steps_;  // (world, unit id) -> step
    std::set<const ShotRow*> fired_;            // each row's shot once a visit
    Shot shot_;
    bool open_ = false;
    int talk_ = 0;
    const CUnit* shotUnit_ = nullptr;
};

void ShotCheck::Begin(int location, unsigned frame, std::string what, std::vector<Subject> subjects, Hold hold,
                      bool space, float wide, bool clear)
{
    End();
    const std::size_t n = subjects.size();
    shot_ = Shot{location, std::move(what), frame, std::move(subjects), hold, wide, clear, std::vector<bool>(n), "", space};
    open_ = true;
    ++shots;
}

void ShotCheck::End()
{
    if (!open_) return;
    open_ = false;
    std::string f = shot_.failure;
    if (f.empty() && shot_.hold != All && shot_.hold != AllMoving)
        for (std::size_t i = 0; i < shot_.subjects.size(); ++i)
            if (!shot_.seen[i]) f += std::string(f.empty() ? "" : "; ") + shot_.subjects[i].name + " never framed";
    if (f.empty()) return;
    char head[96];
    std::snprintf(head, sizeof head, "location %d, %s, frame %u: ", shot_.location, shot_.what.c_str(), shot_.begin);
    failures.push_back(head + f);
    std::fprintf(stderr, "[shots] %s%s\n", head, f.c_str());
}

void ShotCheck::Sample(unsigned frame)
{
    CCamera& c = g_World.Camera();
    // Nothing to see under a closed fade. A timed move or a blend is seen as it runs, from
    // its middle on: its first half still turns away from the shot before.
    const uint32_t now = timeGetTime();
    if (c.FadeAlpha(now) > 200 || g_StationMenuActive) return;
    const float moveTime = c.shotUnit ? c.shotMoveTime : c.moveDuration;
    const bool whole = shot_.hold == AllMoving;
    if (!whole && c.moveActive && (float)(uint32_t)(now - c.moveStart) * 0.001f < moveTime / 2.0f) return;
    const bool moving = c.moveActive && moveTime > 0.0f && !whole;
    if ((frame - shot_.begin) % kSampleEvery != kSampleEvery / 2) return;
    const Matrix view = MatrixLookAtLH(c.eye, c.lookAt, c.up);
    std::string wrong;
    bool any = false;
    std::vector<const CUnit*> present;
    for (std::size_t i = 0; i < shot_.subjects.size(); ++i) {
        if (const CUnit* u = Find(shot_.subjects[i])) present.push_back(u);
        const std::string m = Measure(c, view, shot_.subjects[i], moving, shot_.wide, shot_.clear);
        if (m.empty()) shot_.seen[i] = any = true;
        else wrong += (wrong.empty() ? "" : "; ") + m;
    }
    // A whole thing is asked for only until a fade begins: the fade ends the shot.
    if (shot_.clear && c.FadeAlpha(now) > 0) return;
    const std::string eye = EyeInside(c, present);
    if (!eye.empty()) wrong = eye + (wrong.empty() ? "" : "; " + wrong);
    const bool fails = shot_.hold == All || whole ? !wrong.empty() : shot_.hold == Any && !any;
    if (shot_.failure.empty() && (fails || !eye.empty())) {
        char at[48];
        std::snprintf(at, sizeof at, "(at frame %u) ", frame);
        shot_.failure = at + wrong;
    }
}

void ShotCheck::Frame(int location, unsigned frame)
{
    if (location != location_) {
        End();
        location_ = location;
        steps_.clear();
        fired_.clear();
        talk_ = 0;
        shotUnit_ = nullptr;
    }
    if (location < 0 || location == LOCATION_GAME_MENU || g_GameMenuActive) return;
    // Steps that ran since the last frame: a shot of the table begins.
    const int w = g_WorldIndex;
    for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i) {
        const CUnit* u = CObjectList::units[w][i];
        if (!u) continue;
        const bool player = u == g_PlayerObject;
        auto key = std::make_pair(w, player ? -1 : u->pilot.objectId);
        auto was = steps_.find(key);
        const int before = was == steps_.end() ? 0 : was->second;
        steps_[key] = u->scriptStep;
        if (was != steps_.end() && before == u->scriptStep) continue;
        for (const ShotRow& r : Table()) {
            const bool issuer = r.kind == -1 ? player && w == 1 : u->kind == r.kind;
            // Steps run forward; a step that ends the script, or goes back, ran alone.
            const int now = u->scriptStep;
            const bool ran = before >= 0 && (now > before ? r.step >= before && r.step < now : r.step == before);
            if ((r.location == location || r.location == kAnyLocation) && issuer && ran && fired_.insert(&r).second) {
                char what[64];
                if (r.kind < 0) std::snprintf(what, sizeof what, "player's ship step %d", r.step);
                else std::snprintf(what, sizeof what, "unit kind %d step %d", r.kind, r.step);
                Begin(location, frame, what, r.subjects, r.hold, w == 1, r.wide, r.clear);
            }
        }
    }
    // A talk in the planet world frames both speakers; a space shot its unit.
    const int talk = w == 0 && g_CommMode && g_DialogBox.speaker ? 1 : 0;
    if (talk && !talk_) Begin(location, frame, "talk", {kHero, {By::Speaker, 0, "speaker"}}, All, false);
    else if (!talk && talk_ && open_ && shot_.what == "talk") End();
    talk_ = talk;
    const CUnit* su = w == 1 ? g_World.Camera().shotUnit : nullptr;
    // A space shot of the table names its own subjects; a shot that ends takes its unit away.
    if (!su && open_ && shot_.subjects.size() == 1 && shot_.subjects[0].by == By::ShotUnit) End();
    if (su && su != shotUnit_ && !(open_ && shot_.space && frame - shot_.begin < kFrames1s)) {
        char what[64];
        std::snprintf(what, sizeof what, "space shot of unit %d (kind %d)", su->pilot.objectId, su->kind);
        Begin(location, frame, what, {kShotUnit}, All, true);
    }
    shotUnit_ = su;
    if (!open_) return;
    // A space shot ends with the outside view: the cockpit is the player's own.
    const bool cockpit = w == 1 && !g_World.Camera().cinematicView && frame - shot_.begin > kFrames1s;
    if (frame - shot_.begin > kShotLongest || (shot_.space != (w == 1)) || (shot_.space && cockpit)) {
        End();
        return;
    }
    // A talk is measured once its box has settled.
    if (shot_.what == "talk" && g_DialogBox.pending > 0) return;
    Sample(frame);
}

ShotCheck g_check;
EmptySkyWatch g_sky;

}  // namespace

bool ShotCheckEyeInside(CUnit& unit, const Vec3& eye)
{
    if (unit.meshCount <= 0 || !unit.meshes[0] || !InBox(unit, eye)) return false;
    // In space the box of a station reaches round its ring and before its gate: there the
    // eye counts as inside only when the hull closes it in, as the flight guard's test has it.
    return g_WorldIndex != 1 || HullEncloses(unit, eye);
}

void ShotCheckFrame(int location, unsigned frame)
{
    g_check.Frame(location, frame);
    g_sky.Frame(location, frame);
}

std::vector<std::string> ShotCheckTakeFailures()
{
    std::vector<std::string> f = std::exchange(g_check.failures, {});
    for (std::string& s : std::exchange(g_sky.failures, {})) f.push_back(std::move(s));
    return f;
}

int ShotCheckShotCount() { return g_check.shots; }
