// The people of the mercenaries' base (111: guards, mercenaries, the landing craft),
// the operator of the second space intro's interior (201), and the life of a docked
// station's interior everywhere else: the operator at the desk, mercenaries coming and
// going through the lift, the technician, the wanderer, the hero's walk to the desk.
#include <cmath>

#include "app/settings.h"
#include "app/winmain.h"
#include "flight_ui/comm_window.h"
#include "flight_ui/cursor.h"
#include "flight_ui/game_interface.h"
#include "locations/location_director.h"
#include "locations/scripts/planet_scene.h"
#include "menus/station_menu.h"
#include "net/network.h"
#include "platform/crt/rand.h"
#include "platform/win/message_box.h"
#include "render/camera.h"
#include "render/d3d_render.h"
#include "render/mesh.h"
#include "render/texture_manager.h"
#include "audio/sound.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/attached_effect.h"
#include "world/objects/unit.h"
#include "world/world.h"

namespace PlanetScene {

namespace {

// Half a turn is used for the landing craft's heading of -kPi/2 and for turning the technician
// away from its console.
constexpr float kPi = 3.14159265f;

float Dist(const Vec3& a, const Vec3& b) { return Vec3Length(a - b); }

// Returns row r of the matrix's upper 3x3. The technician uses row 2 of the chair's world matrix
// to offset the seat point 0.55 units from the chair.
Vec3 Row(const Matrix& m, int r) { return Vec3(m.m[r][0], m.m[r][1], m.m[r][2]); }

// Matches either of the two mercenary kinds. The unit is dereferenced, so it must not be null.
bool IsMercenary(const CUnit* u) { return u->kind == GTYPE_NPC_MERCS_ID0 || u->kind == GTYPE_NPC_MERCS_ID1; }

// ---- Location 111: guards 1800 and 1802 ----
struct GuardScene {
    // Index into questFlags. A value of 1 starts the guard's scene, and step 0 clears it.
    int flag;
    // g is the spot the player walks to and is later placed at; f is the point the guard turns to
    // face.
    Vec3 g, f;
    // Captain radio lines marked with 1 when the scene starts.
    int line1, line2;
    // Where the player walks after the fade-in.
    Vec3 h;
    // Kind of mercenary that is placed at mercAt and ordered to follow the player.
    int mercKind;
    Vec3 mercAt;
    // Whether the hero's first texture is replaced during step 2.
    bool newTexture;
};

// RunBaseScript runs entry 0 for GTYPE_NPC_GUARD_ID0 and entry 1 for GTYPE_NPC_GUARD_ID2. Only
// entry 1 swaps the texture, and its f lies at -5000, far off the scene.
const GuardScene kGuards[2] = {
    {0, Vec3(21.5f, 0, 97.5f), Vec3(30, 0, 86), 4, 5, Vec3(32, 0, 88), GTYPE_NPC_MERCS_ID0, Vec3(40, 0, 75), false},
    {1, Vec3(72, 0, 97), Vec3(-5000, 0, -5000), 6, 7, Vec3(62, 0, 88), GTYPE_NPC_MERCS_ID1, Vec3(55, 0, 75), true},
};

// Steps through guard->scriptStep: 0 waits for the quest flag, 1 waits for the player's walk, 2
// waits out a delay and restages the scene, 3 hands control back. At -1 the guard does nothing
// more.
void RunGuard(CUnit* guard, const GuardScene& s)
{
    CUnit* player = g_PlayerObject;
    // Without a player the step is unchanged, so the same step is tried again on the next call.
    if (!player) return;
    switch (guard->scriptStep) {
    case 0:
        if (g_LocationDirector.questFlags[s.flag] == 1) {
            // Clearing the flag makes the trigger fire only once per setting.
            g_LocationDirector.questFlags[s.flag] = 0;
            Interface(0, 0, -1);
            ClearOrbit();
            WalkTo(player, s.g);
            Face(guard, s.f);
            Fade();
            // If no captain exists, the scene goes on without marking lines.
            if (CUnit* captain = CObjectList::FindByType(GTYPE_NPC_CAPTAIN_ID0)) {
                captain->radioDialog.MarkLine(s.line1, 1);
                captain->radioDialog.MarkLine(s.line2, 1);
            }
            guard->scriptStep = 1;
        }
        break;
    case 1:
        if (Idle(player)) {
            // The delay is kept in orderVector.y. A player who stopped 0.6 from g gets 3; one who
            // stopped 1.5 away gets 6.
            guard->orderVector.y = Dist(player->position, s.g) <= 1.0f ? 3.0f : 6.0f;
            guard->scriptStep = 2;
        }
        break;
    case 2:
        if (Wait(guard) > guard->orderVector.y) {
            // textureCount is a float, checked so it never drops below zero. Slot 0 is released
            // and set to -1 before the new bitmap is loaded into the same slot.
            if (s.newTexture && player->textureCount >= 1.0f) {
                g_D3DRender.ReleaseTexture(player->textureIds[0]);
                player->textureIds[0] = -1;
                player->textureCount -= 1.0f;
                player->AddTexture(0, "Data/Planet/Creatures/Human/Intro 02/Hero/Main02.bmp", 0);
            }
            // Placing the player at g first means the walk to h starts from g, wherever the player
            // actually stopped.
            Place(player, s.g);
            WalkTo(player, s.h);
            OrbitPlayer();
            FadeIn();
            // A missing mercenary is skipped; the player's part of the scene still runs.
            if (CUnit* m = CObjectList::FindByType(s.mercKind)) {
                Place(m, s.mercAt);
                m->SetOrder(ACTION_FOLLOW, player, nullptr, 0);
            }
            guard->scriptStep = 3;
        }
        break;
    case 3:
        if (Idle(player)) {
            Interface(1, 1, -1);
            ClearOrbit();
            guard->scriptStep = -1;
        }
        break;
    default:
        break;
    }
}

// ---- Location 111: the mercenaries met at the base ----
void RunBaseMercenary(CUnit* m)
{
    const Vec3 exit(30.0f, 0.0f, 1.0f);
    switch (m->scriptStep) {
    case 0:
        Place(m, Vec3());
        m->pilot.voicePitch = 100;
        m->scriptStep = 1;
        break;
    case 1:
    case -1:
        if (m->inRadioTalk) m->scriptStep = 2;
        break;
    case 2:
        if (!m->inRadioTalk) {
            WalkTo(m, exit);
            m->scriptStep = 3;
        }
        break;
    case 3:
        if (Idle(m)) {
            // A mercenary that stopped within 3 units of the exit goes back to the origin; one
            // held up farther away stays where it stopped.
            if (Dist(m->position, exit) <= 3.0f) Place(m, Vec3());
            m->scriptStep = -1;
        }
        break;
    default:
        break;
    }
}

// ---- Location 111: the landing craft ----
void RunLandingCraft(CUnit* craft, float dt)
{
    switch (craft->scriptStep) {
    case 0:
        Place(craft, Vec3(80.0f, 50.0f, 55.0f), -kPi / 2.0f);
        break;
    case 1:
        craft->PlanetActMove(dt);
        if (Idle(craft)) {
            craft->PlaySoundSlot(6, 0);
            if (CUnit* captain = CObjectList::FindByType(GTYPE_NPC_CAPTAIN_ID0)) {
                WalkTo(captain, Vec3(37.0f, 0.0f, 71.5f));
                captain->scriptStep = 2;
            }
            Camera().StartLetterbox(0, 3.0f);
            // Setting targetPoint to the arrival point lets PlanetActStay hold the craft where it
            // landed.
            craft->targetPoint = craft->position;
            craft->scriptStep = 2;
        }
        break;
    case 2:
        craft->PlanetActStay(dt);
        // The craft turns slowly on the spot: 50 units of dt add one radian.
        craft->rotation.y += dt / 50.0f;
        break;
    case 3:
        craft->PlanetActMove(dt);
        if (Idle(craft)) craft->scriptStep = -1;
        break;
    default:
        break;
    }
}

// The departure shared by both operators. It locks planet clicks, turns the player toward +x,
// sends the operator to the desk side at x 23.5, and opens the lift door. The mercenaries are sent
// out only when asked.
void StartLeaveTaking(CUnit* op, CUnit* player, CAttachedEffect* door, bool mercenariesOut)
{
    g_PlanetClicksEnabled = 0;
    Face(player, Vec3(1000.0f, 0.0f, 40.0f));
    WalkTo(op, Vec3(23.5f, 0.0f, 40.0f));
    Interface(-1, 0, 0);
    OrbitPlayer();
    OpenDoor(door);
    if (mercenariesOut) SendMercenariesOut();
}

// The player's leave after the mercenaries went out through the lift: the lamp blinks until
// they are gone, then the player walks into the lift.
bool WalkOutAfterTheMercenaries(CUnit* op, CUnit* player)
{
    // The lamp blinks on every call, including the one that returns true. The caller advances its
    // step on true, so the walk is issued only once.
    BlinkSignalLamp(op);
    if (!MercenariesAtStep(-1)) return false;
    player->collisionFlag = 0;
    WalkTo(player, Vec3(40.0f, 0.0f, 40.0f));
    return true;
}

// ---- Location 201: the operator of the second space intro ----
void Converse(CUnit* op, CUnit* player, const Vec3& playerSpot, int next)
{
    // The walk is reissued only if the player is idle, more than 2.5 from the operator, and not
    // already headed for playerSpot (within 0.1). Repeated calls therefore send no duplicate
    // orders.
    if (Idle(player) && Dist(player->position, op->position) > 2.5f &&
        Dist(player->targetPoint, playerSpot) > 0.1f)
        WalkTo(player, playerSpot);
    if (Idle(op) && Idle(player)) {
        Interface(1, 1, -1);
        Talk(player, op);
        op->scriptStep = next;
    }
}

// Steps 0–2 bring the player out of the lift. Steps 3–8 alternate talks with the operator's walks.
// Steps 9–11 return the operator to the desk and wait for the end. Steps 12–14 leave by the lift.
void RunIntroOperator(CUnit* op, float)
{
    CUnit* player = g_PlayerObject;
    if (!player) return;
    CUnit* lift = nullptr;
    // LiftDoor also fills lift. Either pointer may come back null, and step 2 checks both before
    // using them.
    CAttachedEffect* door = LiftDoor(&lift);
    // The step is copied so that cases 3, 5 and 7 can derive their target index and next step from
    // it.
    const int step = op->scriptStep;
    switch (step) {
    case 0:
        op->pilot.voicePitch = 100;
        player->collisionFlag = 0;
        CameraAt(Vec3(4.0f, 30.0f, 40.0f), Vec3(34.0f, 0.0f, 40.0f));
        g_PlanetClicksEnabled = 0;
        OrbitAround(Vec3(34.0f, 0.0f, 40.0f));
        FadeIn();
        Camera().StartLetterbox(1, 0.0f);
        Interface(-1, 0, 0);
        Place(player, Vec3(40.0f, 0.0f, 40.0f));
        OpenDoor(door);
        op->scriptStep = 1;
        break;
    case 1:
        if (DoorOpen(door)) {
            WalkTo(player, Vec3(30.0f, 0.0f, 42.0f));
            op->scriptStep = 2;
        }
        break;
    case 2:
        // The door is closed only once the player is more than 4 units from the lift and the door
        // has state 1 with requestedState -1.
        if (lift && door && Dist(player->position, lift->position) > 4.0f && door->doorState == 1 &&
            door->requestedState == -1) {
            CloseDoor(door);
            Camera().StartLetterbox(0, 3.0f);
        }
        if (Idle(player)) {
            player->collisionFlag = 1;
            Talk(player, op);
            op->scriptStep = 3;
        }
        break;
    case 3:
    case 5:
    case 7:
        if (TalkEnded(player)) {
            Interface(0, 0, -1);
            static const Vec3 opTo[] = {Vec3(25, 0, 43), Vec3(46, 0, 44), Vec3(34, 0, 44)};
            // The index is (step - 3) / 2. For example, step 5 gives 1, which sends the operator
            // to (46, 0, 44).
            WalkTo(op, opTo[(step - 3) / 2]);
            // Only the first of the three walks moves the player as well.
            if (step == 3) WalkTo(player, Vec3(25.0f, 0.0f, 41.5f));
            OrbitPlayer();
            op->scriptStep = step + 1;
        }
        break;
    case 4:
        // The same as Converse, without the player's walk: both must be idle before the talk
        // starts.
        if (Idle(op) && Idle(player)) {
            Interface(1, 1, -1);
            Talk(player, op);
            op->scriptStep = 5;
        }
        break;
    case 6:
        Converse(op, player, Vec3(46.0f, 0.0f, 42.5f), 7);
        break;
    case 8:
        Converse(op, player, Vec3(35.5f, 0.0f, 43.0f), 9);
        break;
    case 9:
        if (TalkEnded(player)) {
            ClearOrbit();
            WalkTo(op, Vec3(25.0f, 0.0f, 43.0f));
            op->scriptStep = 10;
        }
        break;
    case 10:
        if (Idle(op)) {
            Face(op, Vec3(1000.0f, 0.0f, 43.0f));
            op->scriptStep = 11;
        }
        break;
    case 11:
        // "I'm leaving" at the desk ends the visit as the mission's end does.
        if (g_LocationDirector.missionOver || g_LocationDirector.outDockingRequested) {
            // The request is consumed so the departure starts only once.
            g_LocationDirector.outDockingRequested = 0;
            StartLeaveTaking(op, player, door, true);
            op->scriptStep = 12;
        }
        break;
    case 12:
        if (WalkOutAfterTheMercenaries(op, player)) op->scriptStep = 13;
        break;
    case 13:
        BlinkSignalLamp(op);
        if (Idle(player)) op->scriptStep = 14;
        break;
    case 14:
        // Step 14 is never left here; LeaveByLift runs on every call.
        LeaveByLift(player, op, door);
        break;
    default:
        break;
    }
}

// ---- The desk operator of a docked station ----
CUnit* ShownStation() { return CObjectList::FindPlayerDockStation(); }

// The search runs with g_WorldIndex at 1 and restores the saved index before returning, so the
// rest of the frame keeps the caller's world.
bool CargoStationNear(CUnit* player)
{
    const int saved = g_WorldIndex;
    g_WorldIndex = 1;
    CUnit* s = CObjectList::FindNearestStationTwin(100000.0f, player);
    g_WorldIndex = saved;
    return s != nullptr;
}

// Scans world 1's unit list and returns true on the first space ship of either of the two listed
// kinds.
bool MercenaryShipOut()
{
    for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i) {
        const CUnit* u = CObjectList::units[1][i];
        if (u->objectClass == GCLASS_SPACE_SHIP && (u->kind == 20301 || u->kind == 20302)) return true;
    }
    return false;
}

void RetireOrOffer(CUnit* op, bool retire)
{
    for (int n : {6, 7}) {
        if (retire) op->radioDialog.MarkLine(n, 1);
        else op->radioDialog.ResetLineFlags(n);
    }
}


// The mercenaries' ships of sector 12 leave with them: each docked ship whose person is a
// finished mercenary is told to launch in a second.
void LaunchFinishedMercenaries()
{
    // Only interiors with g_LocationKind 2 launch mercenary ships.
    if (g_LocationKind != 2) return;
    CUnit* station = ShownStation();
    if (!station) return;
    const int w = g_WorldIndex;
    for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i) {
        const CUnit* m = CObjectList::units[w][i];
        // Only mercenaries whose script has ended (step -1) count as finished.
        if (!IsMercenary(m) || m->scriptStep != -1) continue;
        // The loop is bounded by both dockedCount and kMaxDocked. A docked ship matches when its
        // slot's personId equals the mercenary pilot's objectId.
        for (int d = 0; d < station->dockedCount && d < kMaxDocked; ++d)
            if (station->dockedUnits[d] && station->slotIds[d].personId == m->pilot.objectId)
                station->dockedUnits[d]->dockTime = 1;
    }
}

// Steps 0–4 bring the player in: the first arrival after the location starts goes to a talk, and
// any later one gets control back. Step 5 is the desk's loop. Steps 6–7 are a plain departure, and
// steps 8–11 the departure at mission end.
void RunDeskOperator(CUnit* op, float)
{
    CUnit* player = g_PlayerObject;
    if (!player) return;
    CAttachedEffect* door = LiftDoor();
    // Location 12 swaps the cargo-station test for questFlags[0] and adds the launch of finished
    // mercenaries on departure.
    const bool sector12 = g_LocationDirector.locationId == 12;
    switch (op->scriptStep) {
    case 0:
        op->pilot.voicePitch = 100;
        player->collisionFlag = 0;
        CameraAt(Vec3(30.0f, 30.0f, 12.0f), Vec3(30.0f, 0.0f, 42.0f));
        g_PlanetClicksEnabled = 0;
        {
            const Vec3 c(30.0f, 0.0f, 42.0f);
            Camera().SetOrbitAround(1, 50.0f, 0.2f, 1, &c);
        }
        FadeIn();
        Camera().StartLetterbox(0, 0.0f);
        Interface(-1, 0, 0);
        Place(player, Vec3(38.5f, 0.0f, 40.0f));
        if (sector12) {
            if (!g_LocationDirector.questFlags[0]) RetireOrOffer(op, true);
        } else if (CargoStationNear(player)) {
            RetireOrOffer(op, true);
        }
        // At a location's start, every mercenary in the current world is set to step 100, which
        // brings it in through the lift in RunInteriorMercenary.
        if (g_LocationDirector.locationStarted) {
            const int w = g_WorldIndex;
            for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i)
                if (IsMercenary(CObjectList::units[w][i])) CObjectList::units[w][i]->scriptStep = 100;
        } else {
            for (int n : {0, 1, 2}) op->radioDialog.MarkLine(n, 1);
        }
        OpenDoor(door);
        op->scriptStep = 1;
        break;
    case 1:
        if (DoorOpen(door)) {
            WalkTo(player, Vec3(36.5f, 0.0f, 40.0f));
            op->scriptStep = 2;
        }
        break;
    case 2:
        if (Idle(player)) {
            CloseDoor(door);
            // locationStarted is cleared here, so only the first arrival walks to the desk spot
            // and talks.
            if (g_LocationDirector.locationStarted) {
                g_LocationDirector.locationStarted = 0;
                WalkTo(player, Vec3(30.0f, 0.0f, 41.5f));
                op->scriptStep = 4;
            } else {
                WalkTo(player, Vec3(34.0f, 0.0f, 40.0f));
                op->scriptStep = 3;
            }
        }
        break;
    case 3:
        if (Idle(player)) {
            player->collisionFlag = 1;
            Interface(1, 1, 1);
            ClearOrbit();
            op->scriptStep = 5;
        }
        break;
    case 4:
        if (Idle(player)) {
            player->collisionFlag = 1;
            Talk(player, op);
            op->scriptStep = 5;
        }
        break;
    case 5: {
        // The desk checks, in a 100 ms window every 3 s.
        if (uint32_t(g_GameClock.gameTime) % 3000u < 100u) {
            if (sector12) {
                if (g_LocationDirector.questFlags[0]) RetireOrOffer(op, false);
            } else if (g_GameMode == 2) {
                // When the own player is the session's only player, the mission ends at once. The
                // break leaves case 5 before the missionOver handling below runs this frame.
                if (g_Network.session.playerCount == 1 && g_Network.session.ownIndex == g_Network.session.playerIds[0]) {
                    BackToSpace();
                    g_LocationDirector.missionOver = 1;
                    op->scriptStep = -1;
                    break;
                }
            } else if (!CargoStationNear(player)) {
                RetireOrOffer(op, false);
            }
        }
        // The operator's alert flag: it has just told the player that mercenaries are still
        // out. A mission-complete answer to that ends the mission anyway; any other ends the
        // warning.
        if (!g_CommMode && !g_LocationDirector.missionOver) op->alertFlag = 0;
        if (g_LocationDirector.missionOver) {
            if (sector12) {
                g_LocationDirector.questFlags[1] = 1;
                op->scriptStep = 8;
            } else if (MercenaryShipOut() && !op->alertFlag) {
                CCamera& c = Camera();
                c.FrameTalk((op->position + player->position) * 0.5f, 0.1f);
                g_DialogBox.StartTalk(op, 7);
                op->alertFlag = 1;
                g_LocationDirector.missionOver = 0;
            } else {
                op->scriptStep = 8;
            }
        } else if (g_LocationDirector.outDockingRequested) {
            g_LocationDirector.outDockingRequested = 0;
            // The plain departure sends no mercenaries out (false) and continues at step 6.
            StartLeaveTaking(op, player, door, false);
            op->scriptStep = 6;
        }
        break;
    }
    case 6:
        if (MercenariesAtStep(0)) {
            player->collisionFlag = 0;
            WalkTo(player, Vec3(40.0f, 0.0f, 40.0f));
            OpenDoor(door);
            op->scriptStep = 7;
        }
        break;
    case 7:
        // The player's own script is ended once it is idle and the door is open. LeaveByLift runs
        // on every call in step 7.
        if (Idle(player) && DoorOpen(door)) player->scriptStep = -1;
        LeaveByLift(player, op, door);
        break;
    case 8:
        StartLeaveTaking(op, player, door, true);
        op->scriptStep = 9;
        break;
    case 9:
        if (WalkOutAfterTheMercenaries(op, player)) op->scriptStep = 10;
        break;
    case 10:
        BlinkSignalLamp(op);
        // In sector 12, once the player is more than 2 units away, the operator also walks to the
        // lift spot. The targetPoint check keeps the order from being reissued.
        if (sector12 && Idle(op) && Dist(op->position, player->position) > 2.0f &&
            Dist(op->targetPoint, Vec3(40.0f, 0.0f, 40.0f)) > 0.1f) {
            op->collisionFlag = 0;
            WalkTo(op, Vec3(40.0f, 0.0f, 40.0f));
        }
        if (Idle(player)) op->scriptStep = 11;
        break;
    case 11:
        if (!Idle(op)) break;
        // Runs on every frame while these conditions hold, setting dockTime to 1 again each time.
        // A null door counts as closed for the state test.
        if (sector12 && DoorClosed(door) && Idle(player) && (!door || door->doorState == 0)) LaunchFinishedMercenaries();
        LeaveByLift(player, op, door);
        break;
    default:
        break;
    }
}

// ---- Interior mercenaries 2200 and 2201 ----
void WanderStep(CUnit* u)
{
    if (!Idle(u)) return;
    if (u->orderVector.y == 0.0f) {
        u->orderVector.y = float(GameLocalRand() % 10);
        if (u->orderVector.y == 0.0f) u->orderVector.y = 0.001f;
    } else if (Wait(u) >= u->orderVector.y) {
        u->orderVector.y = 0.0f;
        Vec3 p;
        // If no free point is found, the next idle call draws a new delay.
        if (g_World.navGrid.RandomFreePoint(&p)) WalkTo(u, p);
    }
}

void IntoTheLift(CUnit* m, const CUnit* lift)
{
    m->collisionFlag = 0;
    // The target is offset from the lift by 0–1 on x and -0.5 to 0.5 on z, in steps of 0.01, so
    // several mercenaries do not share one point.
    WalkTo(m, lift->position + Vec3(float(GameLocalRand() % 101) * 0.01f, 0.0f, float(GameLocalRand() % 101) * 0.01f - 0.5f));
    m->scriptStep = 201;
}

// Step 0 wanders. Steps 100–103 enter through the lift. Steps 200–201 leave through it and end at
// -1.
void RunInteriorMercenary(CUnit* m)
{
    CUnit* lift = nullptr;
    CAttachedEffect* door = LiftDoor(&lift);
    switch (m->scriptStep) {
    case 0:
        if (!m->inRadioTalk) WanderStep(m);
        break;
    case 100: {
        // x falls in 39–41 and z in 38.5–41.5, near the lift.
        const float x = 39.0f + float(GameLocalRand() % 201) * 0.01f;
        const float z = 40.0f + float(GameLocalRand() % 301) * 0.01f - 1.5f;
        Place(m, Vec3(x, 0.0f, z));
        Face(m, Vec3(-1000.0f, 0.0f, 40.0f));
        m->collisionFlag = 0;
        m->scriptStep = 101;
        break;
    }
    case 101:
        // Without a door the mercenary goes on at once. Otherwise it waits until no open request
        // is pending and the door is either closed or requested closed.
        if (!door || (door->requestedState != 1 && (door->doorState == 0 || door->requestedState == 0))) {
            OpenDoor(door);
            m->scriptStep = 102;
        }
        break;
    case 102:
        if (DoorOpen(door)) {
            WalkTo(m, Vec3(36.5f, 0.0f, 40.0f));
            m->scriptStep = 103;
        }
        break;
    case 103:
        if (Idle(m)) {
            m->collisionFlag = 1;
            // A delay of 1 is already set, so WanderStep waits before the first walk.
            m->orderVector.y = 1.0f;
            m->timers[2] = 0;
            CloseDoor(door);
            m->scriptStep = 0;
        }
        break;
    case 200:
        if (!lift) {
            m->scriptStep = -1;  // nowhere to leave by: done
        } else if (Dist(m->position, lift->position) <= 3.0f) {
            IntoTheLift(m, lift);
        } else if (Idle(m)) {
            const Vec3 q = lift->position - Vec3(3.5f, 0.0f, 0.0f);
            if (Dist(m->position, q) > 0.75f) WalkTo(m, q);
            else if (DoorOpen(door)) IntoTheLift(m, lift);
        }
        break;
    case 201:
        if (Idle(m)) m->scriptStep = -1;
        break;
    default:
        break;
    }
}

// ---- Technician 2100 ----
// Without its chair or console the technician stays where it is.
void TechnicianLost(CUnit* t) { t->scriptStep = -1; }

void RunTechnician(CUnit* t)
{
    switch (t->scriptStep) {
    case 0:
        // Values 51–100 (50 of 101) start at the chair; 0–50 start at the console. After that the
        // cycle is chair, console, chair.
        t->scriptStep = GameLocalRand() % 101 > 50 ? 1 : 4;
        break;
    case 1: {
        CUnit* chair = FindNamed(t, "Кресло оператора", "Object not found!");
        if (!chair) return TechnicianLost(t);
        WalkTo(t, chair->position + Row(chair->worldMatrix, 2) * 0.55f);
        t->scriptStep = 2;
        break;
    }
    case 2:
        if (Idle(t)) {
            // The chair is looked up again from the technician's current position, so it can be a
            // different chair than the one walked to.
            CUnit* chair = CObjectList::FindNearestByName(t->position, "Кресло оператора");
            if (!chair) return TechnicianLost(t);
            const Vec3 seat = chair->position + Row(chair->worldMatrix, 2) * 0.55f;
            // Stopping within 0.5 of the seat sits the technician down and faces it along the
            // chair's row 2. Otherwise it moves on to the console.
            if (Dist(t->position, seat) <= 0.5f) {
                Place(t, seat);
                Face(t, chair->position + Row(chair->worldMatrix, 2) * 10000.0f);
                Stamp(t);
                t->scriptStep = 3;
            } else {
                t->scriptStep = 4;
            }
        }
        break;
    case 3:
        // Half a second after the Stamp, the technician takes the chair's exact rotation.
        if (g_GameClock.SecondsSince(t->timers[2]) > 0.5f) {
            if (CUnit* chair = CObjectList::FindNearestByName(t->position, "Кресло оператора")) t->rotation = chair->rotation;
            t->SetOrder(ACTION_GUARD, nullptr, nullptr, 0);
            t->scriptStep = 4;
        }
        break;
    case 4:
        if (Idle(t)) {
            CUnit* console = FindNamed(t, "Пульт тех.управления", "Computer not found!");
            if (!console) return TechnicianLost(t);
            const CMesh* mesh = console->meshCount > 0 ? console->meshes[0] : nullptr;
            const int n = mesh ? mesh->m_PointCount[MESH_POINTS_COCKPIT] : 0;
            if (n <= 0) {
                ReportMissing("Operator place", "Operator place on computer not found!");
                return TechnicianLost(t);
            }
            // A random cockpit point of the console's first mesh is chosen. Its index is kept in
            // transportEndIds[0] so step 5 can find the same point again.
            t->transportEndIds[0] = GameLocalRand() % n;
            WalkTo(t, Vec3TransformCoord(mesh->m_Points[MESH_POINTS_COCKPIT][t->transportEndIds[0]], console->worldMatrix));
            t->scriptStep = 5;
        }
        break;
    case 5:
        if (Idle(t)) {
            CUnit* console = CObjectList::FindNearestByName(t->position, "Пульт тех.управления");
            const CMesh* mesh = console && console->meshCount > 0 ? console->meshes[0] : nullptr;
            const int i = t->transportEndIds[0];
            // The index is checked again against the console found now. If it no longer fits, the
            // technician goes back to the chair step.
            if (!mesh || i < 0 || i >= mesh->m_PointCount[MESH_POINTS_COCKPIT]) {
                t->scriptStep = 1;
                break;
            }
            const Vec3 p = Vec3TransformCoord(mesh->m_Points[MESH_POINTS_COCKPIT][i], console->worldMatrix);
            if (Dist(t->position, p) <= 0.5f) {
                Place(t, p);
                t->rotation = console->rotation;
                // Adding half a turn to the console's rotation turns the technician the other way.
                t->rotation.y += kPi;
                t->SetOrder(ACTION_ATTACK, nullptr, nullptr, 0);
                t->PlaySoundSlot(ACTION_ATTACK, 1);
                t->scriptStep = 6;
            } else {
                t->scriptStep = 1;
            }
        }
        break;
    case 6:
        if (Idle(t)) {
            // The loop sound started with the attack order is stopped when the order ends.
            t->StopLoopSound();
            t->scriptStep = 1;
        }
        break;
    default:
        break;
    }
}

// ---- Wandering person 1900 ----
void RunWanderer(CUnit* u)
{
    // About once in 400 calls, the stay sound starts if it is not already playing.
    if (GameLocalRand() % 400 == 0 && !u->IsStaySoundPlaying()) u->PlaySoundSlot(ACTION_STAY, 0);
    if (u->IsStaySoundPlaying()) {
        // The sound follows the unit: the bounds centre, scaled per axis by scale2, is moved into
        // world space.
        const Vec3 c(u->boundsCentre.x * u->scale2.x, u->boundsCentre.y * u->scale2.y, u->boundsCentre.z * u->scale2.z);
        u->actionSounds[ACTION_STAY]->SetPosition(Vec3TransformCoord(c, u->worldMatrix));
    }
    WanderStep(u);
}

// ---- The hero's walk to the desk and the station menu ----
void RunHeroToDesk(CUnit* hero)
{
    // This script starts at step 100, not 0; step 0 does nothing here.
    const Vec3 desk(23.3f, 0.0f, 40.0f);
    switch (hero->scriptStep) {
    case 100:
        WalkTo(hero, desk);
        hero->scriptStep = 101;
        break;
    case 101:
        if (!Idle(hero)) break;
        // A hero that stopped more than 1 unit from the desk is sent again, for as many tries as
        // it takes.
        if (Dist(hero->position, desk) > 1.0f) {
            WalkTo(hero, desk);
            break;
        }
        Interface(0, 0, 0);
        Face(hero, Vec3(-1000.0f, 0.0f, 40.0f));
        ClearOrbit();
        Camera().StartFlyTo(Vec3(21.0f, 0.0f, 40.0f), Vec3(31.0f, 10.0f, 40.0f), 1.0f);
        Fade(1.0f);
        hero->scriptStep = 102;
        break;
    case 102:
        // The station menu opens only after the camera's flight has ended.
        if (!Camera().moveActive) {
            CStationMenu::SetActive(1);
            g_PointerEnabled = 1;
            FadeIn(1.0f);
            hero->scriptStep = 103;
        }
        break;
    case 103:
        // Leaving the menu walks the hero back out and restores the orbiting camera.
        if (!g_StationMenuActive) {
            WalkTo(hero, Vec3(30.0f, 0.0f, 40.0f));
            CameraAt(Vec3(51.0f, 30.0f, 40.0f), Vec3(21.0f, 0.0f, 40.0f));
            Camera().OrbitObject(hero, 50.0f, -0.3f);
            FadeIn(2.0f);
            g_PointerEnabled = 0;
            hero->scriptStep = 104;
        }
        break;
    case 104:
        if (Idle(hero)) {
            ClearOrbit();
            Interface(1, 1, 1);
            hero->scriptStep = -1;
        }
        break;
    default:
        break;
    }
}

}  // namespace

// Dispatches the base's scripts by id: the two guards share RunGuard with their own scene data.
void RunBaseScript(CUnit* u, int scriptId, float dt)
{
    switch (scriptId) {
    case GTYPE_NPC_GUARD_ID0: RunGuard(u, kGuards[0]); break;
    case GTYPE_NPC_GUARD_ID2: RunGuard(u, kGuards[1]); break;
    case GTYPE_NPC_MERCS_ID0:
    case GTYPE_NPC_MERCS_ID1: RunBaseMercenary(u); break;
    case GTYPE_VEHICLE_ONAIR_ID1: RunLandingCraft(u, dt); break;
    default: break;
    }
}

// The tests are independent ifs, so one unit can run more than one script in a frame. The vehicle
// test uses u->kind, not scriptId.
void RunInteriorScripts(CUnit* u, int scriptId, float dt)
{
    const int location = g_LocationDirector.locationId;
    if (location == 201 && scriptId == GTYPE_NPC_BASEKEEPER) RunIntroOperator(u, dt);
    if (location != 200 && location != 201 && scriptId == GTYPE_NPC_BASEKEEPER && g_GameMode >= 0 && g_GameMode <= 2)
        RunDeskOperator(u, dt);
    if (g_LocationKind == 2 && (scriptId == GTYPE_NPC_MERCS_ID0 || scriptId == GTYPE_NPC_MERCS_ID1))
        RunInteriorMercenary(u);
    if (scriptId == 32) RunHeroToDesk(u);
    if (scriptId == GTYPE_NPC_MOVED_ID0) RunWanderer(u);
    if (scriptId == GTYPE_NPC_TECH_ID0) RunTechnician(u);
    // A vehicle at step 0 flies to the point of its last order.
    if ((u->kind == GTYPE_VEHICLE_ONAIR_ID0 || u->kind == GTYPE_VEHICLE_ONAIR_ID1) && u->scriptStep == 0)
        u->PlanetActMove(dt);
}

}  // namespace PlanetScene
