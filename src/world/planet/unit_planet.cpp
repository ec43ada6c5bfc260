// The planet world's step of a unit: people walk grid routes, idle, guard, work, fall
// and follow others to talk; vehicles drive; scenery sways and animates; explosions
// grow and fade. Animation is frame-based over the first mesh's sub-meshes.
#include <cmath>

#include "app/settings.h"
#include "audio/sound.h"
#include "flight_ui/game_interface.h"
#include "locations/location_director.h"
#include "platform/crt/rand.h"
#include "render/camera.h"
#include "render/mesh.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/attached_effect.h"
#include "world/objects/effect_object.h"
#include "world/objects/item.h"
#include "world/objects/unit.h"
#include "world/planet/nav_grid.h"
#include "world/world.h"

namespace {

// A full turn; std::remainder with it keeps rotation.y and turn differences between minus pi and
// pi, so a unit always turns the short way round.
constexpr float kTwoPi = 6.28318530718f;
// How fast a person turns towards where it goes (radians a second).
constexpr float kTurnRate = 6.0f;

// Row r of the matrix as a vector: below, row 0 of a world matrix is taken as the unit's right
// axis and row 2 as its forward axis.
Vec3 Row(const Matrix& m, int r) { return Vec3(m.m[r][0], m.m[r][1], m.m[r][2]); }

float Now() { return float(g_GameClock.gameTime); }

// Stamps come from NowMs and game time is counted in milliseconds, so the difference is scaled to
// seconds: a stamp of 1000 at game time 3500 gives 2.5. A stamp newer than the clock gives a
// negative result.
float SecondsSince(uint32_t stamp) { return float((g_GameClock.gameTime - double(stamp)) * 0.001); }

// Gives 0 .. n-1, and 0 for a non-positive n so there is never a modulo by zero; Rand(101) == 100
// therefore happens about once in 101 calls.
int Rand(int n) { return n > 0 ? GameLocalRand() % n : 0; }

// Ignores height, so units on slopes or at different heights still count as arrived.
float HorizontalDistance(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Every animation frame is one sub-mesh of the first mesh; 0 when there is no mesh, which makes
// ActionRange return the range 0 .. 0.
int SubMeshCount(const CUnit& u)
{
    return u.meshCount > 0 && u.meshes[0] ? int(u.meshes[0]->m_SubMeshCount) : 0;
}

// An action's frame range of the first mesh, kept inside the frames the mesh has.
void ActionRange(const CUnit& u, int action, int* first, int* last)
{
    *first = *last = 0;
    const int n = SubMeshCount(u);
    if (n <= 0 || action < 0 || action >= MESH_ACTION_COUNT) return;
    int f = u.meshes[0]->m_ActionFrames[action][0];
    int l = u.meshes[0]->m_ActionFrames[action][1];
    // Clamps the table's range into 0 .. n-1 and never lets last fall below first: with 10 frames,
    // a range of 3 .. 15 becomes 3 .. 9, and 7 .. 2 becomes 7 .. 7.
    f = f < 0 ? 0 : (f >= n ? n - 1 : f);
    l = l < f ? f : (l >= n ? n - 1 : l);
    *first = f, *last = l;
}

// Keeps the fractional counter so playback speed does not depend on frame rate, and shows the
// nearest whole frame clamped to the frames the mesh has.
void ShowFrame(CUnit& u, float counter)
{
    u.frameCounter = counter;
    int frame = int(std::lround(counter));
    const int n = SubMeshCount(u);
    if (frame >= n) frame = n - 1;
    u.currentFrame = unsigned(frame < 0 ? 0 : frame);
}

// A pending wait (seconds in the order vector's second component) holds an animation
// until it has run out since the second timer; true while it holds.
bool WaitHolds(CUnit& u)
{
    // orderVector.y is the pending wait in seconds; zero or less means none, so the caller
    // animates.
    if (u.orderVector.y <= 0.0f) return false;
    if (SecondsSince(u.timers[1]) < u.orderVector.y) return true;
    // Clearing the wait once it has run out lets the next call animate, and lets PlanetActAttack's
    // own orderVector.y test see that no wait is pending.
    u.orderVector.y = 0.0f;
    return false;
}

void StartWait(CUnit& u, float seconds)
{
    // Shares orderVector.y with WaitHolds; timers[1] marks when the wait began.
    u.orderVector.y = seconds;
    u.timers[1] = g_GameClock.NowMs();
}

// Plays the action's frames back and forth; at either end the direction turns and the
// end callback may start a wait. Returns +1 at the last frame going forward, -1 at the
// first going backward, 0 otherwise.
int PingPong(CUnit& u, int action, float step)
{
    int first, last;
    ActionRange(u, action, &first, &last);
    // Pulling the counter into the range first lets a unit that switches actions start at the new
    // action's first frame.
    float c = u.frameCounter;
    if (c < float(first)) c = float(first);
    if (c > float(last) + 0.5f) c = float(last) + 0.5f;
    c += step * float(u.animDirection >= 0 ? 1 : -1);
    int turned = 0;
    // Example with frames 2 .. 5 going forward: counter 5.3 plus a step of 0.4 gives 5.7, which is
    // clamped to 5.5; the direction becomes -1 and the call returns +1.
    if (u.animDirection >= 0 && c >= float(last) + 0.5f) {
        c = float(last) + 0.5f;
        u.animDirection = -1;
        turned = 1;
    } else if (u.animDirection < 0 && c <= float(first)) {
        c = float(first);
        u.animDirection = 1;
        turned = -1;
    }
    ShowFrame(u, c);
    return turned;
}

// Loops the action's frames forward from first to last.
void LoopFrames(CUnit& u, int action, float step)
{
    int first, last;
    ActionRange(u, action, &first, &last);
    // Example with frames 2 .. 5 (span 4): counter 5.8 plus a step of 0.5 gives 6.3, which is at
    // least 6 and wraps to 2.3.
    float c = u.frameCounter;
    if (c < float(first)) c = float(first);
    c += step;
    const float span = float(last - first + 1);
    while (c >= float(last) + 1.0f && span > 0.0f) c -= span;
    // A counter between last and last + 1 is held at last so the rounded frame stays inside the
    // action.
    if (c > float(last)) c = float(last);
    ShowFrame(u, c);
}

// Idle sway of trees and grass while their order is 0.
void IdleSway(CUnit& u, float dt, bool grass)
{
    if (WaitHolds(u)) return;
    int first, last;
    ActionRange(u, ACTION_STAY, &first, &last);
    float c = u.frameCounter;
    if (c < float(first)) c = float(first);
    // Each frame the step is scaled by a random 0 .. 1 factor, so the sway speed jitters rather
    // than ticking evenly.
    c += u.speed * dt * float(Rand(101)) * 0.01f * float(u.animDirection >= 0 ? 1 : -1);
    if (u.animDirection >= 0 && c >= float(last) + 0.5f) {
        c = float(last) + 0.5f;
        u.animDirection = -1;
        // Trees pause 0 .. 0.9 seconds at each end of the sway.
        if (!grass) StartWait(u, float(Rand(10)) * 0.1f);
    } else if (u.animDirection < 0 && c <= float(first)) {
        c = float(first);
        u.animDirection = 1;
        if (!grass) StartWait(u, float(Rand(10)) * 0.1f);
    }
    // Grass never waits, but about once in 101 frames it flips direction each way, so neighbouring
    // tufts drift out of step.
    if (grass) {
        if (Rand(101) == 100) u.animDirection = -1;
        if (Rand(101) == 100) u.animDirection = 1;
    }
    ShowFrame(u, c);
}

void AnimateStatic(CUnit& u, float dt)
{
    const int n = SubMeshCount(u);
    // Loops through every sub-mesh only when there are at least two, restarting at 0 once the
    // counter passes the last one.
    if (n >= 2) {
        float c = u.frameCounter + u.speed * dt;
        if (c >= float(n)) c = 0.0f;
        ShowFrame(u, c);
    }
    if (u.textureCount > 1.0f) {
        u.currentTexture += u.speed * dt;
        // The texture counter wraps to 0 before it reaches textureCount - 1.
        if (u.currentTexture >= u.textureCount - 1.0f) u.currentTexture = 0.0f;
    }
    CSound* s = u.actionSounds[ACTION_STAY];
    // Restarts the stay sound whenever it has stopped, so it plays as a loop.
    if (s && !s->IsPlaying()) u.PlaySoundSlot(ACTION_STAY, 1);
}


// A planet explosion grows, fades and waits for its sound, then is removed.
void UpdatePlanetExplosion(CUnit& u, float dt)
{
    CCamera& cam = g_World.Camera();
    UnitBaseValue& life = u.baseValues[UNIT_BASE_SHOT];
    // Sub-state 0: grow and fade while life.bonus counts down from life.value. Sub-state 1: wait
    // for the sound to end. Sub-state 2: hull 0.
    if (u.orderSubState == 0) {
        if (CSound* s = u.actionSounds[ACTION_DEAD]) {
            s->SetPosition(u.position);
            s->SetVolume(100.0f);
            if (!s->IsPlaying()) s->Play(0);
        }
        u.SetLookAt(u.position, cam.eye, Vec3(0.0f, 1.0f, 0.0f));
        const float grow = u.speed * dt;
        u.scale = u.scale + Vec3(grow, grow, grow);
        // Growth slows each frame: at dt 0.1 the speed is divided by 1.5.
        u.speed = u.speed / (dt * 5.0f + 1.0f);
        u.angularStep = u.spinRates * dt;
        life.bonus -= dt;
        if (life.bonus <= 0.0f) {
            u.scale = Vec3();
            u.orderSubState = 1;
        }
        const float total = life.value;
        const float remaining = life.bonus > 0.0f ? life.bonus : 0.0f;
        if (u.textureCount > 1.0f) {
            // The texture frame follows elapsed life: 8 textures, total 2 and remaining 1 give
            // frame 4.
            float f = total > 0.0f ? u.textureCount * (total - remaining) / total : 0.0f;
            if (f > u.textureCount - 1.0f) f = u.textureCount - 1.0f;
            u.currentTexture = f;
        } else if (total > 0.0f && remaining < total * 0.5f) {
            // In the second half of its life the colour fades from white to black: total 2 and
            // remaining 0.5 give lround(127.5) = 128 grey, and remaining 0 gives black.
            const long level = std::lround(remaining * 510.0f / total);
            const unsigned g = unsigned(level < 0 ? 0 : (level > 255 ? 255 : level));
            u.vertexColour = 0xFF000000u | (g << 16) | (g << 8) | g;
            u.colourChanged = 1;
        } else if (u.textureCount < 2.0f) {
            // Reached only in the first half of life of a one-texture explosion, which stays
            // white.
            u.vertexColour = 0xFFFFFFFFu;
        }
        // Drifts along spinState at engineMax units a second.
        if (Vec3LengthSq(u.spinState) > 0.0f) u.position += Vec3Normalize(u.spinState) * u.engineMax * dt;
    } else if (u.orderSubState == 1) {
        CSound* s = u.actionSounds[ACTION_DEAD];
        if (!s || !s->IsPlaying()) {
            u.orderSubState = 2;
            u.hull = 0.0f;
        }
    }
    const Vec3 toEye = cam.eye - u.position;
    const float len = Vec3Length(toEye);
    // Draws the explosion 0.2 units towards the eye, while its world matrix keeps the true
    // position.
    u.drawPosition = len > 0.0f ? u.position + toEye * (0.2f / len) : u.position;
    u.worldMatrix.m[3][0] = u.position.x, u.worldMatrix.m[3][1] = u.position.y, u.worldMatrix.m[3][2] = u.position.z;
    u.drawMatrix = u.worldMatrix;
    u.drawMatrix.m[3][0] = u.drawPosition.x, u.drawMatrix.m[3][1] = u.drawPosition.y, u.drawMatrix.m[3][2] = u.drawPosition.z;
}

}  // namespace

void CUnit::DirectionToAimPoint(float dt)
{
    const float dx = destination.x - position.x, dz = destination.z - position.z;
    // At the destination the heading from atan2 would be arbitrary, so the unit keeps its
    // rotation.
    if (dx * dx + dz * dz < 1e-8f) return;
    // atan2(dx, dz) means yaw 0 faces +z.
    const float want = std::atan2(dx, dz);
    float diff = want - rotation.y;
    diff = std::remainder(diff, kTwoPi);
    const float step = kTurnRate * dt;
    // The turn is clamped to kTurnRate * dt: at dt 0.1 at most 0.6 radians, so a 2-radian
    // difference takes four frames.
    rotation.y += diff > step ? step : (diff < -step ? -step : diff);
    rotation.y = std::remainder(rotation.y, kTwoPi);
}

CUnit* CUnit::ComputeViewBounds()
{
    // Returns the first unit a probe meets (the sky is skipped), or nullptr when collisions are
    // off, there is no mesh, or nothing is met.
    if (!collisionFlag || meshCount <= 0 || !meshes[0]) return nullptr;
    const CMesh* mesh = meshes[0];
    const float halfHeight = (mesh->m_BoundMax.y - mesh->m_BoundMin.y) * 0.5f;
    const Vec3 forward = Row(worldMatrix, 2);
    // The probes reach past each box point by the length of spinState; PlanetActMove sets
    // spinState to the forward row just before calling.
    const float reach = Vec3Length(spinState);
    CUnit* met = nullptr;
    Vec3 metAt;
    // Nine probes: from the body's middle at each box point's height, out past the box
    // point by this frame's move.
    for (int i = 0; i < kBoxPointCount; ++i) {
        Vec3 p = boxPoints[i];
        p.y -= halfHeight;
        const Vec3 end = Vec3TransformCoord(p, worldMatrix) + forward * reach;
        Vec3 start = position;
        start.y = end.y;
        Vec3 hit;
        CUnit* u = g_World.SegmentHitTest(start, end, 0, &hit, nullptr, this, nullptr);
        if (u && u->objectClass != GCLASS_SPACE_SKY) {
            met = u;
            metAt = u->position;
            break;
        }
    }
    if (!met) return nullptr;
    const Vec3 local = WorldToLocal(metAt);
    // An obstacle behind the unit (local z of 0 or less) is still returned, but it does not steer
    // the unit.
    if (local.z <= 0.0f) return met;  // behind: nothing to step round
    // Look at the destination, then step to the side away from the obstacle.
    SetLookAt(position, Vec3(destination.x, position.y, destination.z), Vec3(0.0f, 1.0f, 0.0f));
    const Vec3 right = Row(worldMatrix, 0);
    // Steps to the side away from the obstacle, keeping the same speed as spinState.
    const float side = local.x >= 0.0f ? -1.0f : 1.0f;
    spinState = right * (side * Vec3Length(spinState));
    // Obstacles at least 0.25 off centre also turn the unit, more when they are farther ahead: a
    // local z of 5 gives 0.1 radians.
    if (std::fabs(local.x) >= 0.25f) rotation.y += side * local.z / 5.0f * 0.1f;
    return met;
}

void CUnit::PlanetActStay(float dt)
{
    // A destination more than 0.25 away means the unit was asked to face it. Once it lies ahead
    // within a narrow cone (|x| below a fifth of the distance, e.g. 0.2 at 1 unit), the turn is
    // done.
    if (HorizontalDistance(destination, position) > 0.25f) {
        const Vec3 l = WorldToLocal(destination);
        const float d = HorizontalDistance(destination, position);
        if (l.z > 0.0f && d / 5.0f > std::fabs(l.x)) {
            destination = position;  // already facing it
        } else {
            DirectionToAimPoint(dt);
            // Plays the move frames on the spot while turning.
            LoopFrames(*this, ACTION_MOVE, dt * 4.0f * engineMax);
        }
        return;
    }
    if (WaitHolds(*this)) return;
    // Idles back and forth, pausing 0.1 .. 2.0 seconds at each end.
    if (PingPong(*this, ACTION_STAY, dt * 4.0f * engineMax) != 0) StartWait(*this, float(Rand(20)) * 0.1f + 0.1f);
}

void CUnit::PlanetActMove(float dt)
{
    const bool rider = objectClass == GCLASS_OBJECT_FLY || objectClass == GCLASS_SPACE_SHIP;
    if (HorizontalDistance(destination, position) < 0.25f) {
        // Removes the head waypoint only when it is the destination just reached.
        if (waypoints && waypoints->x == destination.x && waypoints->z == destination.z) {
            CWaypoint* head = waypoints;
            waypoints = head->next;
            delete head;
        }
        if (!waypoints) {
            // A follower at the end of its path shows frame 0 and leaves the next step to
            // PlanetActFollow.
            if (orderType == ACTION_FOLLOW) {
                ShowFrame(*this, 0.0f);
                return;
            }
            // Vehicles are set to stay; other units return to the order under this one.
            if (objectClass == GCLASS_SPACE_SHIP)
                SetOrder(ACTION_STAY, nullptr, nullptr, 0);
            else
                PopOrder();
            return;
        }
        destination = Vec3(waypoints->x, waypoints->y, waypoints->z);
    }

    DirectionToAimPoint(dt);
    int first, last;
    ActionRange(*this, ACTION_MOVE, &first, &last);
    LoopFrames(*this, ACTION_MOVE, dt * 8.0f * engineMax);

    if (rider) {
        const Vec3 toDest = destination - position;
        const float dist = Vec3Length(toDest);
        const Vec3 n = dist > 0.0f ? Vec3Normalize(WorldToLocal(destination)) : Vec3();
        // A vehicle may go up to 10 units a second straight ahead, down to 0 fully sideways or
        // behind, and proportionally less within 10 units of its destination. For example, n.x 0.3
        // and a distance of 5 give 7 * 0.5 = 3.5.
        float allowed = n.z > 0.0f ? 10.0f - std::fabs(n.x) * 10.0f : 0.0f;
        if (dist < 10.0f) allowed *= dist / 10.0f;
        // Speeds up by 2 units a second, then is clamped to engineMax and to the allowed speed, in
        // that order.
        if (speed < allowed) speed += dt * 2.0f;
        if (speed > engineMax) speed = engineMax;
        if (speed < 0.0f) speed = 0.0f;
        if (speed > allowed) speed = allowed;
        if (dist > 0.0f) position += toDest * (1.0f / dist) * dt * speed;
        return;
    }

    // Footsteps on two frames of the stride.
    const int step1 = int(std::lround(float(first) + float(last - first) * 0.25f));
    // Footsteps fall a quarter of the way through the stride and at 1/1.3 of it: frames 0 .. 20
    // give frames 5 and 15.
    const int step2 = int(std::lround(float(first) + float(last - first) / 1.3f));
    if (int(currentFrame) == step1 || int(currentFrame) == step2) PlaySoundSlot(ACTION_MOVE, 0);

    // Replans every half second towards targetPoint. Setting destination to position makes the
    // next call take the new path's first waypoint.
    if (SecondsSince(timers[3]) >= 0.5f) {
        timers[3] = g_GameClock.NowMs();
        ClearWaypoints();
        waypoints = g_World.navGrid.FindPath(this, targetPoint);
        destination = position;
    }

    const Vec3 forward = Row(worldMatrix, 2);
    spinState = forward;
    if (CUnit* met = ComputeViewBounds()) {
        // If the obstacle is standing still within 1 unit of the destination, the walk is given up
        // on the spot.
        if (HorizontalDistance(met->position, destination) < 1.0f && met->orderType == ACTION_STAY) {
            destination = targetPoint = position;
            ClearWaypoints();
        }
    }

    float v = engineMax;
    // Near the destination the walker slows instead of circling it: stopped if the destination is
    // behind, and scaled by z / |x| when it is more to the side than ahead (l.z 0.3, l.x 0.6 gives
    // half speed).
    if (HorizontalDistance(destination, position) < 1.0f) {
        const Vec3 l = WorldToLocal(destination);
        if (l.z < 0.0f)
            v = 0.0f;
        else if (l.z < std::fabs(l.x))
            v = engineMax * l.z / std::fabs(l.x);
    }
    // Moves along the current forward axis by v * dt, and leaves that move in spinState for the
    // next probe and for the explosion drift.
    spinState = Row(worldMatrix, 2) * (dt * v);
    position += spinState;
}

void CUnit::PlanetActGuard(float dt)
{
    if (WaitHolds(*this)) return;
    const int turned = PingPong(*this, ACTION_GUARD, dt * 4.0f * engineMax);
    if (turned > 0) {
        // At the last frame it waits 1 second, or 5 .. 20 seconds for kind 2100; back at the first
        // frame it goes to stay.
        StartWait(*this, kind == 2100 ? float(Rand(16) + 5) : 1.0f);
    } else if (turned < 0) {
        SetOrder(ACTION_STAY, nullptr, nullptr, 0);
    }
}

void CUnit::PlanetActAttack(float dt)
{
    if (kind == 2100) {
        // Kind 2100 sets one wait of 0.5 .. 3.4 seconds, loops the attack frames while it holds,
        // then goes to stay.
        if (orderVector.y <= 0.0f) StartWait(*this, float(Rand(30)) * 0.1f + 0.5f);
        if (!WaitHolds(*this)) {
            SetOrder(ACTION_STAY, nullptr, nullptr, 0);
            return;
        }
        LoopFrames(*this, ACTION_ATTACK, dt * 5.0f * engineMax);
        return;
    }
    // Other kinds act only while the location id is 110.
    if (g_LocationDirector.locationId != 110) return;
    if (orderVector.y > 0.0f) {
        // During a wait after the backward turn, sparks come from the first cockpit point at
        // random 0.1 .. 0.79 second intervals, as long as fewer than 512 effects exist.
        if (animDirection == -1 && derivedPaths[DERIVED_SPARK_1][0] && meshCount > 0 && meshes[0] &&
            meshes[0]->m_PointCount[MESH_POINTS_COCKPIT] > 0 && SecondsSince(timers[4]) >= smokeInterval) {
            timers[4] = g_GameClock.NowMs();
            smokeInterval = float(Rand(70)) * 0.01f + 0.1f;
            if (CObjectList::effectCount[0] < 512) {
                CEffectObject* e = new CEffectObject();
                if (e->Load(derivedPaths[DERIVED_SPARK_1])) {
                    e->ResetTimers();
                    e->position = e->drawPosition = Vec3TransformCoord(meshes[0]->m_Points[MESH_POINTS_COCKPIT][0], worldMatrix);
                    CObjectList::AddEffect(e);
                } else {
                    // An effect that fails to load is released and deleted here, because it was
                    // never handed to the object list.
                    e->Release();
                    delete e;
                }
            }
        }
        if (WaitHolds(*this)) return;
        // After the wait the loop sound stops and the wait is cleared before the animation
        // resumes.
        StopLoopSound();
        orderVector.y = 0.0f;
    }
    const int turned = PingPong(*this, ACTION_ATTACK, dt * 4.0f * engineMax);
    if (turned > 0) {
        // Plays the attack sound at the last frame and waits 0.1 .. 2.0 seconds; back at the first
        // frame it waits 0.1 .. 1.0 seconds.
        PlaySoundSlot(ACTION_ATTACK, 1);
        StartWait(*this, float(Rand(20)) * 0.1f + 0.1f);
    } else if (turned < 0) {
        StartWait(*this, float(Rand(10)) * 0.1f + 0.1f);
    }
}

void CUnit::PlanetActDead(float dt)
{
    // animDirection -1 marks the death animation as finished, so later calls leave the last frame
    // showing.
    if (animDirection == -1) return;
    int first, last;
    ActionRange(*this, ACTION_DEAD, &first, &last);
    float c = frameCounter < float(first) ? float(first) : frameCounter;
    c += dt * 10.0f;
    if (c >= float(last)) {
        c = float(last);
        animDirection = -1;
    }
    ShowFrame(*this, c);
}

void CUnit::PlanetActGetDamage(float dt)
{
    // Plays the hit animation out and back at 10 frames a second, then returns to the previous
    // order.
    if (PingPong(*this, ACTION_GET_DAMAGE, dt * 10.0f) < 0) PopOrder();
}

void CUnit::PlanetActFollow(float dt)
{
    if (!target) {
        SetOrder(ACTION_STAY, nullptr, nullptr, 0);
        return;
    }
    // Sub-state 0 plans a first path and drops any stacked orders, sub-state 1 walks after the
    // target, and sub-state 2 talks.
    if (orderSubState == 0) {
        ClearWaypoints();
        ClearOrderStack();
        waypoints = g_World.navGrid.FindPath(this, target->position);
        if (!waypoints) {
            SetOrder(ACTION_STAY, nullptr, nullptr, 0);
            return;
        }
        destination = position;
        targetPoint = target->position;
        timers[3] = g_GameClock.NowMs();
        orderSubState = 1;
        return;
    }
    if (orderSubState == 2) {
        // While talking, the unit only turns (through PlanetActStay) as long as the talk lasts.
        if (inRadioTalk) PlanetActStay(dt);
        return;
    }

    const float d = HorizontalDistance(target->position, position);
    // Replans towards the target's current position every half second, as PlanetActMove does for
    // targetPoint.
    if (SecondsSince(timers[3]) >= 0.5f) {
        timers[3] = g_GameClock.NowMs();
        ClearWaypoints();
        waypoints = g_World.navGrid.FindPath(this, target->position);
        targetPoint = target->position;
        destination = position;
    }
    CUnit* const player = g_PlayerObject;
    if (d < 5.0f && !target->inRadioTalk) {
        const Vec3 l = target->WorldToLocal(position);
        // The target must face the follower within a cone that widens with distance: d 4 and
        // boundsRadius 0.5 give an allowed |x| of 1.6.
        const float off = target->boundsRadius > 0.0f ? d / target->boundsRadius / 5.0f : 0.0f;
        if (l.z < 0.0f || std::fabs(l.x) > off) {
            // A target other than the player that has no dialogue lines makes the follower give
            // up; otherwise the target stops, facing the follower.
            if (target != player && target->radioDialog.lineCount == 0) {
                target = nullptr;
                SetOrder(ACTION_STAY, nullptr, nullptr, 0);
                return;
            }
            if (target == player) g_PlanetClicksEnabled = 0;
            target->SetOrder(ACTION_STAY, &position, nullptr, 0);
        }
    }
    if (d < 2.0f) {
        if (target->inRadioTalk) {
            ShowFrame(*this, 0.0f);
            return;
        }
        ClearWaypoints();
        destination = position;
        // When following the player, the follower's own dialogue is used; otherwise the target's
        // is.
        CUnit* speaker = target == player ? this : target;
        if (speaker->radioDialog.lineCount == 0) {
            target = nullptr;
            SetOrder(ACTION_STAY, nullptr, nullptr, 0);
            return;
        }
        target->SetOrder(ACTION_STAY, &position, nullptr, 0);
        CCamera& cam = g_World.Camera();
        const Vec3 mid = (position + target->position) * 0.5f;
        // Frames the camera on the midpoint between the two speakers.
        cam.FrameTalk(mid, 0.1f);
        if (target == player) g_PlanetClicksEnabled = 1;
        g_DialogBox.StartTalk(speaker, 0);
        orderSubState = 2;
        return;
    }
    PlanetActMove(dt);
}

void CUnit::UpdatePlanet()
{
    float dt = SecondsSince(timers[0]);
    // A negative or NaN dt becomes 0, so no unit steps backwards.
    if (!(dt > 0.0f)) dt = 0.0f;  // a stamp from a reset clock
    timers[0] = g_GameClock.NowMs();
    const bool cutScenes = g_Settings.cutScenes != 0;

    // Dispatches the current order; only heroes and NPCs use the whole table.
    auto orderTable = [&] {
        switch (orderType) {
        case ACTION_STAY: PlanetActStay(dt); break;
        case ACTION_MOVE: PlanetActMove(dt); break;
        case ACTION_GUARD: PlanetActGuard(dt); break;
        case ACTION_ATTACK: PlanetActAttack(dt); break;
        case ACTION_DEAD: PlanetActDead(dt); break;
        case ACTION_GET_DAMAGE: PlanetActGetDamage(dt); break;
        case ACTION_FOLLOW: PlanetActFollow(dt); break;
        default: break;
        }
    };

    switch (objectClass) {
    case GCLASS_TREE:
        if (orderType == ACTION_STAY) IdleSway(*this, dt, false);
        break;
    case GCLASS_OBJECT_FLY:
        if (orderType == ACTION_MOVE) PlanetActMove(dt);
        break;
    case GCLASS_OBJECT_WALK:
        break;
    case GCLASS_CHARACTER_HERO:
        // With cut scenes on, heroes run script 32 and the listed NPC kinds run the script of
        // their own kind, before their orders act.
        if (cutScenes) RunPlanetScript(32, dt);
        orderTable();
        break;
    case GCLASS_CHARACTER_NPC:
        switch (kind) {
        case 1001: case 1002: case 1800: case 1801: case 1802: case 1900:
        case 2000: case 2100: case 2200: case 2201: case 2300:
            if (cutScenes) RunPlanetScript(kind, dt);
            break;
        default: break;
        }
        orderTable();
        break;
    case GCLASS_ITEM:
    case GCLASS_STATIC:
        if (kind == 1) AnimateStatic(*this, dt);
        else if (kind == 50000 && orderType == ACTION_STAY) IdleSway(*this, dt, true);
        else if (kind == 50001 && manoeuvring != 0.0f) rotation.y += dt / manoeuvring;
        break;
    case GCLASS_EFFECT:
        if (kind == GEFFECT_EXPLODE) UpdatePlanetExplosion(*this, dt);
        return;  // effects place themselves
    case GCLASS_SPACE_SKY:
        scale = Vec3(100.0f, 100.0f, 100.0f);
        // The sky is scaled by 100 and kept centred on the camera, so the camera never reaches its
        // edge.
        position = g_World.Camera().eye;
        break;
    case GCLASS_SPACE_SHIP:
        if (kind == 10100) {
            PlanetActStay(dt);
            speedPercent = 0.0f;
        } else if (kind >= 10101 && kind <= 10103 && cutScenes) {
            RunPlanetScript(kind, dt);
        }
        break;
    default:
        break;
    }

    drawPosition = position;
    UpdateTransform();
    // The bob is added to the translations after UpdateTransform, so it never builds up in
    // position.
    if (objectClass == GCLASS_SPACE_SHIP && manoeuvring != 0.0f) {
        // A vehicle on the ground bobs on its springs, less the faster it goes.
        const float t = Now();
        const Matrix r = MatrixRotationYawPitchRoll(0.0f, t * heading.y / manoeuvring / 300.0f,
                                                    t * heading.z / manoeuvring / 300.0f);
        // calm is 1 at rest and 0 at engineMax: at half speed the 0.25-unit bob shrinks to 0.125.
        const float calm = engineMax != 0.0f ? 1.0f - speed / engineMax : 1.0f;
        const Vec3 bob = Vec3TransformNormal(Vec3(0.0f, 0.25f, 0.0f), r) * calm;
        for (Matrix* m : {&worldMatrix, &drawMatrix}) {
            m->m[3][0] += bob.x, m->m[3][1] += bob.y, m->m[3][2] += bob.z;
        }
    }
    // The counts are bounded by the array sizes, so the loops never read past the arrays.
    for (int i = 0; i < effectCount && i < kMaxUnitEffects; ++i)
        if (effects[i]) effects[i]->Update();
    for (int i = 0; i < itemCount && i < kMaxUnitItems; ++i)
        if (items[i]) items[i]->Update();
}

