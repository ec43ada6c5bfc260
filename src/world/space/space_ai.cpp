// The order handlers of computer-controlled ships in space: what an idle ship takes up,
// guarding (escort, station patrol, threat scan), attacking (pursuit, lead aiming,
// weapon choice, target switching) and ore transport runs. They steer by setting the
// destination and the cruise speed and leave the movement to the caller.
#include <cmath>
#include <string>

#include "app/log_rate.h"
#include "app/settings.h"
#include "audio/audio_manager.h"
#include "flight_ui/comm_window.h"
#include "locations/location_director.h"
#include "net/network.h"
#include "platform/crt/rand.h"
#include "platform/win/timer.h"
#include "world/objects/attached_effect.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/world.h"

// Every handler advances a small state machine held in orderSubState and works on shared unit
// state: the charge in boundUnit, the enemy in target with target2 as its reserve, and targetPoint
// for a chosen spot. New orders go through SetOrder; PushOrder comes before an attack or a
// docking, so PopOrder later resumes the order it interrupted. timers[1] paces once-a-second
// random choices and timers[2] the ten-second attack re-planning, while slices of the NowMs clock
// limit how often radio lines repeat. GateAxis gives a station's approach line, FrameToWorld
// places offsets around it, and BestHostile runs the hostile scan shared by guard and attack.
void (*g_RadioLineHook)(CUnit* speaker, int lineType) = nullptr;

namespace {

// Largest turn per unit of dt from one roll or yaw nudge, before it is scaled by manoeuvring and
// skill.
constexpr float kMaxTurn = 0.075f;
// Reach of the guard and attack threat scans, and the range within which a side-1 ship takes the
// player's ship as its charge.
constexpr float kGuardScanRadius = 3000.0f;
constexpr float kFormationRadius = 500.0f;
constexpr float kPlayerNearRadius = 1500.0f;
// Reach of the attack re-planning scan used when only a second target is held.
constexpr float kSecondTargetRadius = 1500.0f;
constexpr float kAttackRating = 30.0f;
// Starting best value of that scan, so only priorities above 50 replace the second target.
constexpr float kPriorityThreshold = 50.0f;
constexpr float kStationSearchRadius = 100000.0f;
// Seconds between two attack re-plannings, timed on timers[2].
constexpr float kReplanSeconds = 10.0f;
// Cap on the station radius used for the patrol offsets before the gate.
constexpr float kPatrolRadiusLimit = 800.0f;

bool IsNetworkGame() { return g_GameMode == 2; }

uint32_t NowMs() { return g_GameClock.NowMs(); }

// Stamps come from NowMs in milliseconds, so a stamp 2500 ms old gives 2.5 seconds.
float SecondsSince(uint32_t stamp) { return float((g_GameClock.gameTime - double(stamp)) * 0.001); }

// Zero or negative input gives 0, so a unit with no manoeuvring gets no turn rather than a
// division by zero.
float Inverse(float value) { return value > 0.0f ? 1.0f / value : 0.0f; }

Vec3 Row(const Matrix& m, int r) { return Vec3(m.m[r][0], m.m[r][1], m.m[r][2]); }

// A null pointer counts as gone, so stale charges and targets are tested with one call.
bool Gone(const CUnit* u) { return !u || !u->IsAlive(); }

// Radio lines go out only while no talk holds the comm window.
void Radio(CUnit* speaker, int lineType)
{
    if (g_CommMode != 0) return;
    if (g_RadioLineHook) g_RadioLineHook(speaker, lineType);
    g_CommWindow.Say(speaker, lineType, 1);
}

void CombatMusic()
{
    // Uses the same location test as PlayerToGuard.
    if (g_LocationKind == g_WorldIndex) g_AudioManager.musicPlayer.RequestKind(1);
}

// Music when the player is close to the fight.
void CombatMusicNear(const CUnit* enemy)
{
    if (g_PlayerObject && enemy && Vec3Length(g_PlayerObject->position - enemy->position) < kPlayerNearRadius)
        CombatMusic();
}

// A re-planned destination, told to the other players.
void AnnouncePlan(CUnit* u)
{
    if (IsNetworkGame() && u->pilot.side != 2) g_Network.SendObjectMessage(14, u);
}

// The player's ship, when a side-1 ship may take it as its charge.
CUnit* PlayerToGuard(const CUnit* self)
{
    CUnit* p = g_PlayerObject;
    // The player qualifies only in the matching location, alive, not the unit itself and within
    // the scan reach.
    if (!p || p == self || Gone(p) || g_LocationKind != g_WorldIndex) return nullptr;
    if (Vec3Length(p->position - self->position) >= kGuardScanRadius) return nullptr;
    return p;
}

// A skill2 of 0 gives 0.5 and a skill2 of 1 gives 1; the player's ship always counts as skill 1.
float SkillFactor(const CUnit* u) { return (u == g_PlayerObject ? 1.0f : u->pilot.skill2) * 0.5f + 0.5f; }

// Rolls the unit to share the reference's up direction.
void RollTowards(CUnit* u, const CUnit* reference, float dt)
{
    if (!reference) return;
    // The reference's up vector is offset by the own position so the point transform yields a
    // direction; its local x tells which way to roll.
    const Vec3 up = u->WorldToLocal(Row(reference->worldMatrix, 1) + u->position);
    // The dead band of 0.05 stops the ship rocking once it is nearly level.
    if (std::fabs(up.x) > 0.05f)
        u->angularStep.z += (up.x < 0.0f ? kMaxTurn : -kMaxTurn) * dt * Inverse(u->manoeuvring) * SkillFactor(u);
}

// A point given in the frame at eye looking towards at (with the up hint), in world space.
Vec3 FrameToWorld(const Vec3& eye, const Vec3& at, const Vec3& upHint, const Vec3& local)
{
    Vec3 f = Vec3Normalize(at - eye);
    // Coincident eye and target points fall back to +z.
    if (Vec3LengthSq(f) == 0.0f) f = Vec3(0.0f, 0.0f, 1.0f);
    Vec3 r = Vec3Normalize(Vec3Cross(upHint, f));
    // An up along the view picks any square axis instead of collapsing the frame.
    if (Vec3LengthSq(r) == 0.0f) r = Vec3Normalize(Vec3Cross(std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f));
    // Built from the two unit axes, the third completes the frame, so local x, y and z map to
    // right, up and forward.
    const Vec3 u = Vec3Cross(f, r);
    return eye + r * local.x + u * local.y + f * local.z;
}

// A random direction of the unit square's box, redrawn while too short to normalise well.
Vec3 RandomOffset(bool backwards)
{
    Vec3 v;
    // Each component moves in steps of 0.01 over -1 to 1, and z over -1 to 0 when backwards; after
    // 64 short draws the result is +x.
    for (int tries = 0; tries < 64; ++tries) {
        v.x = float(GameRand() % 201) * 0.01f - 1.0f;
        v.y = float(GameRand() % 201) * 0.01f - 1.0f;
        v.z = backwards ? -float(GameRand() % 101) * 0.01f : 0.0f;
        if (Vec3Length(v) > 0.1f) return Vec3Normalize(v);
    }
    return Vec3(1.0f, 0.0f, 0.0f);
}

// The station's gate axis: P0 the gate point, P1 the approach point outside it. A station
// without a gate bay gets an axis along its own forward direction.
void GateAxis(CUnit* station, Vec3* p0, Vec3* p1)
{
    Vec3 points[2] = {};
    // GetGunPoints fills the two axis points; coincident points are treated like a missing bay.
    station->GetGunPoints(points);
    if (!station->FindGateBay() || Vec3LengthSq(points[1] - points[0]) == 0.0f) {
        points[0] = station->position;
        // Example: at radius 300 the approach point lies 300 along the station's forward row.
        points[1] = station->position + Row(station->worldMatrix, 2) * (station->boundsRadius > 0.0f ? station->boundsRadius : 1.0f);
    }
    *p0 = points[0];
    *p1 = points[1];
}

// Scan state shared by the guard and the attack: the best-rated hostile ship in range.
template <typename Rate, typename OnBest>
CUnit* BestHostile(CUnit* self, float radius, float* bestRating, Rate rate, OnBest onBest)
{
    CUnit* best = nullptr;
    CUnit* c = nullptr;
    // FindNextHostile starts at index 1, returns the next index to ask for and goes negative at
    // the end.
    for (int i = CObjectList::FindNextHostile(radius, self, 1, &c); i >= 0 && c;
         i = CObjectList::FindNextHostile(radius, self, i + 1, &c)) {
        if (c->IsDockingPhase()) continue;
        const float r = rate(c);
        // The test is strict, so ties keep the earlier ship and the starting rating acts as a
        // threshold; onBest fires on each improvement, not only for the final winner.
        if (r > *bestRating) {
            *bestRating = r;
            best = c;
            onBest(c, r);
        }
    }
    return best;
}

int StartAttackLine(const CUnit* enemy) { return enemy->pilot.side == 3 ? 403 : 402; }

}  // namespace

void CUnit::ChooseDefaultAction(float)
{
    CUnit* charge = nullptr;
    switch (pilot.side) {
    case 1:
        // Side-1 ships guard the hero station.
        charge = g_HeroStation;
        break;
    case 2:
        // Of side 2 only GTYPE_SP_NPCSHIP_MOVED ships get a default order.
        if (kind != GTYPE_SP_NPCSHIP_MOVED) return;
        if (IsNetworkGame()) {
            // In a network game the charge is the first unit of list 1 with objectId 1000 and this
            // unit's ownerId.
            for (uint32_t i = 0; i < CObjectList::unitCount[1] && !charge; ++i) {
                CUnit* u = CObjectList::units[1][i];
                if (u && u->pilot.objectId == 1000 && u->pilot.ownerId == pilot.ownerId) charge = u;
            }
        } else {
            // Otherwise the nearest station twin, then the nearest station, then the hero station.
            charge = CObjectList::FindNearestStationTwin(kStationSearchRadius, this);
            if (!charge) charge = CObjectList::FindNearestStation(kStationSearchRadius, this);
            if (!charge) charge = g_HeroStation;
        }
        break;
    case 3:
        // Side 3 docks at the nearest station and takes no guard order; with no station in reach
        // it gets no order.
        if (CUnit* station = CObjectList::FindNearestStation(kStationSearchRadius, this))
            SetOrder(ACTION_DOCKING, station, nullptr, 0);
        return;
    default:
        return;
    }
    // Without a live charge the guard order would drop at once, and come back next frame.
    if (!Gone(charge) && charge != this) SetOrder(ACTION_GUARD, charge, nullptr, 0);
}

void CUnit::SpaceActGuard(float dt)
{
    if (Gone(boundUnit)) {
        boundUnit = nullptr;
        // A side-1 ship that lost its charge adopts the player's ship when PlayerToGuard allows
        // it.
        CUnit* player = pilot.side == 1 ? PlayerToGuard(this) : nullptr;
        if (player) {
            boundUnit = player;
        } else if (pilot.side == 1 || pilot.side == 2) {
            // Sides 1 and 2 drop every stacked order and stay; other sides resume the previous
            // order.
            ClearOrderStack();
            SetOrder(ACTION_STAY, nullptr, nullptr, 0);
            return;
        } else {
            PopOrder();
            return;
        }
    }

    CUnit* g = boundUnit;
    // While the charge is in docking stage 2, the hero ship's escort watches the hero station and
    // others watch the charge's target, or the charge itself when that is null.
    if (boundUnit->IsDockingStage2()) {
        g = boundUnit->kind == GTYPE_SP_HEROSHIP ? g_HeroStation : boundUnit->target;
        if (!g) g = boundUnit;
    }

    // Threat scan.
    const uint32_t now = NowMs();
    float bestRating = 0.0f;
    CUnit* enemy = BestHostile(
        this, kGuardScanRadius, &bestRating, [&](CUnit* c) { return RateTarget(this, kGuardScanRadius, c); },
        [&](CUnit* c, float r) {
            // alertFlag makes each hostile ship announced only once; for side 1 the flag is set
            // even when the time slice suppresses the side-3 line.
            if (c->alertFlag) return;
            if (pilot.side == 1) {
                if (c->pilot.side == 2) Radio(this, TEXTLINE_TOFRIEND_ENEMYDETECT1);
                else if (c->pilot.side == 3 && now % 15000u < 5000u) Radio(this, TEXTLINE_TOFRIEND_ENEMYDETECT2);
                c->alertFlag = 1;
                FindNextEnemyShip(kFormationRadius, c);
            } else if (pilot.side == 2 && r < kAttackRating && c->pilot.side == 1 && now % 15000u < 5000u) {
                Radio(this, TEXTLINE_TOENEMY_DONTMOVECLOSE);
                c->alertFlag = 1;
            }
        });

    // A rating of at least 30 with weapons starts an attack; PushOrder keeps the guard order for
    // PopOrder when the attack ends.
    if (enemy && bestRating >= kAttackRating && HasWeapons()) {
        if (enemy == g_PlayerObject) {
            Radio(this, TEXTLINE_TOENEMY_PREPARETODIE);
            CombatMusic();
        }
        // The start-attack line and near-fight music play only in the first second of each ten.
        if (now % 10000u < 1000u && pilot.side == 1) {
            Radio(this, StartAttackLine(enemy));
            CombatMusicNear(enemy);
        }
        PushOrder();
        SetOrder(ACTION_ATTACK, enemy, nullptr, 0);
        return;
    }

    const float radius = boundsRadius;
    // Any charge that is not a resting station is escorted.
    if (!IsStationKindValue(g->kind) || g->speed != 0.0f) {
        // Escort: a place beside the charge, level with it.
        orderSubState = 0;
        Vec3 l = g->WorldToLocal(position);
        // A ship almost on the charge's forward axis gets a side offset, so the normalisation has
        // a direction.
        if (std::fabs(l.x) <= 1.0f && std::fabs(l.y) <= 1.0f) l = Vec3(10.0f, 0.0f, 0.0f);
        l.z = 0.0f;
        // The fore-aft part is dropped and the offset set to ten own radii plus the charge's
        // radius: own radius 20 with charge radius 100 gives 300.
        l = Vec3Normalize(l) * (radius * 10.0f + g->boundsRadius);
        const Vec3 gForward = Row(g->worldMatrix, 2);
        destination = FrameToWorld(g->position, g->position + gForward, Row(g->worldMatrix, 1), l);
        RollTowards(this, g, dt);
        const float d = Vec3Length(destination - position);
        // Within 5 own radii the ship eases to a fifth of the charge's speed, aiming 100 ahead
        // along the charge's forward row.
        if (d < radius * 5.0f) {
            destination = position + gForward * 100.0f;
            cruiseSpeed = g->speed / 5.0f;
        } else if (d < radius * 20.0f) {
            // Speed grows with distance and passes engineMax beyond 16 radii: own radius 20 at
            // distance 200 gives 200/400*1.25 = 0.625 engineMax.
            cruiseSpeed = engineMax * d / (radius * 20.0f) * 1.25f;
        } else {
            cruiseSpeed = engineMax;
        }
        SteerToPoint(dt);
        return;
    }

    // Patrol before a resting station's gate.
    const float r = g->boundsRadius < kPatrolRadiusLimit ? g->boundsRadius : kPatrolRadiusLimit;
    Vec3 p0, p1;
    GateAxis(g, &p0, &p1);
    const Vec3 axis = Vec3Normalize(p1 - p0);
    // Sub-state 0 picks a patrol point, 1 flies there and 2 holds, turned to face the station.
    switch (orderSubState) {
    case 1: {
        destination = targetPoint;
        const float d = Vec3Length(destination - position);
        // Arrival within two own radii switches to holding; the 1.1 factor reaches engineMax at
        // about 18 radii.
        if (d < radius * 2.0f) orderSubState = 2;
        cruiseSpeed = d < radius * 20.0f ? engineMax * d / (radius * 20.0f) * 1.1f : engineMax;
        SteerToPoint(dt);
        break;
    }
    case 2:
        cruiseSpeed = 0.0f;
        // With zero speed, a far point on the axis past the gate only turns the ship inward along
        // the gate axis.
        destination = p1 - axis * (r * 1000.0f);
        SteerToPoint(dt);
        RollTowards(this, g, dt);
        break;
    default: {
        // The random offset lies in the plane across the axis at e, two capped radii outside the
        // gate point, within one capped radius of it.
        const Vec3 offset = RandomOffset(false) * r;
        const Vec3 e = p0 + axis * (r * 2.0f);
        targetPoint = destination = FrameToWorld(e, p0, Row(g->worldMatrix, 1), offset);
        orderSubState = 1;
        AnnouncePlan(this);
        break;
    }
    }
}

void CUnit::SpaceActAttack(float dt)
{
    // A dead second target is dropped before it can stand in for the first.
    if (target2 && Gone(target2)) target2 = nullptr;
    if (boundUnit && Gone(boundUnit)) {
        boundUnit = nullptr;
        // As in the guard, but sides other than 1 and 2 keep attacking without a charge.
        CUnit* player = pilot.side == 1 ? PlayerToGuard(this) : nullptr;
        if (player) {
            boundUnit = player;
        } else if (pilot.side == 1 || pilot.side == 2) {
            ClearOrderStack();
            SetOrder(ACTION_STAY, nullptr, nullptr, 0);
            return;
        }
    }

    // A target also counts as lost when it is no craft or is in docking stage 2.
    const bool targetLost = Gone(target) || !target->IsCraft() || target->IsDockingStage2();
    if (targetLost) {
        // With no usable second target, free side-1 ships guard the hero station again, free
        // side-2 ships stay, and all others resume the previous order.
        if (!target2 || target2->IsDockingPhase()) {
            if (!boundUnit && pilot.side == 1) {
                ClearOrderStack();
                SetOrder(ACTION_GUARD, g_HeroStation, nullptr, 0);
            } else if (!boundUnit && pilot.side == 2) {
                ClearOrderStack();
                SetOrder(ACTION_STAY, nullptr, nullptr, 0);
            } else {
                PopOrder();
            }
            return;
        }
        // The second target stands in until the next re-planning.
        target = target2;
    }

    const uint32_t now = NowMs();
    if (boundUnit) {
        if (SecondsSince(timers[2]) >= kReplanSeconds) {
            timers[2] = now;
            // Starting at kAttackRating means only ships rated above 30 are kept; if none is, the
            // attack ends through PopOrder.
            float bestRating = kAttackRating;
            CUnit* best = BestHostile(
                this, kGuardScanRadius, &bestRating, [&](CUnit* c) { return RateTarget(this, kGuardScanRadius, c); },
                [](CUnit*, float) {});
            if (!best) {
                if (target && target == g_PlayerObject && g_LocationKind == g_WorldIndex)
                    Radio(this, TEXTLINE_TOENEMY_DONTCOMEBACK);
                PopOrder();
                return;
            }
            if (best != target) {
                target = best;
                AnnouncePlan(this);
                if (best == g_PlayerObject) {
                    Radio(this, TEXTLINE_TOENEMY_PREPARETODIE);
                    CombatMusic();
                }
                // The start-attack line is limited to the first 5 s of each 15 s window.
                if (pilot.side == 1 && now % 15000u < 5000u) {
                    Radio(this, StartAttackLine(best));
                    CombatMusicNear(best);
                }
            }
        }
    } else if (target2) {
        if (SecondsSince(timers[2]) >= kReplanSeconds) {
            timers[2] = now;
            float bestRating = kPriorityThreshold;
            CUnit* second = target2;
            CUnit* best = BestHostile(
                this, kSecondTargetRadius, &bestRating,
                [&](CUnit* c) { return c == second ? 0.0f : TargetPriority(this, kSecondTargetRadius, c); },
                [](CUnit*, float) {});
            target = best ? best : second;
        }
    }
    if (Gone(target)) return;

    // Geometry.
    CUnit* t = target;
    // The aim point is the target's bounds centre in world space.
    const Vec3 c = Vec3TransformCoord(t->boundsCentre, t->worldMatrix);
    // The shot value s is compared with distances throughout as the ship's reach.
    const float s = GetMeanShotSpeed();
    Vec3 lead;
    ComputeLeadPoint(t, s, &lead);
    const Vec3 lc = WorldToLocal(c);
    const Vec3 ll = WorldToLocal(lead);
    // The own position in the target's frame: negative z means behind the target.
    const Vec3 o = t->WorldToLocal(position);
    float dist = Vec3Length(c - position);
    float distL = Vec3Length(lead - position);
    const float sTarget = t->GetMeanShotSpeed();
    if (t->speed == 0.0f || IsStationKindValue(t->kind)) {
        // Resting targets and stations are measured to their surface.
        dist -= t->boundsRadius;
        distL -= t->boundsRadius;
    }
    // Distances are measured in own radii; a unit without one counts as one unit wide.
    const float radius = boundsRadius > 0.0f ? boundsRadius : 1.0f;
    const bool ahead = lc.z > 0.0f;
    const Vec3 forward = Row(worldMatrix, 2);
    // True at most once a second; it also restarts that second.
    const bool secondPassed = SecondsSince(timers[1]) >= 1.0f;
    if (secondPassed) timers[1] = now;

    // Sub-state 0 closes on the centre until in reach, 1 attacks the lead point, 2 breaks away.
    switch (orderSubState) {
    case 0:
        destination = c;
        cruiseSpeed = engineMax;
        if (s > dist) orderSubState = 1;
        break;
    case 1:
        // The lead point is used while it lies before the nose; otherwise the ship aims two target
        // radii behind the target's centre.
        destination = ll.z > 0.0f ? lead : c - Row(t->worldMatrix, 2) * (t->boundsRadius * 2.0f);
        if (s < distL) {
            orderSubState = 0;
        } else if (distL < radius * 5.0f) {
            orderSubState = 2;
        } else if (secondPassed && o.z > 0.0f && distL < radius * 10.0f && GameRand() % 5 == 0) {
            orderSubState = 2;
        }
        if (orderSubState == 1) {
            if (distL < radius * 30.0f) {
                if (ahead) {
                    if (o.z < 0.0f) {
                        // Behind a target it matches the target's speed, 20% faster beyond 10
                        // radii.
                        cruiseSpeed = distL < radius * 10.0f ? t->speed : t->speed * 1.2f;
                    } else {
                        // Inside a cone of half the distance in radii around the target's axis it
                        // goes full speed; otherwise 2.5 per radius of distance, so 400 away at
                        // radius 20 gives 50.
                        const float cone = dist / radius * 0.5f;
                        cruiseSpeed = cone > std::fabs(o.x) && cone > std::fabs(o.y) ? engineMax : distL / radius * 2.5f;
                    }
                } else {
                    cruiseSpeed = distL / radius * 2.5f;
                }
            } else {
                cruiseSpeed = ahead ? engineMax : distL / radius * 2.0f;
            }
        }
        // Behind the target the ship rolls to the target's up.
        if (o.z < 0.0f) RollTowards(this, t, dt);
        break;
    case 2: {
        cruiseSpeed = engineMax;
        if (s < dist) {
            orderSubState = 0;
            break;
        }
        // A one-in-six roll each second ends the break-away early.
        if (secondPassed && GameRand() % 6 == 0) {
            orderSubState = 0;
            break;
        }
        const Vec3 away = Vec3Normalize(position - c);
        const float cone = dist / radius * 2.0f;
        // Evasion needs a moving target ahead, the ship inside twice the distance-in-radii cone
        // before its nose, and closer than half the target's shot value.
        if (t->speed != 0.0f && ahead && cone > std::fabs(o.x) && cone > std::fabs(o.y) && dist < sTarget * 0.5f) {
            // In front of its guns: cross its nose.
            if (dist < radius * 10.0f) destination = position + forward * s;
            else destination = position + forward * (s * 2.0f / 3.0f) + away * s;
            // The yaw nudge follows the sign of o.y.
            const float side = o.y > 0.0f ? 1.0f : (o.y < 0.0f ? -1.0f : 0.0f);
            angularStep.y += side * kMaxTurn * dt * Inverse(manoeuvring) * SkillFactor(this);
        } else {
            // Otherwise the ship runs straight away from the target's centre.
            destination = position + away * (s * 1.5f);
        }
        break;
    }
    default:
        // Any unknown sub-state restarts with closing in.
        orderSubState = 0;
        break;
    }

    // Firing; another player's pirates fire in that player's game.
    if (!(IsNetworkGame() && pilot.side == 2)) {
        // lateral is the sine of the lead point's angle off the nose.
        const Vec3 d = Vec3Normalize(ll);
        const float lateral = std::sqrt(d.x * d.x + d.y * d.y);
        // Skill 1 gives a cone of 0.3, about 17 degrees.
        const float cone = (pilot.skill + 1.0f) * 0.15f;
        // Lasers fire within their full reach, rockets within half, missiles within half with a
        // doubled cone.
        if (ahead && GetMeanShotValue(GTYPE_LASER_WEAPON) > distL && lateral < cone) FireLasers();
        if (ahead && distL < GetMeanShotValue(GTYPE_ROCKT_WEAPON) * 0.5f && lateral < cone) FireRockets();
        if (ahead && distL < GetMeanShotValue(GTYPE_MISSL_WEAPON) * 0.5f && lateral < cone * 2.0f) FireMissiles();
    }

    SteerToPoint(dt);
    hullReference = hull;
}

void CUnit::SpaceActTransport(float)
{
    CUnit* end = transportEnds[0];
    if (Gone(end)) {
        // Another player's orders may name ends this copy never has: a line a second at most.
        static LogRate s_NoEnd;
        RateLimitedLine(s_NoEnd, "Transport run of unit %d has no end %d: stopped", pilot.objectId, transportEndIds[0]);
        ClearOrderStack();
        SetOrder(ACTION_STAY, nullptr, nullptr, 0);
        return;
    }
    // With a cargo item at the end the run depends on the end's ore, otherwise on the ship's own.
    const bool cargoSystem = end->FindCargoItem() != nullptr;
    if ((cargoSystem && end->ore <= 0.0f) || (!cargoSystem && ore <= 0.0f)) {
        ClearOrderStack();
        SetOrder(ACTION_STAY, nullptr, nullptr, 0);
        return;
    }
    // The transport order is kept, so docking resumes it through PopOrder.
    PushOrder();
    target = end;
    SetOrder(ACTION_DOCKING, end, nullptr, 0);
    // A zero dockTime lets the docking's emptiness test run again for this run.
    dockTime = 0;
    SetTargetsById(transportEndIds[1], transportEndIds[0]);
}

void CUnit::SpaceActDocking(float dt)
{
    // Waypoints are cleared on every docking step.
    ClearWaypoints();
    if (pilot.side == 3) {
        // Aliens latch onto their station instead of going through a bay.
        UpdateStation(dt);
        return;
    }

    CUnit* base = target;
    // Sub-states 0 to 2 are the ship's own flight; -1 and 3 to 5 belong to the bay, which
    // must not lose a ship it holds.
    const bool ownFlight = orderSubState >= 0 && orderSubState < 3;
    // The ore test applies only in the ship's own flight.
    if (Gone(base) || !base->FindGateBay() || (ownFlight && base->FindCargoItem() && !(base->ore > 0.0f))) {
        target = nullptr;
        PopOrder();
        // A player's ship the bay was flying (in or out) when its station died is his again:
        // no bay is left to hand it back.
        if ((this == g_PlayerObject || kind == GTYPE_SP_HEROSHIP) && !manualControl) {
            manualControl = 1;
            dockingStage = -1;
            collisionFlag = 1;
        }
        return;
    }

    if (pilot.side == 1 && ownFlight) {
        const uint32_t now = NowMs();
        float bestRating = 0.0f;
        CUnit* enemy = nullptr;
        bool announcedBefore = false;
        CUnit* c = nullptr;
        // Unlike BestHostile this scan skips only docking stage 2 and records whether the best
        // ship was already announced.
        for (int i = CObjectList::FindNextHostile(kPlayerNearRadius, this, 1, &c); i >= 0 && c;
             i = CObjectList::FindNextHostile(kPlayerNearRadius, this, i + 1, &c)) {
            if (c->IsDockingStage2()) continue;
            const float r = RateTarget(this, kPlayerNearRadius, c);
            if (r <= bestRating) continue;
            bestRating = r;
            enemy = c;
            announcedBefore = c->alertFlag != 0;
            if (announcedBefore) continue;
            if (c->pilot.side == 2) Radio(this, TEXTLINE_TOFRIEND_ENEMYDETECT1);
            else if (c->pilot.side == 3 && now % 15000u < 5000u) Radio(this, TEXTLINE_TOFRIEND_ENEMYDETECT2);
            c->alertFlag = 1;
            FindNextEnemyShip(kFormationRadius, c);
        }
        // A rating above 30 leads to an attack only with weapons and more than half the hull;
        // otherwise the start-attack line warns once.
        if (enemy && bestRating > kAttackRating) {
            if (HasWeapons() && hull > hullMax * 0.5f) {
                PushOrder();
                SetOrder(ACTION_ATTACK, enemy, nullptr, 0);
                return;
            }
            if (!announcedBefore) {
                Radio(this, StartAttackLine(enemy));
                enemy->alertFlag = 1;
            }
        }
    }

    if (ownFlight && dockTime == 0) {
        // Nothing to fetch and nothing to bring.
        const bool cargoBase = base->FindCargoItem() != nullptr;
        if ((cargoBase && !(base->ore > 0.0f)) || (!cargoBase && !(ore > 0.0f))) {
            ClearOrderStack();
            SetOrder(ACTION_STAY, nullptr, nullptr, 0);
            return;
        }
    }

    Vec3 p0, p1;
    GateAxis(base, &p0, &p1);
    const Vec3 a = Vec3Normalize(p1 - p0);
    // Zero radii count as one, keeping the distance tests meaningful.
    const float rb = base->boundsRadius > 0.0f ? base->boundsRadius : 1.0f;
    const float radius = boundsRadius > 0.0f ? boundsRadius : 1.0f;
    const Vec3 up = Row(base->worldMatrix, 1);

    switch (orderSubState) {
    case 0: {
        // A ship already within three base radii of the approach point and on the outer side of
        // the gate goes straight on from where it is.
        if (Vec3Length(position - p1) < rb * 3.0f && Vec3Dot(position - p0, a) > 0.0f) {
            targetPoint = position;
            orderSubState = 1;
            return;
        }
        // Backward offsets land in the half-space beyond e, away from the gate point, within one
        // base radius of the axis.
        const Vec3 offset = RandomOffset(true) * rb;
        const Vec3 e = p1 + a * (rb * 2.0f);
        targetPoint = destination = FrameToWorld(e, p0, up, offset);
        orderSubState = 1;
        AnnouncePlan(this);
        break;
    }
    case 1:
        destination = targetPoint;
        cruiseSpeed = engineMax;
        SteerToPoint(dt);
        // Within 10 own radii of the chosen point the ship lines up.
        if (Vec3Length(targetPoint - position) < radius * 10.0f) orderSubState = 2;
        break;
    case 2: {
        // A ship sent to line up again while the bay already holds it or its request (a
        // scene's order renewed) is on its way in already: asking again would be refused for good.
        if (base->bayUnit == this || base->bayRequestUnit == this) {
            orderSubState = 3;
            break;
        }
        // The line-up point sits on the axis beyond the approach point, at two base radii or at
        // the ship's smaller sideways offset: base radius 100 with offset 50 gives 50.
        float r = rb * 2.0f;
        const Vec3 fromP1 = position - p1;
        const float along = Vec3Dot(fromP1, a);
        if (along > 0.0f) {
            const float off = Vec3Length(fromP1 - a * along);
            if (off < r) r = off;
        }
        destination = p1 + a * r;
        cruiseSpeed = 0.0f;
        SteerToPoint(dt);
        RollTowards(this, base, dt);
        const Vec3 l = WorldToLocal(destination);
        // Docking is requested only while the line-up point is ahead and within 100 sideways in
        // the ship's own frame.
        if (std::fabs(l.x) < 100.0f && std::fabs(l.y) < 100.0f && l.z > 0.0f && base->RequestDocking(this, dockTime))
            orderSubState = 3;
        break;
    }
    case 3: {
        RollTowards(this, base, dt);
        const float d = Vec3Length(p1 - position);
        // The pull factor is 10 per second of dt, capped at 1.
        float k = dt * 10.0f;
        if (k > 1.0f) k = 1.0f;
        if (dockingStage == 0) {
            // Near the line-up point the ship is drawn onto the bay's axis.
            if (d < 200.0f) {
                // The pull grows towards the approach point: at d 100 it is half of k.
                position += (p1 + a * d - position) * ((1.0f - d / 200.0f) * k);
                destination = p0;
            }
        } else if (dockingStage == 2 || dockingStage == 1001) {
            // The bay moves the ship towards its gate point; the ship keeps to the axis.
            const Vec3 fromP0 = position - p0;
            const Vec3 onAxis = p0 + a * Vec3Dot(fromP0, a);
            // Each step removes a fifth of k of the sideways drift from the axis.
            position += (onAxis - position) * (k * 0.2f);
        }
        break;
    }
    case 4:
        // While the bay still turns a ship round it sets the speed itself.
        if (base->bayUnit != this) cruiseSpeed = engineMax;
        break;
    case 5:
        destination = p0;
        cruiseSpeed = 0.0f;
        break;
    // Sub-state -1 and any other value leave the ship to the bay.
    default:
        break;
    }
}
