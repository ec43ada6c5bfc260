// Small operations on a unit shared by the behaviour, the world and the interface:
// effect lookups, drawing, sounds, weapons and cargo, rating, lead point, pilots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/wndproc.h"
#include "flight_ui/comm_window.h"
#include "platform/crt/rand.h"
#include "audio/sound.h"
#include "locations/location_director.h"
#include "render/camera.h"
#include "render/mesh.h"
#include "render/object_draw.h"
#include "world/objects/attached_effect.h"
#include "world/game_clock.h"
#include "world/objects/item.h"
#include "world/objects/unit.h"
#include "world/world.h"

namespace {

// This is the centre of the bounds in world space. The sound methods below place action sounds
// there.
Vec3 BoundsCentreInWorld(const CUnit& u) { return Vec3TransformCoord(u.boundsCentre, u.worldMatrix); }

// This is a range test on the kind numbering, so it accepts every kind between the laser and
// missile constants.
bool WeaponKind(int kind) { return kind >= GTYPE_LASER_WEAPON && kind <= GTYPE_MISSL_WEAPON; }

}  // namespace

// Returns the first effect of the kind, or null. The loop is bounded by both effectCount and the
// array size.
CAttachedEffect* CUnit::FindEffectOfKind(int effectKind) const
{
    for (int i = 0; i < effectCount && i < kMaxUnitEffects; ++i)
        if (effects[i] && effects[i]->kind == effectKind) return effects[i];
    return nullptr;
}

CAttachedEffect* CUnit::FindGateConnect() const { return FindEffectOfKind(GEFFECT_GATECONNECT); }
CAttachedEffect* CUnit::FindSelfIllumPart() const { return FindEffectOfKind(GEFFECT_SELFILLUM_PART); }
CAttachedEffect* CUnit::FindGateDoor() const { return FindEffectOfKind(GEFFECT_GATEDOOR); }
CAttachedEffect* CUnit::FindGateBay() const { return FindEffectOfKind(GEFFECT_GATEBAY); }
CAttachedEffect* CUnit::FindCockpit() const { return FindEffectOfKind(GEFFECT_COCKPIT); }
CAttachedEffect* CUnit::FindCockpitRadar() const { return FindEffectOfKind(GEFFECT_COCKPIT_RADAR); }
CAttachedEffect* CUnit::FindCockpitPanel3() const { return FindEffectOfKind(GEFFECT_COCKPIT_PANEL3); }
CAttachedEffect* CUnit::FindCockpitScreen1() const { return FindEffectOfKind(GEFFECT_COCKPIT_SCREEN1); }
CAttachedEffect* CUnit::FindCockpitScreen2() const { return FindEffectOfKind(GEFFECT_COCKPIT_SCREEN2); }
CAttachedEffect* CUnit::FindCockpitScreen3() const { return FindEffectOfKind(GEFFECT_COCKPIT_SCREEN3); }

// Unlike FindEffectOfKind, this draws every effect of the kind, not only the first.
void CUnit::DrawEffectOfKind(int effectKind, int pass)
{
    for (int i = 0; i < effectCount && i < kMaxUnitEffects; ++i)
        if (effects[i] && effects[i]->kind == effectKind) effects[i]->Draw(pass);
}

void CUnit::DrawShadow() { DrawEffectOfKind(GEFFECT_OBJECTSHADOW, 0); }
void CUnit::DrawObjectLight() { DrawEffectOfKind(GEFFECT_OBJECTLIGHT1, 0); }
void CUnit::DrawSunGlow() { DrawEffectOfKind(GEFFECT_SUNGALO, 0); }

void CUnit::DrawEngineEffects()
{
    // Engine effects are all kinds in the range GEFFECT_ENGINEFLAME to GEFFECT_ENGINETRAIL.
    for (int i = 0; i < effectCount && i < kMaxUnitEffects; ++i) {
        CAttachedEffect* e = effects[i];
        if (e && e->kind >= GEFFECT_ENGINEFLAME && e->kind <= GEFFECT_ENGINETRAIL) e->Draw(0);
    }
    // Ships in a station's bay still leave their trails behind.
    if (objectClass == GCLASS_SPACE_SHIP && IsStationKindValue(kind)) {
        // Docked units draw only their trails, not their other engine effects.
        for (int i = 0; i < dockedCount && i < kMaxDocked; ++i)
            if (dockedUnits[i]) dockedUnits[i]->DrawEffectOfKind(GEFFECT_ENGINETRAIL, 0);
    }
}

void CUnit::Draw(int pass)
{
    const bool debug = g_Settings.debugOut && g_DebugView;
    // Planets draw glow, mesh and sky in that order, so the sky layer lies over the mesh. In world
    // 0 the signboard is drawn on pass 0 for every unit.
    if (g_WorldIndex == 0) {
        if (waypoints && debug) DrawDebugAxes();
        if (kind == GTYPE_SP_PLANET) {
            DrawEffectOfKind(GEFFECT_PLANETGALO, pass);
            DrawMesh(0);
            DrawEffectOfKind(GEFFECT_PLANETSKY, pass);
            return;
        }
        DrawMesh(0);
        static const int kinds[] = {GEFFECT_SELFILLUM_FLAT, GEFFECT_SELFILLUM_PART, GEFFECT_ADDITION_PART,
                                    GEFFECT_GATEDOOR,       GEFFECT_GATEBAY,        GEFFECT_GATECONNECT};
        for (int k : kinds) DrawEffectOfKind(k, pass);
        if (pass == 0) DrawEffectOfKind(GEFFECT_SIGNBOARD, pass);
        return;
    }
    if (debug && IsCraft() && IsShipKindValue(kind)) DrawDebugAxes();
    if (kind == GTYPE_SP_PLANET) {
        DrawEffectOfKind(GEFFECT_PLANETGALO, pass);
        DrawMesh(0);
        DrawEffectOfKind(GEFFECT_PLANETSKY, pass);
        return;
    }
    const bool player = this == g_PlayerObject;
    const bool insideView = !g_World.Camera().cinematicView;
    // With the player's own ship in a non-cinematic view, only pass 1 draws anything for it.
    if (player && insideView && pass != 1) return;  // the cockpit stands for the ship
    DrawMesh(0);
    static const int kinds[] = {GEFFECT_SELFILLUM_FLAT, GEFFECT_SELFILLUM_PART, GEFFECT_ADDITION_PART,
                                GTYPE_SP_ASTEROID,      GEFFECT_GATEDOOR,       GEFFECT_GATEBAY,
                                GEFFECT_GATECONNECT,    GEFFECT_ASTEROIDS_FIELD, GEFFECT_HAIRSPRING};
    for (int k : kinds) DrawEffectOfKind(k, pass);
    // The signboard is drawn only on pass 0 and never over the player's own ship.
    if (pass == 0 && !player) DrawEffectOfKind(GEFFECT_SIGNBOARD, pass);
}

void CUnit::PlaySoundSlot(int action, int loop)
{
    // Out-of-range actions, empty slots and disabled audio are ignored. The position is set before
    // Play, so the sound starts at the unit.
    if (g_Settings.audio == 0 || action < 0 || action >= kActionCount || !actionSounds[action]) return;
    actionSounds[action]->SetPosition(BoundsCentreInWorld(*this));
    actionSounds[action]->Play(loop ? 1 : 0);
}

void CUnit::StopLoopSound()
{
    // Only the transport action's sound is stopped.
    if (actionSounds[ACTION_TRANSPORT]) actionSounds[ACTION_TRANSPORT]->Stop();
}

void CUnit::UpdateSounds()
{
    if (g_Settings.audio == 0) return;
    const Vec3 centre = BoundsCentreInWorld(*this);
    // Only sounds that are playing are moved to the current centre.
    for (CSound* s : actionSounds)
        if (s && s->IsPlaying()) s->SetPosition(centre);
}

bool CUnit::IsStaySoundPlaying() const
{
    return g_Settings.audio != 0 && actionSounds[ACTION_STAY] && actionSounds[ACTION_STAY]->IsPlaying();
}

// This stops the unit's own action sounds, its effects and items, then recurses into derived and
// docked units.
void CUnit::StopAllSounds()
{
    for (CSound* s : actionSounds)
        if (s) s->Stop();
    for (int i = 0; i < effectCount && i < kMaxUnitEffects; ++i)
        if (effects[i]) effects[i]->StopSound();
    for (int i = 0; i < itemCount && i < kMaxUnitItems; ++i)
        if (items[i]) items[i]->StopSound();
    for (CUnit* d : derivedUnits)
        if (d) d->StopAllSounds();
    for (int i = 0; i < dockedCount && i < kMaxDocked; ++i)
        if (dockedUnits[i]) dockedUnits[i]->StopAllSounds();
}

CItem* CUnit::FindCargoItem() const
{
    for (int i = 0; i < itemCount && i < kMaxUnitItems; ++i)
        if (items[i] && items[i]->kind == GTYPE_CARGOSYSTEM) return items[i];
    return nullptr;
}

bool CUnit::HasWeapons() const
{
    for (int i = 0; i < itemCount && i < kMaxUnitItems; ++i)
        if (items[i] && IsWeaponKindValue(items[i]->kind)) return true;
    return false;
}

namespace {
// This only sets the trigger flag, on every item of the kind that is both armed and ready. Items
// that are unarmed or not ready are left as they were.
void PullTriggers(CUnit& u, int kind)
{
    for (int i = 0; i < u.itemCount && i < kMaxUnitItems; ++i) {
        CItem* it = u.items[i];
        if (it && it->kind == kind && it->armed && it->ready) it->trigger = 1;
    }
}
}  // namespace

void CUnit::FireLasers() { PullTriggers(*this, GTYPE_LASER_WEAPON); }
void CUnit::FireRockets() { PullTriggers(*this, GTYPE_ROCKT_WEAPON); }
void CUnit::FireMissiles() { PullTriggers(*this, GTYPE_MISSL_WEAPON); }

// This averages shotSpeed over all items of the kind, unarmed ones included, and returns 0 when
// there are none.
float CUnit::GetMeanShotValue(int weaponKind) const
{
    float sum = 0.0f;
    int n = 0;
    for (int i = 0; i < itemCount && i < kMaxUnitItems; ++i)
        if (items[i] && items[i]->kind == weaponKind) sum += items[i]->shotSpeed, ++n;
    return n ? sum / float(n) : 0.0f;
}

float CUnit::GetMeanShotSpeed() const
{
    // A switched-off weapon fires nothing, so it does not set the aim. Lasers first, then
    // rockets, then missiles; one pass over the items (the AI asks several times a frame).
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int n[3] = {0, 0, 0};
    for (int i = 0; i < itemCount && i < kMaxUnitItems; ++i) {
        const CItem* it = items[i];
        if (!it || !it->armed) continue;
        const int k = it->kind == GTYPE_LASER_WEAPON ? 0 : it->kind == GTYPE_ROCKT_WEAPON ? 1
                    : it->kind == GTYPE_MISSL_WEAPON ? 2 : -1;
        if (k >= 0) sum[k] += it->shotSpeed, ++n[k];
    }
    // The first class with an armed weapon decides. For example, armed lasers with speeds 300 and
    // 500 give 400, even if rockets are also armed.
    for (int k = 0; k < 3; ++k)
        if (n[k]) return sum[k] / float(n[k]);
    return 0.0f;
}

float CUnit::GetFirepower() const
{
    float sum = 0.0f;
    for (int i = 0; i < itemCount && i < kMaxUnitItems; ++i) {
        const CItem* it = items[i];
        // A weapon without a reload time adds nothing rather than infinity.
        if (it && WeaponKind(it->kind) && it->reloadTime > 0.0f) sum += 60.0f / it->reloadTime * it->bulletDamage;
    }
    return sum;
}

float CUnit::GetRating() const
{
    float skill = pilot.skill, skill2 = pilot.skill2;
    // The player, and in game mode 2 a human-piloted unit, count with full skill. Skills are
    // weighted by 0.8·s + 0.2, so a skill of 0 still keeps a fifth of the value.
    if (this == g_PlayerObject || (g_GameMode == 2 && humanPiloted)) skill = skill2 = 1.0f;
    const CItem* cargo = FindCargoItem();
    const float capacity = cargo ? cargo->capacity : 0.0f;
    // A manoeuvring value of zero or less gives agility 0 instead of a division by zero. For
    // example, engine 100, manoeuvring 2, hull 200 and no cargo at skill2 1 give 150 before
    // firepower.
    const float agility = manoeuvring > 0.0f ? engineMax / manoeuvring : 0.0f;
    return (agility + hullMax * 0.5f + capacity) * (skill2 * 0.8f + 0.2f) +
           GetFirepower() / 10.0f * (skill * 0.8f + 0.2f);
}

void CUnit::SetThrottlePercent(float wantedSpeed)
{
    if (!(engineMax > 0.0f)) {
        speedPercent = 0.0f;
        return;
    }
    // The wanted speed is capped at engineMax and scaled to percent. For example, engineMax 150
    // and a wanted 75 give 50. A non-positive engineMax, including NaN, gives 0.
    float p = 100.0f / engineMax * (wantedSpeed < engineMax ? wantedSpeed : engineMax);
    if (!(p > 0.0f)) p = 0.0f;  // also NaN
    if (p > 100.0f) p = 100.0f;
    speedPercent = p;
}

void CUnit::ComputeLeadPoint(const CUnit* aimTarget, Vec3* outPoint) const
{
    // The mean shot speed is computed only when there is both a target and an output.
    ComputeLeadPoint(aimTarget, outPoint && aimTarget ? GetMeanShotSpeed() : 0.0f, outPoint);
}

// Without a target the result is this unit's own position. Otherwise the target is assumed to move
// along its world forward axis (third matrix row) at its speed. Each step sets the aim to where
// the target will be after the shot's flight time to the previous aim, and stops once the aim
// moves less than 1 unit. For example, with shot 500, a target 1000 away and drift 100: step one
// offsets 200, step two about 204, step three about 204.1, and the change of under 1 ends it.
void CUnit::ComputeLeadPoint(const CUnit* aimTarget, float shot, Vec3* outPoint) const
{
    if (!outPoint) return;
    if (!aimTarget) {
        *outPoint = position;
        return;
    }
    const Vec3 start = aimTarget->position;
    *outPoint = start;
    if (!(shot > 0.0f)) return;
    const Vec3 forward(aimTarget->worldMatrix.m[2][0], aimTarget->worldMatrix.m[2][1], aimTarget->worldMatrix.m[2][2]);
    const Vec3 drift = forward * aimTarget->speed;
    // A target as fast as the shot (or faster) can run away from it: the iteration then
    // need not settle, so it is bounded and such a target is aimed at where it is.
    constexpr int kMaxSteps = 32;
    Vec3 aim = start;
    for (int i = 0; i < kMaxSteps; ++i) {
        const float t = Vec3Length(aim - position) / shot;
        const Vec3 next = start + drift * t;
        if (!std::isfinite(next.x) || !std::isfinite(next.y) || !std::isfinite(next.z)) break;
        if (Vec3Length(next - aim) < 1.0f) {
            *outPoint = next;
            return;
        }
        aim = next;
    }
    *outPoint = start;
}

bool CUnit::IsCraft() const
{
    const unsigned c = objectClass;
    // Outside world 0 only space ships count as craft.
    if (g_WorldIndex != 0) return c == GCLASS_SPACE_SHIP;
    return c == GCLASS_OBJECT_FLY || c == GCLASS_OBJECT_WALK || c == GCLASS_CHARACTER_HERO ||
           c == GCLASS_CHARACTER_NPC || c == GCLASS_ITEM || c == GCLASS_SPACE_SHIP;
}

bool CUnit::IntersectRays(const Vec3* segment, int, Vec3* outHit, float)
{
    // Hits are tested in a fixed order: the parts first, then the connectors through CollideParts,
    // then the bay, then the unit's own mesh. The first hit wins and fills outHit. The unnamed
    // count and distance arguments are ignored, and exactly one segment is tested.
    if (!segment || !outHit) return false;
    static const int partKinds[] = {GEFFECT_GATEDOOR, GEFFECT_SELFILLUM_PART, GEFFECT_ADDITION_PART,
                                    GTYPE_SP_ASTEROID};
    for (int k : partKinds) {
        CAttachedEffect* e = FindEffectOfKind(k);
        if (e && e->meshCount > 0 && e->IntersectRays(segment, 1, outHit)) return true;
    }
    if (CAttachedEffect* e = FindGateConnect())
        if (e->CollideParts(segment, 1, outHit)) return true;
    if (CAttachedEffect* e = FindGateBay())
        if (e->meshCount > 0 && e->IntersectRays(segment, 1, outHit)) return true;
    return meshCount > 0 && CGameObject::IntersectRays(segment, 1, outHit);
}

float CUnit::HitReach() const
{
    // The parts follow the unit's matrices: they reach from its origin as far as they do from theirs.
    float reach = ObjectHitReach(*this);
    static const int partKinds[] = {GEFFECT_GATEDOOR, GEFFECT_SELFILLUM_PART, GEFFECT_ADDITION_PART,
                                    GTYPE_SP_ASTEROID, GEFFECT_GATEBAY};
    for (int k : partKinds)
        if (const CAttachedEffect* e = FindEffectOfKind(k)) reach = std::max(reach, ObjectHitReach(*e));
    // A connector stands at each connector place: its mesh reaches that far beyond the place.
    const CAttachedEffect* connector = FindGateConnect();
    const CMesh* m = meshCount > 0 ? meshes[0] : nullptr;
    // For each connector point of the first mesh, the reach is its scaled distance from the origin
    // plus the connector's own reach. For example, point (10,0,0) at scale 2 with a connector
    // reach of 5 gives 25.
    if (connector && m && m->m_Points[MESH_POINTS_CONNECTOR]) {
        const float part = ObjectHitReach(*connector);
        for (int i = 0; i < m->m_PointCount[MESH_POINTS_CONNECTOR]; ++i) {
            const Vec3& p = m->m_Points[MESH_POINTS_CONNECTOR][i];
            reach = std::max(reach, Vec3Length(Vec3(p.x * scale.x, p.y * scale.y, p.z * scale.z)) + part);
        }
    }
    return reach;
}

namespace {
void ReloadPilot(CUnit& u)
{
    // g_WorldIndex is forced to 1 while the pilot loads and is restored on return.
    const int savedWorld = g_WorldIndex;
    g_WorldIndex = 1;
    char folder[256];
    const bool cargo = u.FindCargoItem() != nullptr;
    // In game mode 2, side 2 picks "01" or "02" of the pirate folders at random. Every other case
    // uses the mercenary folders. The unit's kind is changed to match the folder.
    if (g_GameMode == 2 && u.pilot.side == 2) {
        std::snprintf(folder, sizeof folder, cargo ? "Human/Pirates.Multiplayer/Transport %02d"
                                                   : "Human/Pirates.Multiplayer/Fighter %02d",
                      GameRand() % 2 + 1);
        u.kind = GTYPE_SP_NPCSHIP_MOVED;
    } else {
        std::snprintf(folder, sizeof folder, "%s",
                      cargo ? "Human/Mercenaries/Transport" : "Human/Mercenaries/Fighter");
        u.kind = cargo ? GTYPE_SP_NPCSHIP_MERCS_CARGO : GTYPE_SP_NPCSHIP_MERCS_FIGHTER;
    }
    CPilotData& p = u.pilot;
    char name[kPilotTextLength], marker[kPilotTextLength];
    // The name, marker, sex, voice pitch and both skills are saved and written back after Load, so
    // only the other pilot data come from the folder.
    std::memcpy(name, p.pilotName, sizeof name);
    std::memcpy(marker, p.pilotMarker, sizeof marker);
    const int sex = p.sex, pitch = p.voicePitch;
    const float skill = p.skill, skill2 = p.skill2;
    p.Load(&u, folder);
    std::memcpy(p.pilotName, name, sizeof name);
    std::memcpy(p.pilotMarker, marker, sizeof marker);
    p.sex = sex, p.voicePitch = pitch, p.skill = skill, p.skill2 = skill2;
    OpenPrivateData(p);
    g_WorldIndex = savedWorld;
}
}  // namespace

void CUnit::InitMercenary()
{
    // The pilot is reloaded first. Then statistics, the order stack and the target are cleared
    // under world index 1, leaving the unit with a stay order. The talk restarts last: the old
    // talk is ended before the new one begins.
    const int savedWorld = g_WorldIndex;
    ReloadPilot(*this);
    g_WorldIndex = 1;
    std::memset(&statistics, 0, sizeof statistics);
    DiscardOrderStack();
    SetOrder(ACTION_STAY, nullptr, nullptr, 0);
    target = nullptr;
    g_WorldIndex = savedWorld;
    g_CommWindow.EndTalk();
    g_CommWindow.Talk(this, 0);
}

// Unlike InitMercenary, this leaves orders, statistics and the communication window alone.
void CUnit::InitMultiplayerName() { ReloadPilot(*this); }

void CUnit::ResetTimers()
{
    // Every timer is set to the same instant.
    const uint32_t now = g_GameClock.NowMs();
    for (uint32_t& t : timers) t = now;
}
