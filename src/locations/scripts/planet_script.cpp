// The planet world's scene scripts: the step machinery and shared actions, the first
// planet intro (110), the hero's walk in the station of the first space intro (200) and
// the captain of the mercenaries' base (111). Each step acts once, stamps the time and
// moves on; later steps wait for a time, an order finished, a talk ended or a flag.
#include "locations/scripts/planet_scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "app/settings.h"
#include "app/winmain.h"
#include "audio/audio_manager.h"
#include "audio/sound.h"
#include "flight_ui/comm_window.h"
#include "flight_ui/cursor.h"
#include "flight_ui/game_interface.h"
#include "flight_ui/subtitles.h"
#include "locations/location_director.h"
#include "platform/crt/rand.h"
#include "platform/win/message_box.h"
#include "render/camera.h"
#include "render/light.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/attached_effect.h"
#include "world/objects/unit.h"
#include "world/world.h"

namespace PlanetScene {

namespace {
constexpr float kPi = 3.14159265f;
// Used by Place in step 12 of the first planet intro to move the hero out of the scene. Step 0
// uses the same point for the guide, written out in full.
const Vec3 kOffScene(-10.0f, 0.0f, -10.0f);
}  // namespace

CCamera& Camera() { return g_World.Camera(); }

// Seconds since the stamp in timers[2]. A step that does not call Stamp keeps counting from the
// last stamp, so several steps can share one running count.
float Wait(const CUnit* u) { return g_GameClock.SecondsSince(u->timers[2]); }

// Stores the current clock time in timers[2], the value Wait counts from.
void Stamp(CUnit* u) { u->timers[2] = g_GameClock.NowMs(); }

// A null unit counts as not idle, so a step that waits on a missing unit never moves on through
// this test.
bool Idle(const CUnit* u) { return u && u->orderType == ACTION_STAY; }

// Sets position and drawPosition together and also resets destination and targetPoint to the same
// point. After clearing the waypoints, the unit has nothing left to walk back towards.
void Place(CUnit* u, const Vec3& p)
{
    if (!u) return;
    u->position = u->drawPosition = p;
    u->destination = u->targetPoint = p;
    u->ClearWaypoints();
}

// Same as the plain Place, and also sets the yaw: 0 and kPi face opposite ways along z in the
// scenes below.
void Place(CUnit* u, const Vec3& p, float heading)
{
    if (!u) return;
    Place(u, p);
    u->rotation.y = heading;
}

void WalkTo(CUnit* u, const Vec3& p)
{
    if (u) u->SetOrder(ACTION_MOVE, &p, nullptr, 0);
}

void Face(CUnit* u, const Vec3& p)
{
    if (u) u->SetOrder(ACTION_STAY, &p, nullptr, 0);
}

// Turns on clicks, the pointer and the interface box, and orders the hero to follow the speaker.
// TalkEnded later watches the end of that follow.
void Talk(CUnit* hero, CUnit* speaker)
{
    g_PlanetClicksEnabled = 1;
    if (hero && speaker) hero->SetOrder(ACTION_FOLLOW, speaker, nullptr, 0);
    g_PointerEnabled = 1;
    g_GameInterface.shown = 1;
}

bool TalkEnded(const CUnit* follower)
{
    // The follower is still on its way while its follow has not reached the talk.
    if (follower && follower->orderType == ACTION_FOLLOW && follower->orderSubState < 2) return false;
    // With a null follower, or once the follow has reached sub-state 2, only g_CommMode decides:
    // the talk has ended when it is 0.
    return g_CommMode == 0;
}

void OrbitAround(const Vec3& centre) { Camera().SetOrbitAround(1, 50.0f, 0.15f, 1, &centre); }

// With no player object, the camera orbits without a target object.
void OrbitPlayer()
{
    if (g_PlayerObject) Camera().OrbitObject(g_PlayerObject, 50.0f, 0.15f);
    else Camera().SetOrbit(1, 50.0f, 0.15f, 1);
}

void ClearOrbit() { Camera().SetOrbitAround(0, 0.0f, 0.0f, 0, nullptr); }

void Fade(float seconds) { Camera().StartFade(seconds, 1, 1, 0); }

void FadeIn(float seconds) { Camera().StartFade(seconds, 0, 1, 0); }

// Rebuilds the view matrices from the new eye and look-at points and keeps the camera's current up
// vector.
void CameraAt(const Vec3& eye, const Vec3& lookAt)
{
    CCamera& c = Camera();
    c.eye = eye;
    c.lookAt = lookAt;
    c.SetMatrices(eye, lookAt, c.up);
}

// A negative argument leaves that setting as it is. For example, Interface(-1, 0, 0) keeps the
// click state and hides both the pointer and the box.
void Interface(int clicks, int pointer, int box)
{
    if (clicks >= 0) g_PlanetClicksEnabled = clicks;
    if (pointer >= 0) g_PointerEnabled = pointer;
    if (box >= 0) g_GameInterface.shown = box;
}

// Requests location kind 1 for the folder of the current location.
void BackToSpace() { g_World.RequestLocationKind(1, g_World.locationFolder); }

// Takes the first unit of the station-lift type. The lift goes to *lift only when a pointer is
// given. The result is null when there is no lift or the lift has no gate door.
CAttachedEffect* LiftDoor(CUnit** lift)
{
    CUnit* l = CObjectList::FindByType(GTYPE_STATION_LIFT);
    if (lift) *lift = l;
    return l ? l->FindGateDoor() : nullptr;
}

// A null door counts as both open and closed, so scripts in places with no lift do not stall. A
// real door passes only when its state matches and requestedState is -1.
bool DoorOpen(const CAttachedEffect* door) { return !door || (door->doorState == 1 && door->requestedState == -1); }

bool DoorClosed(const CAttachedEffect* door) { return !door || (door->doorState == 0 && door->requestedState == -1); }

// The 1 and 0 passed here are the doorState values that DoorOpen and DoorClosed then wait for.
void OpenDoor(CAttachedEffect* door)
{
    if (door) door->SetSoundState(1);
}

void CloseDoor(CAttachedEffect* door)
{
    if (door) door->SetSoundState(0);
}

// Checks every unit of either mercenary type in the current world. It returns true when there are
// no mercenaries at all.
bool MercenariesAtStep(int step)
{
    const int w = g_WorldIndex;
    for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i) {
        const CUnit* u = CObjectList::units[w][i];
        if ((u->kind == GTYPE_NPC_MERCS_ID0 || u->kind == GTYPE_NPC_MERCS_ID1) && u->scriptStep != step) return false;
    }
    return true;
}

// Each mercenary gets a stay order with no target and script step 200.
void SendMercenariesOut()
{
    const int w = g_WorldIndex;
    for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i) {
        CUnit* u = CObjectList::units[w][i];
        if (u->kind != GTYPE_NPC_MERCS_ID0 && u->kind != GTYPE_NPC_MERCS_ID1) continue;
        u->SetOrder(ACTION_STAY, nullptr, nullptr, 0);
        u->scriptStep = 200;
    }
}

// Does nothing when no lamp of that name lies within 1000 units of the unit. Otherwise the lamp's
// light-source effects pulse in brightness.
void BlinkSignalLamp(const CUnit* near)
{
    if (!near) return;
    CUnit* lamp = CObjectList::FindNearestByName(near->position, "Сигнальная лампа");
    if (!lamp || Vec3Length(lamp->position - near->position) > 1000.0f) return;
    // gameTime modulo 2001 gives 0..2000, scaled to 0..2.0.
    float b = float(uint32_t(g_GameClock.gameTime) % 2001u) * 0.001f;
    // Values above 1 are folded back, so b rises from 0 to 1 and falls back again. For example,
    // gameTime 5400 gives 1398, then 1.398, and 2 − 1.398 = 0.602.
    if (b > 1.0f) b = 2.0f - b;
    for (int i = 0; i < lamp->effectCount && i < kMaxUnitEffects; ++i) {
        CAttachedEffect* e = lamp->effects[i];
        if (!e || e->kind != GEFFECT_LIGHTSOURCE) continue;
        // Both colours get the same reddish tint. With b = 0.602 this is (0.602, 0.201, 0.241).
        for (float* c : {e->colour1, e->colour2}) c[0] = b, c[1] = b / 3.0f, c[2] = b / 2.5f;
    }
}

// With a reference unit, takes the nearest object of that name and rejects it beyond 1000 units.
// Without one, takes any object of that name. A failed lookup is reported through ReportMissing.
CUnit* FindNamed(const CUnit* near, const char* name, const char* caption)
{
    CUnit* u = near ? CObjectList::FindNearestByName(near->position, name) : CObjectList::FindByName(name);
    if (u && near && Vec3Length(u->position - near->position) > 1000.0f) u = nullptr;
    if (!u) ReportMissing(name, caption);
    return u;
}

void ReportMissing(const char* name, const char* caption)
{
    // Once per name and caption: a missing object must not ask every frame.
    static std::set<std::string> told;
    // insert's second member is false when the name and caption pair is already in the set. The
    // log line and the message box therefore appear only the first time.
    if (!told.insert(std::string(name) + "|" + caption).second) return;
    DebugOutF("Scene script: \"%s\" not found in %s", name, g_World.locationFolder);
    ShowBox(nullptr, "NPC manager.", caption, MB_ICONWARNING);
}

// The player, idle in the open lift, leaves: fade, the door closes, then back to space.
void LeaveByLift(CUnit* player, CUnit* scripted, CAttachedEffect* door)
{
    // Nothing happens while the player still has an order other than stay. This keeps the fade and
    // the door waiting until the walk into the lift is done.
    if (!Idle(player)) return;
    // With no door the whole exit happens in one call, and step -1 stops the scene.
    if (!door) {
        Fade();
        BackToSpace();
        scripted->scriptStep = -1;
    } else if (door->doorState == 1 && door->requestedState == -1) {
        Fade();
        CloseDoor(door);
    } else if (door->doorState == 0 && door->requestedState == -1) {
        BackToSpace();
        scripted->scriptStep = -1;
    }
}

namespace {

// Looks the hero up by the first name and falls back to the second spelling. The result is null if
// neither exists.
CUnit* FindHero()
{
    CUnit* h = CObjectList::FindByName("Варен Холт");
    return h ? h : CObjectList::FindByName("Varen Holt");
}

// Releases any scene voice still held, so the next LoadSound does not replace a live sound.
void ReleaseSceneVoice()
{
    if (g_LocationDirector.sceneVoice) g_AudioManager.ReleaseSound(&g_LocationDirector.sceneVoice);
}

// Location 110: the guide meets the hero at the landing pad, talks, works beside him,
// and at night sees him off in the shuttle.
void RunFirstPlanetIntro(CUnit* guide, float)
{
    // Either craft may be missing. The steps below then skip or pass the checks that would wait on
    // it.
    CUnit* hero = g_PlayerObject;
    CUnit* craft1 = CObjectList::FindByType(GTYPE_VEHICLE_ONAIR_ID0);
    CUnit* craft2 = CObjectList::FindByType(GTYPE_VEHICLE_ONAIR_ID1);
    if (!hero) return;

    // This check picks a random idle sound. It only passes in the first 100 ticks of every 5000,
    // and then in 10 of every 400 random draws, which is 1 in 40 frames.
    if (!guide->inRadioTalk && uint32_t(g_GameClock.gameTime) % 5000u <= 99u && GameLocalRand() % 400 <= 9)
        guide->PlaySoundSlot(ACTION_STAY, 0);

    switch (guide->scriptStep) {
    // Sets up the scene. The hero is placed in the working pose, the guide is put out of view with
    // collision off, and craft1 starts at a high point and flies to the pad at (42, 3.5, 29).
    case 0: {
        Place(hero, Vec3(40.3f, 0.0f, 50.7f), -kPi / 4.0f);
        hero->SetOrder(ACTION_ATTACK, nullptr, nullptr, 0);
        CameraAt(Vec3(45.0f, 5.0f, 44.5f), Vec3(40.0f, 0.0f, 44.5f));
        OrbitAround(Vec3(40.0f, 0.0f, 44.5f));
        // The bars stand from the start until the craft is down: the location's caption is
        // read on the top one, not on the meadow.
        Camera().StartLetterbox(1, 0.0f);
        FadeIn();
        Interface(0, 0, 0);
        Place(guide, Vec3(-10.0f, 0.0f, -10.0f));
        guide->collisionFlag = 0;
        guide->pilot.voicePitch = 110;
        // This stamp is also the count that steps 1, 3, 7 and 8 read, because none of them stamps
        // again.
        Stamp(guide);
        if (craft1) {
            Place(craft1, Vec3(200.0f, 200.0f, -200.0f));
            WalkTo(craft1, Vec3(42.0f, 3.5f, 29.0f));
            craft1->scriptStep = 0;
        }
        if (craft2) {
            Place(craft2, Vec3(-100.0f, 0.0f, -100.0f));
            craft2->scriptStep = -1;
        }
        if (g_Settings.voice) {
            ReleaseSceneVoice();
            g_LocationDirector.sceneVoice =
                g_AudioManager.LoadSound("Data/Voices/Intro/Intro 01/Intro_Land.wav", SOUND_VOICE, 1.0f, 10.0f);
        }
        guide->scriptStep = 1;
        break;
    }
    // Two seconds after the stamp, the loaded voice plays and the location text is shown, but only
    // in world 0.
    case 1:
        if (Wait(guide) > 2.0f) {
            if (CSound* v = g_LocationDirector.sceneVoice) {
                v->SetVolume(90.0f);
                v->Play(0);
            }
            if (g_WorldIndex == 0) g_LocationDirector.ShowLocationText(0);
            guide->scriptStep = 2;
        }
        break;
    // Once craft1 has landed, or there is none, the bars close over 3 seconds. The guide appears
    // just below the craft at z 27 and walks up to the hero.
    case 2:
        if (!craft1 || Idle(craft1)) {
            Camera().StartLetterbox(0, 3.0f);
            if (craft1) craft1->PlaySoundSlot(6, 0);
            Place(guide, Vec3(42.0f, 0.0f, 27.0f));
            WalkTo(guide, Vec3(41.0f, 0.0f, 45.3f));
            WalkTo(hero, Vec3(41.0f, 0.0f, 46.0f));
            hero->StopLoopSound();
            guide->scriptStep = 3;
        }
        break;
    case 3:
        // craft1 gets its exit order only after 4 seconds and only while its targetPoint is more
        // than 1 unit from the exit point. When it is already headed there, the order is not given
        // again.
        if (Wait(guide) > 4.0f && craft1 && Idle(craft1) && craft1->scriptStep == 0 &&
            Vec3Length(craft1->targetPoint - Vec3(150.0f, 100.0f, -50.0f)) > 1.0f) {
            WalkTo(craft1, Vec3(150.0f, 100.0f, -50.0f));
            craft1->scriptStep = 0;
        }
        // When the guide arrives, both are snapped face to face 0.9 apart, hero with yaw kPi and
        // guide with yaw 0, and both get a guard order.
        if (Idle(guide)) {
            ReleaseSceneVoice();
            Place(hero, Vec3(41.0f, 0.0f, 46.1f), kPi);
            hero->SetOrder(ACTION_GUARD, nullptr, nullptr, 0);
            Place(guide, Vec3(41.0f, 0.0f, 45.2f), 0.0f);
            guide->SetOrder(ACTION_GUARD, nullptr, nullptr, 0);
            guide->scriptStep = 4;
        }
        break;
    case 4:
        // Waits until both report ACTION_STAY again before the talk starts.
        if (Idle(guide) && Idle(hero)) {
            Talk(hero, guide);
            guide->scriptStep = 5;
        }
        break;
    case 5:
        // After the talk, clicks go off, both walk to their work spots, and the pointer and box
        // are hidden.
        if (TalkEnded(hero)) {
            OrbitAround(Vec3(37.0f, 0.0f, 48.0f));
            g_PlanetClicksEnabled = 0;
            WalkTo(hero, Vec3(40.3f, 0.0f, 50.7f));
            WalkTo(guide, Vec3(35.5f, 0.0f, 50.5f));
            Interface(-1, 0, 0);
            guide->scriptStep = 6;
        }
        break;
    case 6:
        if (Idle(guide)) {
            Place(guide, Vec3(35.5f, 0.0f, 50.5f), kPi / 4.0f);
            guide->SetOrder(ACTION_ATTACK, nullptr, nullptr, 0);
            guide->scriptStep = 7;
        }
        break;
    case 7:
        // Re-issued whenever the hero is idle without an attack order, so he keeps the working
        // pose at (40.3, 0, 50.7).
        if (Idle(hero) && hero->orderType != ACTION_ATTACK) {
            Place(hero, Vec3(40.3f, 0.0f, 50.7f), -kPi / 4.0f);
            hero->SetOrder(ACTION_ATTACK, nullptr, nullptr, 0);
        }
        // Eight seconds counted from the step 0 stamp, not from entering this step.
        if (Wait(guide) > 8.0f) {
            Fade();
            guide->scriptStep = 8;
        }
        break;
    case 8:
        // Both thresholds still count from the step 0 stamp. The sounds stop after 11 seconds and
        // the night set-up runs after 14.
        if (Wait(guide) > 11.0f) {
            guide->StopLoopSound();
            hero->StopLoopSound();
        }
        if (Wait(guide) > 14.0f) {
            const int w = g_WorldIndex;
            for (uint32_t i = 0; i < CObjectList::unitCount[w]; ++i)
                if (CObjectList::units[w][i]->kind == 22000) Place(CObjectList::units[w][i], Vec3(300.0f, 0.0f, 300.0f));
            if (craft2) Place(craft2, Vec3(40.0f, 2.5f, 53.0f));
            Place(hero, Vec3(34.0f, 0.0f, 46.0f));
            Face(hero, Vec3(60.0f, 0.0f, 55.0f));
            Place(guide, Vec3(35.0f, 0.0f, 45.0f));
            Face(guide, Vec3(40.0f, 0.0f, 60.0f));
            // Night: the lamp post lights up and the sun goes down.
            if (CUnit* lamp = FindNamed(guide, "Фонарный столб", "Object not found!")) {
                CUnit* on = new CUnit();
                // The lit model takes the post's object id, position, rotation and scale. The old
                // post is removed before the new one is added to the list.
                if (on->Load("Data/Planet/Misc/Interior/LightSources/01/Main_ON.obj", lamp->pilot.objectId)) {
                    on->position = on->drawPosition = lamp->position;
                    on->rotation = lamp->rotation;
                    on->scale = lamp->scale;
                    on->FinishLoad();
                    CObjectList::Remove(lamp);
                    on->UpdateTransform();
                    CObjectList::Add(on);
                } else {
                    on->Release();
                    delete on;
                }
            }
            // The sun angle is changed only when a light of kind 4 exists.
            const int sun = g_World.FindLightOfKind4();
            if (sun >= 0) g_World.lights[0][sun].angle = 4.7f;
            g_World.ambient[0] = 0xFF000000u;
            g_DialogBox.Reset();
            // Raises the camera 50 units for the night view.
            Camera().eye.y += 50.0f;
            FadeIn();
            guide->scriptStep = 9;
            // This stamp starts the 4-second wait in step 9.
            Stamp(guide);
        }
        break;
    case 9:
        if (Wait(guide) > 4.0f) {
            Talk(hero, guide);
            guide->scriptStep = 10;
        }
        break;
    case 10:
        if (TalkEnded(hero)) {
            OrbitAround(Vec3(37.0f, 0.0f, 50.0f));
            WalkTo(hero, Vec3(40.0f, 0.0f, 53.0f));
            WalkTo(guide, Vec3(30.0f, 0.0f, 48.0f));
            Interface(0, 0, 0);
            guide->scriptStep = 11;
        }
        break;
    case 11:
        if (Idle(guide)) {
            Face(guide, Vec3(100.0f, 0.0f, 0.0f));
            guide->scriptStep = 12;
        }
        break;
    case 12:
        // Once the hero reaches the shuttle spot, he is moved off the scene and craft2 takes off
        // towards (50, 100, −500).
        if (Idle(hero)) {
            Place(hero, kOffScene);
            if (craft2) {
                WalkTo(craft2, Vec3(50.0f, 100.0f, -500.0f));
                craft2->scriptStep = 0;
            }
            guide->scriptStep = 13;
        }
        break;
    case 13:
        // The fade starts once craft2 is more than 15 units from the pad. Step 14 asks the
        // director to advance at 50 units. Without craft2, both steps pass on the first frame.
        if (!craft2 || Vec3Length(craft2->position - Vec3(40.0f, 2.5f, 53.0f)) > 15.0f) {
            Fade();
            guide->scriptStep = 14;
        }
        break;
    case 14:
        if (!craft2 || Vec3Length(craft2->position - Vec3(40.0f, 2.5f, 53.0f)) > 50.0f) {
            g_LocationDirector.advanceRequested = 1;
            g_PlanetClicksEnabled = 1;
            guide->scriptStep = -1;
        }
        break;
    default:
        break;
    }
}

// Location 200: the hero comes out of the lift, talks with the guide and leaves by it.
void RunStationIntro(CUnit* guide, float)
{
    CUnit* player = g_PlayerObject;
    if (!player) return;
    CAttachedEffect* door = LiftDoor();
    const Vec3 spot(27.0f, 0.0f, 35.0f);
    switch (guide->scriptStep) {
    // Both voices get pitch 100. The player starts at (35, 0, 35), the point step 3 sends him back
    // to, and the lift door is told to open.
    case 0:
        if (CUnit* hero = FindHero()) hero->pilot.voicePitch = 100;
        guide->pilot.voicePitch = 100;
        player->collisionFlag = 0;
        CameraAt(Vec3(27.0f, 30.0f, 6.0f), Vec3(27.0f, 0.0f, 36.0f));
        OrbitAround(Vec3(27.0f, 0.0f, 36.0f));
        g_PlanetClicksEnabled = 0;
        FadeIn();
        Interface(-1, 0, 0);
        Place(player, Vec3(35.0f, 0.0f, 35.0f));
        OpenDoor(door);
        guide->scriptStep = 1;
        break;
    case 1:
        if (DoorOpen(door)) {
            WalkTo(player, spot);
            guide->scriptStep = 2;
        }
        break;
    case 2:
        // The door closes once the player is within 5.5 units of the spot and the door has settled
        // open.
        if (Vec3Length(player->position - spot) < 5.5f && door && door->doorState == 1 && door->requestedState == -1) {
            CloseDoor(door);
            Camera().StartLetterbox(0, 3.0f);
        }
        // Collision comes back on only when the walk is over, just before the talk.
        if (Idle(player)) {
            player->collisionFlag = 1;
            Talk(player, guide);
            guide->scriptStep = 3;
        }
        break;
    case 3:
        // The flag is cleared here, so the walk back to the lift starts only once for each
        // request.
        if (g_LocationDirector.outDockingRequested) {
            g_LocationDirector.outDockingRequested = 0;
            player->collisionFlag = 0;
            g_PlanetClicksEnabled = 0;
            WalkTo(player, Vec3(35.0f, 0.0f, 35.0f));
            Interface(-1, 0, 0);
            OrbitPlayer();
            OpenDoor(door);
            guide->scriptStep = 4;
        }
        break;
    case 4:
        // Runs every frame until LeaveByLift sets step -1.
        LeaveByLift(player, guide, door);
        break;
    default:
        break;
    }
}

// Location 111: the captain meets the landing craft and hands out the tasks.
void RunCaptain(CUnit* captain, float)
{
    CUnit* player = g_PlayerObject;
    CUnit* craft = CObjectList::FindByType(GTYPE_VEHICLE_ONAIR_ID1);
    if (!player) return;
    switch (captain->scriptStep) {
    case 0:
        // The player is parked at the origin while the captain walks to (35, 0, 75) and the camera
        // orbits that point.
        Place(player, Vec3(0.0f, 0.0f, 0.0f));
        g_PlanetClicksEnabled = 0;
        WalkTo(captain, Vec3(35.0f, 0.0f, 75.0f));
        CameraAt(Vec3(35.0f, 5.0f, 70.0f), Vec3(35.0f, 0.0f, 75.0f));
        OrbitAround(Vec3(35.0f, 0.0f, 75.0f));
        FadeIn();
        Interface(-1, 0, 0);
        captain->scriptStep = 1;
        break;
    case 1:
        if (Idle(captain)) {
            if (craft) {
                WalkTo(craft, Vec3(35.0f, 3.5f, 63.0f));
                craft->scriptStep = 1;
            }
            // This step sends the craft to land at (35, 3.5, 63) and ends the switch with -1. This
            // function never sets step 2 itself.
            captain->scriptStep = -1;
        }
        break;
    case 2:
        if (Idle(captain)) {
            OrbitPlayer();
            g_DialogBox.AddLine("Вы прибыли на базу наемников...", 0xFF00C800u, 0, -1);
            g_GameInterface.shown = 1;
            Face(captain, Vec3(35.0f, 0.0f, 63.0f));
            // The player appears at the craft's landing spot with yaw 0 and walks to (37, 0, 70).
            // The captain turns to face the landing spot.
            Place(player, Vec3(35.0f, 0.0f, 63.0f), 0.0f);
            WalkTo(player, Vec3(37.0f, 0.0f, 70.0f));
            captain->scriptStep = 3;
        }
        break;
    case 3:
        // Before the talk, the orbit is cleared and the camera shake is zeroed.
        if (Idle(player)) {
            g_PlanetClicksEnabled = 1;
            ClearOrbit();
            Camera().shake = Vec3();
            Camera().shakeOffset = Vec3();
            Talk(player, captain);
            g_PointerEnabled = 1;
            captain->scriptStep = 4;
        }
        break;
    case 4:
        if (TalkEnded(player)) {
            WalkTo(captain, Vec3(28.0f, 0.0f, 78.0f));
            captain->scriptStep = 5;
        }
        break;
    case 5:
        if (Idle(captain)) {
            Face(captain, Vec3(100.0f, 0.0f, 30.0f));
            captain->scriptStep = 6;
        }
        break;
    case 6:
        // The flag is cleared as it is read, so this step starts only once for each time the flag
        // is set.
        if (g_LocationDirector.questFlags[2]) {
            g_LocationDirector.questFlags[2] = 0;
            g_PlanetClicksEnabled = 0;
            WalkTo(player, Vec3(35.0f, 0.0f, 63.0f));
            Interface(-1, 0, 0);
            OrbitPlayer();
            Face(captain, Vec3(35.0f, 0.0f, 63.0f));
            captain->scriptStep = 7;
        }
        break;
    case 7:
        // The orbit stays fixed at the point where the player stopped. The player is then parked
        // at the origin and the craft leaves.
        if (Idle(player)) {
            OrbitAround(player->position);
            if (craft) {
                WalkTo(craft, Vec3(100.0f, 100.0f, -100.0f));
                craft->scriptStep = 3;
            }
            Place(player, Vec3(0.0f, 0.0f, 0.0f));
            captain->scriptStep = 8;
        }
        break;
    case 8:
        // The distances are measured from (32, 0, 60): the fade starts past 15 units and the
        // advance request past 50. Without a craft, both steps pass at once.
        if (!craft || Vec3Length(craft->position - Vec3(32.0f, 0.0f, 60.0f)) > 15.0f) {
            Fade();
            captain->scriptStep = 9;
        }
        break;
    case 9:
        if (!craft || Vec3Length(craft->position - Vec3(32.0f, 0.0f, 60.0f)) > 50.0f) {
            ClearOrbit();
            g_LocationDirector.advanceRequested = 1;
            captain->scriptStep = -1;
        }
        break;
    default:
        break;
    }
}

}  // namespace

}  // namespace PlanetScene

// Runs at most one scene script, chosen by location id and script id.
void CUnit::RunPlanetScript(int scriptId, float dt)
{
    using namespace PlanetScene;
    const int location = g_LocationDirector.locationId;
    if (location == 110 && scriptId == GTYPE_NPC_ID0) RunFirstPlanetIntro(this, dt);
    else if (location == 200 && scriptId == GTYPE_NPC_ID0) RunStationIntro(this, dt);
    else if (location == 111 && scriptId == GTYPE_NPC_CAPTAIN_ID0) RunCaptain(this, dt);
    // In location 111 the base script runs for every script id, along with any scene script above.
    // The interior scripts run for every unit in every location.
    if (location == 111) RunBaseScript(this, scriptId, dt);
    RunInteriorScripts(this, scriptId, dt);
}
