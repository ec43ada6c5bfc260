// The space world's step of a unit: its own frame time, the order handlers, the common
// tail, and the flight mechanics every ship shares (manual flight, steering, obstacle
// avoidance, the speed law, movement and collisions).
#include "world/space/unit_space.h"

#include <cmath>
#include <cstdio>

#include "app/settings.h"
#include "app/winmain.h"
#include "app/wndproc.h"
#include "audio/audio_manager.h"
#include "flight_ui/comm_window.h"
#include "locations/location_director.h"
#include "menus/game_menu.h"
#include "menus/station_menu.h"
#include "net/network.h"
#include "platform/crt/rand.h"
#include "render/camera.h"
#include "render/d3d_render.h"
#include "render/mesh.h"
#include "world/objects/attached_effect.h"
#include "world/objects/effect_object.h"
#include "world/game_clock.h"
#include "world/objects/item.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/world.h"

// Steps one unit of the space world each frame. UpdateSpace takes the unit's own elapsed time from
// timers[0] and picks a branch by object class and kind: sky, part ships, stations, the hero ship,
// AI craft, debris, asteroids, stars or planets. It then runs a common tail that straightens the
// orientation, applies the transform, bobs idle ships, animates and updates effects, damps turning
// and emits damage smoke. Ship orders turn the ship through FlightStep, SteerToPoint or the order
// handlers, which add to angularStep and set the throttle; Move then turns throttle into spinState
// and rations Collide. SteerToPoint's avoidance reads timers[5], but only Move resets it. The
// mouse and rate globals carry manual-flight input from one frame to the next.
float g_MouseYawInput = 0.0f;
float g_MousePitchInput = 0.0f;
// FlightStep rewrites these three rates every frame; only the two mouse inputs above keep a value
// between frames.
float g_YawRate = 0.0f;
float g_PitchRate = 0.0f;
float g_RollRate = 0.0f;

namespace {

// The largest turn rate that FlightStep and SteerToPoint ask for, before it is multiplied by dt
// and 1/manoeuvring.
constexpr float kMaxTurn = 0.075f;

// 1 / value for the turn and speed divisors; a unit without a usable value neither turns
// nor accelerates instead of dividing by zero.
float Inverse(float value) { return value > 0.0f ? 1.0f / value : 0.0f; }

// Rows 0, 1 and 2 are used as right, up and forward, and row 3 holds the translation that the idle
// bob shifts.
Vec3 Row(const Matrix& m, int r) { return Vec3(m.m[r][0], m.m[r][1], m.m[r][2]); }
void SetRow(Matrix& m, int r, const Vec3& v) { m.m[r][0] = v.x, m.m[r][1] = v.y, m.m[r][2] = v.z; }

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool IsNetworkGame() { return g_GameMode == 2; }

double Now() { return g_GameClock.gameTime; }

float SecondsSince(uint32_t stamp) { return float((Now() - double(stamp)) * 0.001); }

// Keeps the rotation rows unit length and square to each other: the turns of many frames
// multiply into the matrix and would otherwise skew and scale it. Forward is kept.
void Orthonormalize(Matrix& m)
{
    Vec3 f = Vec3Normalize(Row(m, 2));
    Vec3 u = Row(m, 1);
    // A zero forward or up row leaves the matrix as it was rather than writing NaNs.
    if (Vec3LengthSq(f) == 0.0f) return;
    // Removes up's component along forward, so up becomes square to forward before it is
    // normalized.
    u = Vec3Normalize(u - f * Vec3Dot(u, f));
    if (Vec3LengthSq(u) == 0.0f) return;
    Vec3 r = Vec3Cross(u, f);  // left-handed: right = up x forward
    SetRow(m, 0, r);
    SetRow(m, 1, u);
    SetRow(m, 2, f);
}

// With no camera the eye is taken as the origin.
Vec3 CameraEye(const CCamera* camera) { return camera ? camera->eye : Vec3(); }

CCamera* CurrentCamera() { return &g_World.Camera(); }

// The camera the sky and the suns follow: the menu camera while the station menu shows
// its sector map, else the current world's camera.
CCamera* ViewCamera()
{
    if (g_StationMenuActive && g_StationMenuPage == 2) return &g_MenuCamera;
    return CurrentCamera();
}

// The kinds that fly under RunAiOrder or, in a network game, are flown by another player.
bool IsAiKind(int kind)
{
    return kind == GTYPE_SP_NPCSHIP || kind == GTYPE_SP_LEAFSHIP ||
           (kind >= GTYPE_SP_NPCSHIP_ID0 && kind <= GTYPE_SP_NPCSHIP_ID2) ||
           (kind >= GTYPE_SP_NPCSHIP_MERCS_FREE && kind <= GTYPE_SP_NPCSHIP_MERCS_FIGHTER) ||
           kind == GTYPE_SP_NPCSHIP_MOVED;
}

}  // namespace

// Beyond g_ViewDistance the unit is drawn on the same line of sight at the view distance and
// shrunk by the same ratio, so its apparent size is kept. With a view distance of 10000, d = 40000
// and size 1, it is drawn 10000 out at scale 0.25.
void CUnit::UpdateDistantDraw(float size, const Vec3& eye)
{
    const Vec3 toUnit = position - eye;
    const float d = Vec3Length(toUnit);
    // Stations stay at their real place while the station menu is open.
    const bool allowFar = !(IsStationKindValue(kind) && g_StationMenuActive);
    if (allowFar && d > g_ViewDistance && d > 0.0f) {
        drawPosition = eye + toUnit / d * g_ViewDistance;
        const float s = g_ViewDistance * size / d;
        scale2 = Vec3(s, s, s);
    } else {
        drawPosition = position;
        scale2 = Vec3(size, size, size);
    }
}

void CUnit::RunAiOrder(float dt)
{
    // Each movement order steers first and then moves; a dead unit only runs its dying and does
    // not move.
    switch (orderType) {
    case ACTION_STAY:
        // Only ships in worlds 0 and 1 pick a default action while staying.
        if ((g_WorldIndex == 0 || g_WorldIndex == 1) && IsShipKindValue(kind)) ChooseDefaultAction(dt);
        Move(dt);
        break;
    case ACTION_MOVE: SteerToPoint(dt), Move(dt); break;
    case ACTION_GUARD: SpaceActGuard(dt), Move(dt); break;
    case ACTION_ATTACK: SpaceActAttack(dt), Move(dt); break;
    case ACTION_DOCKING: SpaceActDocking(dt), Move(dt); break;
    case ACTION_TRANSPORT: SpaceActTransport(dt), Move(dt); break;
    case ACTION_DEAD: UpdateDying(dt); break;
    default: break;
    }
}

void CUnit::UpdateSpace()
{
    const uint32_t nowMs = g_GameClock.NowMs();
    float dt = SecondsSince(timers[0]);
    // The negated test also turns a NaN into 0.
    if (!(dt > 0.0f)) dt = 0.0f;  // a stamp from a reset clock
    // The stamp is taken after dt, so the next frame measures from here.
    timers[0] = nowMs;

    const bool cutScenes = g_Settings.cutScenes != 0;
    CUnit* faceTarget = nullptr;

    if (objectClass == GCLASS_SPACE_SKY) {
        // The sky is sized to the view distance and centred on the camera, so it never moves
        // relative to the view.
        scale = Vec3(g_ViewDistance, g_ViewDistance, g_ViewDistance);
        if (CCamera* c = ViewCamera()) position = c->eye;
        drawPosition = position;
    } else if (objectClass == GCLASS_SPACE_SHIP) {
        if (kind == GTYPE_SP_PARTSHIP) {
            if (orderType == ACTION_DEAD) UpdateDying(dt);
            drawPosition = position;
        } else if (IsStationKindValue(kind)) {
            if (cutScenes) RunSpaceScript(kind, dt);
            // A zero scale2 skips the distant draw for this station.
            if (Vec3LengthSq(scale2) != 0.0f) UpdateDistantDraw(1.0f, CameraEye(CurrentCamera()));
            if (orderType == ACTION_DEAD) UpdateDying(dt);
            UpdateDockingBay(dt);
        } else if (kind == GTYPE_SP_HEROSHIP) {
            if (cutScenes) RunSpaceScript(GTYPE_SP_HEROSHIP, dt);
            switch (orderType) {
            case ACTION_STAY:
                // manualControl 1 flies from the player's input; any other value steers to the
                // destination. Both paths then move.
                if (manualControl == 1) FlightStep(dt);
                else SteerToPoint(dt);
                Move(dt);
                // Debug key chord: with Shift and Ctrl held in debug view, the target takes 200
                // damage each frame.
                if (g_DebugView && g_KeyShift && g_KeyCtrl && target)
                    target->TakeHit(200.0f, this, target->position, nullptr);
                break;
            case ACTION_MOVE:
                // Under manual control these orders neither steer nor call Move, so the ship does
                // not move that frame.
                if (!manualControl) SteerToPoint(dt), Move(dt);
                break;
            case ACTION_GUARD:
                if (!manualControl) SpaceActGuard(dt), Move(dt);
                break;
            case ACTION_ATTACK:
                if (!manualControl) SpaceActAttack(dt), Move(dt);
                break;
            case ACTION_DOCKING:
                if (!manualControl) SpaceActDocking(dt), Move(dt);
                break;
            case ACTION_DEAD:
                UpdateDying(dt);
                break;
            default:
                break;
            }
        } else if (IsAiKind(kind)) {
            // Scripts run only outside network games.
            if (!IsNetworkGame() && cutScenes) RunSpaceScript(kind, dt);
            if (IsNetworkGame() && humanPiloted) {
                // Another player's craft: it is flown there, only its docking runs here.
                switch (orderType) {
                case ACTION_STAY:
                    if (!manualControl) SteerToPoint(dt);
                    Move(dt);
                    break;
                case ACTION_MOVE:
                    if (!manualControl) SteerToPoint(dt), Move(dt);
                    break;
                case ACTION_DOCKING:
                    if (!manualControl) SpaceActDocking(dt), Move(dt);
                    break;
                case ACTION_DEAD:
                    UpdateDying(dt);
                    break;
                default:
                    break;
                }
            } else {
                RunAiOrder(dt);
            }
        }
    } else if (objectClass == GCLASS_SPACE_OBJECT) {
        if (kind == GTYPE_SP_PARTSHIP || kind == GTYPE_SP_PARTASTEROID) {
            if (orderType == ACTION_DEAD) UpdateDying(dt);
            // After 1.5 s the debris shrinks linearly and reaches 0 at 3 s; at 2.25 s k is 0.5.
            // The cap at 3 keeps k from going negative.
            float s = SecondsSince(timers[2]);
            if (s > 3.0f) s = 3.0f;
            if (s > 1.5f) {
                const float k = 1.0f - (s - 1.5f) / 1.5f;
                scale = Vec3(k, k, k);
            }
            drawPosition = position;
        } else if (kind == GTYPE_SP_HEROSHIP || (kind >= GTYPE_SP_NPCSHIP_ID0 && kind <= GTYPE_SP_NPCSHIP_ID2)) {
            // A scene unit waiting for its cue.
            if (cutScenes) RunSpaceScript(kind, dt);
            // A hero scene unit only runs its script and has no order here.
            if (kind != GTYPE_SP_HEROSHIP) {
                RunAiOrder(dt);
            }
        } else if (kind == GTYPE_SP_ASTEROID) {
            UpdateDistantDraw(1.0f, CameraEye(CurrentCamera()));
            // At 100 frames per second the per-frame spin equals spinRates, and other frame rates
            // scale it.
            if (orderType == ACTION_STAY) angularStep = spinRates * (dt * 100.0f);
            else if (orderType == ACTION_DEAD) UpdateDying(dt);
            Orthonormalize(worldMatrix);
            UpdateTransform();
            // Asteroids return early and skip the whole common tail, including damping, effects
            // and smoke.
            return;
        } else if (kind == GTYPE_SP_STAR) {
            // For a star, manoeuvring serves as the draw size.
            UpdateDistantDraw(manoeuvring, CameraEye(ViewCamera()));
            if (orderType == ACTION_STAY || orderType == ACTION_GUARD) faceTarget = target;
        } else if (kind == GTYPE_SP_PLANET) {
            drawMode = 1;
            CCamera* camera = CurrentCamera();
            // A planet's draw size is manoeuvring times 75. It is turned to face the camera, using
            // the camera's up from the inverse view, or world Y if that inverse fails.
            UpdateDistantDraw(manoeuvring * 75.0f, CameraEye(camera));
            if (camera) {
                Matrix inverseView;
                Vec3 up(0.0f, 1.0f, 0.0f);
                if (MatrixInverse(&inverseView, nullptr, camera->view)) up = Row(inverseView, 1);
                SetLookAt(position, camera->eye, up);
            }
        }
    }

    // Common tail.
    if (faceTarget) {
        Matrix inverse;
        // Looks from the origin along position minus the target's position; the inverse of that
        // view is a world matrix aimed that way.
        const Matrix look = MatrixLookAtLH(Vec3(), position - faceTarget->position, Vec3(1.0f, 0.0f, 0.0f));
        if (MatrixInverse(&inverse, nullptr, look)) {
            worldMatrix = inverse;
            // The spin lies along the new up row and grows with engineMax; with engineMax 1500 and
            // dt 0.02 its length is 0.002.
            angularStep = Row(inverse, 1) * (-engineMax * (1.0f / 15000.0f) * dt);
        }
    }

    // Every branch except the asteroid reaches this point.
    Orthonormalize(worldMatrix);
    // A ship is drawn where it is: nothing else moves its draw position after a flight or a
    // scene's placing (stations and far objects keep theirs from the distant draw).
    if (objectClass == GCLASS_SPACE_SHIP && !IsStationKindValue(kind)) drawPosition = position;
    if (orderType == ACTION_DEAD) {
        const Vec3 kept = angularStep;
        // A dying unit's stored spin is scaled by dt*100 only for this transform and then
        // restored, so it keeps its per-frame-at-100-fps meaning.
        angularStep = angularStep * (dt * 100.0f);
        UpdateTransform();
        angularStep = kept;
    } else {
        UpdateTransform();
    }

    // In a network game, a craft not on side 2 sends its position; otherwise a ship at no more
    // than a fifth of engineMax bobs.
    if (IsShipKindValue(kind) && (g_WorldIndex == 0 || g_WorldIndex == 1)) {
        if (IsNetworkGame() && IsCraft() && pilot.side != 2) {
            SendPositionUpdate(dt);
        } else if (speed <= engineMax / 5.0f) {
            // Idle ships float gently on the spot.
            const double t = double(nowMs);
            // The pitch and roll phases run on the clock, scaled by heading's y and z and divided
            // by manoeuvring, and wrap at 2 pi.
            const float m = Inverse(manoeuvring);
            const float pitch = float(std::fmod(t * heading.y * m / 500.0, 2.0 * M_PI));
            const float roll = float(std::fmod(t * heading.z * m / 500.0, 2.0 * M_PI));
            const Vec3 bob = Vec3TransformNormal(Vec3(0.0f, 1.0f, 0.0f), MatrixRotationYawPitchRoll(0.0f, pitch, roll));
            // k is 1 at rest and falls to 0 at a fifth of engineMax; at a tenth it is 0.5.
            const float k = 1.0f - speed * Inverse(engineMax) * 5.0f;
            // The offset goes into the translation row of both matrices after UpdateTransform.
            for (Matrix* mx : {&worldMatrix, &drawMatrix}) {
                mx->m[3][0] += bob.x * k;
                mx->m[3][1] += bob.y * k;
                mx->m[3][2] += bob.z * k;
            }
        }
        UpdateSounds();
    }

    // Side 3 units pulse scale2.y between 0.7 and 1.1 and cycle mesh frames faster the closer
    // speed is to engineMax.
    if (pilot.side == 3 && hull != 0.0f && orderType != ACTION_DEAD) {
        if (kind != GTYPE_SP_LEAFSTATION) {
            const float ratio = speed * Inverse(engineMax);
            randomPhase += (ratio * 10.0f + 1.0f) * dt;
            scale2.y = std::sin(randomPhase) / 5.0f + 0.9f;
            frameCounter += (ratio * 2.0f + 1.0f) * dt * 10.0f;
            const int level = SelectDetailLevel();
            const CMesh* mesh = level >= 0 && level < meshCount && level < kMaxObjectMeshes ? meshes[level] : nullptr;
            const int frames = mesh ? mesh->m_SubMeshCount : 0;
            // The counter wraps to 0 at the frame count, when the mesh has no sub-meshes, or when
            // it is negative or NaN.
            if (frames <= 0 || frameCounter >= float(frames) || !(frameCounter >= 0.0f)) frameCounter = 0.0f;
            int frame = int(std::lround(frameCounter));
            // Rounding up from the last frame's half must not pass the last frame.
            if (frames > 0 && frame >= frames) frame = frames - 1;
            currentFrame = unsigned(frame);
        } else {
            randomPhase += dt * 2.0f;
            if (CAttachedEffect* bay = FindGateBay()) {
                // The gate bay's scale pulses between 1.0 and 1.1.
                const float s = std::sin(randomPhase) / 20.0f + 1.05f;
                bay->scale = Vec3(s, s, s);
            }
        }
    }

    // Explosion and smoke-cloud kinds skip this; each loop is bounded by both its count and its
    // array size.
    if (kind != GEFFECT_EXPLODE && kind != GEFFECT_SMOKECLOUD) {
        for (int i = 0; i < effectCount && i < kMaxUnitEffects; ++i)
            if (effects[i]) effects[i]->Update();
        for (int i = 0; i < itemCount && i < kMaxUnitItems; ++i)
            if (items[i]) items[i]->Update();
    }

    if (orderType != ACTION_DEAD) {
        // A long step would turn the divisor below 1 and make the turn grow.
        const float step = dt < kMaxDampingStep ? dt : kMaxDampingStep;
        // With manoeuvring 1 and dt 0.02 the divisor is 1.09, so the turn loses about 8 percent
        // per frame.
        const float divisor = (0.1f - step * 0.5f) * Inverse(manoeuvring) + 1.0f;
        angularStep = angularStep / divisor;
    }

    // Smoke runs only while hull is at least 2 and below a third of hullMax.
    if (hull >= 2.0f && hull < hullMax / 3.0f) {
        if (SecondsSince(timers[4]) > smokeInterval) {
            timers[4] = nowMs;
            // More damage gives shorter gaps: hull 100 of 600 gives a 0.333 s gap.
            smokeInterval = hull / hullMax * 2.0f;
            CCamera* camera = CurrentCamera();
            const Vec3 eye = CameraEye(camera);
            const float radius = boundsRadius;
            if (IsStationKindValue(kind)) {
                const float x = float(GameRand() % 10001 - 5000);
                const float y = float(GameRand() % 10001 - 5000);
                const float z = float(GameRand() % 10001 - 5000);
                // Picks a random direction, starts 10000 out and casts the ray back to the centre,
                // so the hit lies on the station's surface.
                const Vec3 from = position + Vec3Normalize(Vec3(x, y, z)) * 10000.0f;
                const Vec3 segment[2] = {from, position};
                Vec3 hit;
                if (CObjectList::CountEffects() < 512 && IntersectRays(segment, 0, &hit, 0.0f)) {
                    char path[96];
                    std::snprintf(path, sizeof path, "Data/Space/Effect/MainExp_%02d/Main.obj", GameRand() % 5 + 1);
                    const float s = radius / 5.0f;
                    // The effect is pulled toward the eye by its own size, so it shows in front of
                    // the hull.
                    const Vec3 at = hit + Vec3Normalize(eye - hit) * s;
                    CEffectObject* e = new CEffectObject();
                    e->Load(path);  // a missing file leaves alive 0: the list drops it
                    e->drawMode = 1;
                    e->scale = Vec3(s, s, s);
                    e->position = e->drawPosition = at;
                    // The bang plays only in the current location, in the last second of each 5 s
                    // window, on GameRand()%100 below 31, and within 3000 of the eye. Otherwise
                    // the effect's death sound is released and its count decremented.
                    const bool sound = g_LocationKind == g_WorldIndex && nowMs % 5000u >= 4000u &&
                                       GameRand() % 100 < 31 && Vec3Length(eye - hit) < 3000.0f;
                    if (CSound*& bang = e->sounds[ACTION_DEAD]) {
                        if (sound) {
                            bang->SetVolume(100.0f);
                            bang->SetMinMaxDistance(250.0f, 3000.0f);
                            bang->SetPosition(e->position);
                            bang->Play(0);
                        } else {
                            g_AudioManager.ReleaseSound(&bang);
                            bang = nullptr;
                            --e->soundCount;
                        }
                    }
                    CObjectList::AddEffect(e);  // a full list destroys it
                }
            } else {
                const int slot = GetSparkSlot();
                // Sparks need a derived slot from 1 up to the slot count, room in the effect list,
                // and a visible ship within 1000 of the camera.
                if (slot > 0 && slot < kDerivedSlotCount && CObjectList::CountEffects() < 512 && camera &&
                    Vec3Length(eye - position) < 1000.0f && camera->IsObjectVisible(this)) {
                    const int spread = int(std::lround(radius * 0.5f));
                    Vec3 at = position;
                    float* axes[3] = {&at.x, &at.y, &at.z};
                    // Each axis is jittered by rand%spread minus a quarter radius; with radius 40,
                    // spread is 20 and the offset runs from -10 to +9.
                    for (float* a : axes) *a += float(spread > 0 ? GameRand() % spread : 0) - radius * 0.25f;
                    // The spark's roll lies between -0.2 and 0.2.
                    const float angularZ = float(GameRand() % 401) / 1000.0f - 0.2f;
                    // The spark follows the ship's frame movement, or its nose when the ship is
                    // still, at 1/1.2 of its speed.
                    Vec3 heading2 = Vec3Normalize(spinState);
                    if (Vec3LengthSq(spinState) == 0.0f) heading2 = Row(worldMatrix, 2);
                    CEffectObject* e = new CEffectObject();
                    e->Load(derivedPaths[slot]);
                    e->drawMode = 1;
                    e->position = e->drawPosition = at;
                    e->angularStep.z = angularZ;
                    e->direction = heading2;
                    e->speed = speed / 1.2f;
                    CObjectList::AddEffect(e);
                }
            }
        }
    }
}

void CUnit::FlightStep(float dt)
{
    if (g_GameMenuActive) return;
    const float v = float(g_Settings.sensitivityMouse);
    // Mouse sensitivity maps 0 to a factor of 0.2, 50 to 1.0 and 100 to 3.0, and the two pieces
    // meet at 50.
    const float k = v < 50.0f ? v / 62.5f + 0.2f : (v - 50.0f) / 25.0f + 1.0f;
    CCamera* camera = CurrentCamera();
    const bool cinematic = camera && camera->cinematicView;
    const float invert = 1.0f - 2.0f * float(g_Settings.invertMouse != 0);

    float h = 5.0f;
    // The cursor is recentred at the 800x600 midpoint each frame, so its offset is this frame's
    // mouse motion.
    if (!cinematic && !g_MouseRightDown) {
        const float dx = g_MouseX - 400.0f, dy = g_MouseY - 300.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        // h is 5 while the mouse rests and drops as it moves (an offset of 10 gives 0.05), so the
        // input decays slowly while the mouse is moving.
        if (r > 1.0f) h = 5.0f / (r * 10.0f);
        g_MouseYawInput += dx * dt * 20.0f * k;
        g_MousePitchInput += dy * dt * 20.0f * k * 1.33f;
        g_D3DRender.SetCursorPos800x600(400.0f, 300.0f);
    }

    g_YawRate = 0.0f;
    g_PitchRate = 0.0f;
    // Inputs within plus or minus 1 are a dead zone; above that the rate is (input - sign) * 0.01,
    // so an input of 4 gives 0.03 and an input of 10 gives 0.09, which is clamped to 0.075.
    if (std::fabs(g_MouseYawInput) > 1.0f) g_YawRate = (g_MouseYawInput - Sign(g_MouseYawInput)) * 0.01f;
    if (std::fabs(g_MousePitchInput) > 1.0f)
        g_PitchRate = (g_MousePitchInput - Sign(g_MousePitchInput)) * 0.01f * invert;

    // At dt 0.02 and h 5 the yaw input is divided by 1.45.
    g_MouseYawInput /= 1.0f + dt * 4.5f * h;
    g_MousePitchInput /= 1.0f + dt * 4.0f * h;

    g_YawRate = Clamp(g_YawRate, -kMaxTurn, kMaxTurn);
    g_PitchRate = Clamp(g_PitchRate, -kMaxTurn, kMaxTurn);

    const bool typing = g_TextInputState != 0;
    // W and S move the throttle 70 percent per second within 0 to 100, and any press clears
    // g_KeyXToggle.
    if (!typing && (g_KeyW || g_KeyS)) {
        if (g_KeyW) speedPercent += dt * 70.0f;
        if (g_KeyS) speedPercent -= dt * 70.0f;
        speedPercent = Clamp(speedPercent, 0.0f, 100.0f);
        g_KeyXToggle = 0;
    }

    if (g_MouseLeftDown) FireLasers();
    if (g_KeySpace && !typing) {
        FireRockets();
        FireMissiles();
    }

    // Holding the right button stops mouse turning.
    if (g_MouseRightDown && !cinematic) g_YawRate = g_PitchRate = 0.0f;

    // The arrow keys override the mouse with the full turn rate.
    if (g_KeyUp) g_PitchRate = invert * -kMaxTurn;
    if (g_KeyDown) g_PitchRate = invert * kMaxTurn;
    if (g_KeyLeft) g_YawRate = -kMaxTurn;
    if (g_KeyRight) g_YawRate = kMaxTurn;

    // The yaw-linked roll is only stored in g_RollRate; angularStep.z changes only while A or D is
    // held.
    g_RollRate = g_YawRate * -2.0f;
    if (g_KeyD) g_RollRate = -0.1875f;
    if (g_KeyA) g_RollRate = 0.1875f;

    const float m = Inverse(manoeuvring);
    angularStep.x += dt * g_PitchRate * m;
    angularStep.y += dt * g_YawRate * m;
    if (g_KeyA || g_KeyD) angularStep.z += dt * g_RollRate * m;

    const float limit = IsNetworkGame() ? kFlightLimitNetwork : kFlightLimit;
    const float out = Vec3Length(position);
    // Past the area limit, and only when the nose points outward (100 units ahead is farther from
    // the origin), the throttle is cut and the ship turns back.
    if (out > limit && Vec3Length(position + Row(worldMatrix, 2) * 100.0f) > out) {
        speedPercent = 0.0f;
        // The message is said only in the first 100 ms of each 5 s, and only when the comm mode is
        // 0.
        if (g_HeroStation && g_GameClock.NowMs() % 5000u < 100u && g_CommMode == 0) g_CommWindow.Say(g_HeroStation, 406, 1);
        // Turn back towards the middle of the area (nose up for a centre above).
        const Vec3 n = Vec3Normalize(WorldToLocal(Vec3()));
        // n is the direction to the origin in the ship's own axes.
        angularStep.x -= n.y * kMaxTurn * dt * m;
        angularStep.y += n.x * kMaxTurn * dt * m;
    }
}

void CUnit::SteerToPoint(float dt)
{
    // The player steers at full skill; others use pilot.skill2.
    const float f = this == g_PlayerObject ? 1.0f : pilot.skill2;
    if (IsShipKindValue(kind) && (g_WorldIndex == 0 || g_WorldIndex == 1)) {
        // Avoidance and the destination refresh share Move's collision timer, which only Move
        // resets.
        if (SecondsSince(timers[5]) >= collisionInterval) {
            if (cruiseSpeed > 0.0f) AvoidObstacles();
            // AvoidObstacles may have moved destination, so movePoint is refreshed after it.
            movePoint = destination;
        }
    } else {
        movePoint = destination;
    }

    const Vec3 l = WorldToLocal(movePoint);
    const float dist = Vec3Length(movePoint - position);
    float yaw = 0.0f, pitch = 0.0f;
    if (dist > 0.0f) {
        // The turn grows with the lateral offset over the distance: l.x = 300 at dist 1000 gives a
        // yaw of 0.0225.
        yaw = std::fabs(l.x) / dist * kMaxTurn * Sign(l.x);
        pitch = -std::fabs(l.y) / dist * kMaxTurn * Sign(l.y);
        // The snap window is dist / radius / 50; at dist 5000 and radius 20 it is 5 units.
        const float snap = boundsRadius > 0.0f ? dist / boundsRadius / 50.0f : 0.0f;
        if (std::fabs(l.x) <= snap && std::fabs(l.y) <= snap && l.z > 0.0f) {
            // Nearly on course: face the point exactly.
            SetLookAt(position, movePoint, Row(worldMatrix, 1));
            yaw = pitch = 0.0f;
        }
        // A point behind the ship makes it turn at the full rate.
        if (l.z < 0.0f) yaw = yaw < 0.0f ? -kMaxTurn : kMaxTurn;
    }

    // Skill 0 turns at half rate and skill 1 at the full rate.
    const float a = f * 0.5f + 0.5f;
    const float m = Inverse(manoeuvring);
    angularStep.x += pitch * dt * m * a;
    angularStep.y += yaw * dt * m * a;

    if (orderType == ACTION_ATTACK || orderType == ACTION_DOCKING) {
        SetThrottlePercent(cruiseSpeed);
    } else if (l.z <= 0.0f) {
        speedPercent = 0.0f;
    } else {
        // The throttle drops as the point lies off the nose: l = (400, 300, 250) gives q = 2 and
        // half the cruise speed.
        const float q = std::sqrt(l.x * l.x + l.y * l.y) / l.z;
        float wanted = cruiseSpeed;
        if (q > 1.0f) wanted /= q;
        SetThrottlePercent(wanted);
    }
}

void CUnit::AvoidObstacles()
{
    // Probes 500 units toward destination with the unit's own radius, leaving out the target while
    // attacking or docking.
    if (this == g_PlayerObject || objectClass == GCLASS_BULLET || !collisionFlag) return;
    const Vec3 dir = Vec3Normalize(destination - position);
    if (Vec3LengthSq(dir) == 0.0f) return;
    const Vec3 end = position + dir * 500.0f;
    CUnit* excluded = orderType == ACTION_ATTACK || orderType == ACTION_DOCKING ? target : nullptr;
    CUnit* met = RayPickObject(boundsRadius, position, end, nullptr, this, nullptr, excluded);
    if (!met) return;
    if (orderType == ACTION_ATTACK) {
        const Vec3 segment[2] = {position, end};
        Vec3 hit;
        // While attacking, only a real hit on the met unit counts.
        if (!met->IntersectRays(segment, 0, &hit, 0.0f)) return;
    }
    // Non-station obstacles farther than 300 are ignored.
    if (!IsStationKindValue(met->kind) && Vec3Length(met->position - position) > 300.0f) return;

    const Vec3 c = Vec3TransformCoord(met->boundsCentre, met->worldMatrix);
    // Bounding radii already carry the objects' scales.
    const float R = met->boundsRadius;
    const float own = boundsRadius;
    const float d = Vec3Length(position - c);
    Vec3 away = Vec3Normalize(position - c);
    if (Vec3LengthSq(away) == 0.0f) away = -dir;
    Vec3 direction = away;
    // When the spheres do not overlap, the new point is where a line from the ship touches a
    // sphere of radius R + 2*own. With R 100, own 20 and d 400, wide is 140 and the angle is
    // acos(0.35), about 69.5 degrees.
    if (R < d - own) {
        // Swing the outward direction about our own vertical axis until the path from
        // here to the new point only grazes the widened sphere.
        const float wide = R + 2.0f * own;
        // The clamp turns wide > d into an angle of 0, which gives a straight push outward.
        const float angle = std::acos(Clamp(wide / d, -1.0f, 1.0f));
        const Vec3 up = Vec3Normalize(Row(worldMatrix, 1));
        const Vec3 left = c + Vec3TransformNormal(away, MatrixRotationAxis(up, angle)) * wide;
        const Vec3 right = c + Vec3TransformNormal(away, MatrixRotationAxis(up, -angle)) * wide;
        // The side whose tangent point lies nearer the old destination is chosen.
        direction = Vec3Length(left - destination) <= Vec3Length(right - destination)
                        ? Vec3TransformNormal(away, MatrixRotationAxis(up, angle))
                        : Vec3TransformNormal(away, MatrixRotationAxis(up, -angle));
    }
    // Otherwise the ship is pushed straight out to the same widened sphere.
    destination = c + direction * (own * 2.0f + R);
}

void CUnit::UpdateSpeed(float dt)
{
    // Skill scales both top speed and acceleration, from 0.75 up to 1.
    const float f = this == g_PlayerObject ? 1.0f : 0.75f + 0.25f * pilot.skill2;
    // engineMax 400 at skill 0 and 80 percent throttle gives a wanted speed of 240.
    const float wanted = engineMax * f * speedPercent * 0.01f;
    // At dt 0.02, manoeuvring 2 and f 0.75 the step is 0.75 per frame.
    const float step = dt * Inverse(manoeuvring) * 100.0f * f;
    if (speed < wanted) {
        speed += step;
        if (speed > engineMax) speed = engineMax;
        if (speed < 0.0f) speed = 0.0f;
        // Speed never passes the wanted speed and stays between 0 and engineMax.
        if (speed > wanted) speed = wanted;
    } else if (speed > wanted) {
        speed -= step;
        if (speed > engineMax) speed = engineMax;
        if (speed < 0.0f) speed = 0.0f;
        if (speed < wanted) speed = wanted;
    }
    // spinState is this frame's displacement along the nose.
    spinState = Row(worldMatrix, 2) * (speed * dt);
}

void CUnit::Move(float dt)
{
    UpdateSpeed(dt);
    Vec3 step = spinState;
    if (objectClass == GCLASS_SPACE_SHIP) {
        const float s = Vec3Length(spinState);
        // Skill grows by one full point per 200000 units flown, capped at 1; distance is counted
        // in thousands.
        pilot.skill2 += s / 200000.0f;
        if (pilot.skill2 > 1.0f) pilot.skill2 = 1.0f;
        statistics.distance += s * 0.001f;
    }
    if (Vec3LengthSq(impulse) != 0.0f) {
        // A knock is added at dt*100, shrinks each frame and is zeroed below 0.01.
        step += impulse * (dt * 100.0f);
        impulse = impulse / (1.0f + dt * 10.0f);
        if (Vec3Length(impulse) < 0.01f) impulse = Vec3();
    }
    // The collision tests below are rationed; the hulls of stations hold every frame.
    MoveHeldByHulls(*this, step);

    const uint32_t nowMs = g_GameClock.NowMs();
    if (this == g_PlayerObject) {
        // The player tests every 0.05 s with 5 probes.
        if (SecondsSince(timers[5]) >= collisionInterval) {
            timers[5] = nowMs;
            collisionInterval = 0.05f;
            Collide(5);
        }
    } else if (IsNetworkGame() && pilot.side == 2) {
        // Ships on side 2 in a network game never call Collide here.
        collisionInterval = 0.75f;
    } else if (IsShipKindValue(kind) && (g_WorldIndex == 0 || g_WorldIndex == 1)) {
        if (SecondsSince(timers[5]) >= collisionInterval) {
            CCamera* camera = CurrentCamera();
            const float d = camera ? Vec3Length(position - camera->eye) : 1e30f;
            timers[5] = nowMs;
            if (g_LocationKind == g_WorldIndex && d < 1000.0f) {
                // Nearby ships in the current location use 5 probes within 300 and 1 beyond; the
                // gap grows with distance, so d = 800 gives 0.6 s. Ships farther out, or
                // elsewhere, wait 0.75 s.
                Collide(d > 300.0f ? 1 : 5);
                collisionInterval = d * 0.001f * 0.75f;
            } else {
                collisionInterval = 0.75f;
            }
        }
    }
}

void CUnit::Collide(int probes)
{
    if (!collisionFlag) return;
    // A unit that neither moves, is knocked, nor turns tests nothing.
    if (Vec3LengthSq(spinState) == 0.0f && Vec3LengthSq(impulse) == 0.0f && Vec3LengthSq(angularStep) == 0.0f) return;
    if (probes < 1) probes = 1;
    if (probes > 5) probes = 5;

    const float reach = Vec3Length(spinState);
    Vec3 segments[10];
    // Each probe runs from a box point at z 0 to its z plus this frame's reach, in world space.
    for (int i = 0; i < probes; ++i) {
        const Vec3& p = boxPoints[i];
        segments[i * 2] = Vec3TransformCoord(Vec3(p.x, p.y, 0.0f), worldMatrix);
        segments[i * 2 + 1] = Vec3TransformCoord(Vec3(p.x, p.y, p.z + reach), worldMatrix);
    }
    Vec3 hit;
    float hitDistance = 0.0f;
    CUnit* other = nullptr;
    // The first probe that hits decides the other unit.
    for (int i = 0; i < probes && !other; ++i)
        other = g_World.SegmentHitTest(segments[i * 2], segments[i * 2 + 1], 0, &hit, &hitDistance, this, nullptr);
    if (!other || other == this) return;

    const Vec3 forward = Row(worldMatrix, 2);
    const Vec3 otherForward = Row(other->worldMatrix, 2);
    // Both units are pushed away from the hit point. The other's push scales with the ratio of the
    // two manoeuvring values and with this unit's speed fraction.
    impulse = Vec3Normalize(position - hit);
    other->impulse = Vec3Normalize(other->position - hit) *
                     (manoeuvring * Inverse(other->manoeuvring) * speed * Inverse(engineMax));

    // Damage comes from the difference of the two velocities times manoeuvring / 40; the player
    // takes half.
    const float damage = Vec3Length(forward * speed - otherForward * other->speed) * manoeuvring / 40.0f;
    const Vec3 back = -forward;
    TakeHit(this == g_PlayerObject ? damage * 0.5f : damage, other, hit, &back);
    other->TakeHit(other == g_PlayerObject ? damage * 0.5f : damage, this, hit, &forward);

    if (CCamera* camera = CurrentCamera()) {
        if (this == g_PlayerObject) camera->SetShakeVector(Vec3Normalize(hit - position) * (speed * Inverse(engineMax)));
        else if (other == g_PlayerObject)
            camera->SetShakeVector(Vec3Normalize(position - hit) * (other->speed * Inverse(other->engineMax)));
    }

    // Both speed and the frame step are cut after a hit; spinState is shortened to the hit
    // distance.
    speed *= 0.5f;
    if (Vec3LengthSq(spinState) != 0.0f) spinState = Vec3Normalize(spinState) * hitDistance;

    if (IsNetworkGame()) {
        // Each unit not on side 2 sends message 13.
        if (pilot.side != 2) g_Network.SendObjectMessage(13, this);
        if (other->pilot.side != 2) g_Network.SendObjectMessage(13, other);
    }
    // Side 3 units use sound variant 1.
    g_AudioManager.PlayPooledEffect(this, pilot.side == 3 ? 1 : 0);
}

void CUnit::SendPositionUpdate(float dt)
{
    // The gap between updates is 0.1 s minus ten times the largest turn component (capped at
    // 0.005), so 0.002 gives 0.08 s and a fast turn gives 0.05 s. randomPhase serves as the
    // accumulator.
    float m = std::fabs(angularStep.x);
    if (std::fabs(angularStep.y) > m) m = std::fabs(angularStep.y);
    if (std::fabs(angularStep.z) > m) m = std::fabs(angularStep.z);
    if (m > 0.005f) m = 0.005f;
    randomPhase += dt;
    if (randomPhase > 0.1f - m * 10.0f) {
        randomPhase = 0.0f;
        g_Network.SendObjectMessage(13, this);
    }
}
