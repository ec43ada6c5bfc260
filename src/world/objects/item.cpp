// Items: the record and its loading from the item's description file.
#include "world/objects/item.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "audio/audio_manager.h"
#include "files/language.h"
#include "locations/location_director.h"
#include "net/network.h"
#include "render/camera.h"
#include "render/mesh.h"
#include "world/objects/bullet.h"
#include "world/objects/desc_file.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/world.h"

namespace {

// Mounts the item on a point of the owner's first mesh. Points are finite: when the
// counter runs past the list, further items share its last point.
void Mount(CItem* item, int list, int cursorIndex, int given)
{
    CUnit* owner = item->owner;
    if (!owner || owner->meshCount <= 0 || !owner->meshes[0]) return;
    const CMesh* mesh = owner->meshes[0];
    int count = mesh->m_PointCount[list];
    if (count <= 0 || !mesh->m_Points[list]) return;
    int index;
    if (given >= 0) {
        index = given;
    } else {
        // Cursor 0 counts laser points and cursor 1 rocket points. The cursor stops at count, so
        // with 3 points successive items get 0, 1, 2, then 2 again, through the clamp below.
        index = owner->attachCursors[cursorIndex];
        if (owner->attachCursors[cursorIndex] < count) ++owner->attachCursors[cursorIndex];
    }
    if (index >= count) index = count - 1;
    item->attachPoint = mesh->m_Points[list][index];
    item->attachIndex = index;
}

Vec3 ForwardAxis(const CGameObject* o)
{
    return Vec3(o->worldMatrix.m[2][0], o->worldMatrix.m[2][1], o->worldMatrix.m[2][2]);
}

Vec3 UpAxis(const CGameObject* o)
{
    return Vec3(o->worldMatrix.m[1][0], o->worldMatrix.m[1][1], o->worldMatrix.m[1][2]);
}

// Reports the name to the sound-request hook before loading, whether or not the sound exists.
CSound* LoadItemSound(const char* name, int type, float minDistance, float maxDistance)
{
    NoteUnitSoundRequest(name);
    return g_AudioManager.LoadSound(name, type, minDistance, maxDistance);
}

} // namespace

CItem::CItem()
{
    lastFireTime = 0;
    updated = 0;
    armed = 1;
    trigger = 0;
    ready = 0;
    sound = nullptr;
    owner = nullptr;
    lockTarget = nullptr;
    attachPoint = Vec3();
    name[0] = 0;
    description[0] = 0;
    filePath[0] = 0;
    bulletPath[0] = 0;
    attachIndex = -1;
    bulletDamage = 0.0f;
    range = 0.0f;
    shotSpeed = 0.0f;
    capacity = 0.0f;
    reloadTime = 0.0f;
    maxAmmo = 0;
    ammo = 0;
    // capacityRef starts out pointing at the item's own capacity.
    capacityRef = &capacity;
    for (ItemBaseValue& b : baseValues) b = {0.0f, 0.0f};
}

// Walks another description's layout: 8 header lines, a mesh count with that many lines, a texture
// count, a mip line and the texture lines, 2 more lines, then one integer. Returns 0 when the file
// cannot be opened.
float ReadDescriptionValue(const char* path)
{
    CDescFile file;
    if (!file.Open(path)) return 0.0f;
    file.SkipLines(8);
    int meshes = file.ReadCount();
    for (int i = 0; i < meshes && !file.Ended(); ++i) file.SkipLine();
    int textures = file.ReadCount();
    file.SkipLine();  // mip levels
    for (int i = 0; i < textures && !file.Ended(); ++i) file.SkipLine();
    file.SkipLines(2);
    int value = file.ReadInt();
    file.Close();
    return (float)value;
}

int CItem::Load(const char* path, CUnit* ownerUnit, int attachIndexArg)
{
    owner = ownerUnit;
    CDescFile file;
    if (!file.Open(path)) {
        DebugOutF("CItem::Load(): can't open \"%s\"", path ? path : "(null)");
        return 0;
    }
    CopyTextCut(filePath, sizeof(filePath), path);

    char rawName[kDescLineLength];
    int vertexType = -1;
    ReadObjectHeader(file, this, rawName, sizeof(rawName), &vertexType);
    CopyTextCut(name, sizeof(name), TranslateName(rawName));

    char soundName[kDescLineLength];
    file.ReadText(soundName, sizeof(soundName));
    file.SkipLine();
    // Each of the four values is stored both as the current value and as its base value; bonuses
    // stay as they were.
    range = baseValues[ITEM_BASE_RANGE].value = file.ReadFloat();
    shotSpeed = baseValues[ITEM_BASE_SHOT_SPEED].value = file.ReadFloat();
    capacity = baseValues[ITEM_BASE_CAPACITY].value = file.ReadFloat();
    reloadTime = baseValues[ITEM_BASE_RELOAD].value = file.ReadFloat();
    file.ReadTwoInts(&maxAmmo, &ammo);
    file.SkipLine();
    int bullets = file.ReadCount();
    char bullet[kDescLineLength];
    // Bounded apart from the file's end: a bullet that names this very file rewinds it on close.
    for (int i = 0; i < bullets && i < kMaxSurplusLines && !file.Ended(); ++i) {
        // Each listed bullet overwrites the path and damage, so the last one read is kept.
        file.ReadText(bullet, sizeof(bullet));
        CopyTextCut(bulletPath, sizeof(bulletPath), bullet);
        bulletDamage = baseValues[ITEM_BASE_DAMAGE].value = ReadDescriptionValue(bullet);
    }
    file.SkipLine();
    file.Close();

    ReadItemDescription(path, description, sizeof(description));

    if (meshCount > 0 && meshes[0]) UpdateBounds();
    // Starting the clock at load means a weapon's first shot waits a full reload.
    lastFireTime = g_GameClock.NowMs();

    const bool hasSound = soundName[0] != 0;
    switch (kind) {
    // The anti-missile sound is a non-3D effect; weapons get 3D sounds with distances 30 to 300.
    // Lasers mount on laser points, rockets and missiles on rocket points.
    case GTYPE_AMSSYSTEM:
        if (hasSound) sound = LoadItemSound(soundName, SOUND_EFFECT, 1.0f, 10.0f);
        break;
    case GTYPE_BLLST_WEAPON:
        if (hasSound) sound = LoadItemSound(soundName, SOUND_3D, 30.0f, 300.0f);
        break;
    case GTYPE_LASER_WEAPON:
        if (hasSound) sound = LoadItemSound(soundName, SOUND_3D, 30.0f, 300.0f);
        Mount(this, MESH_POINTS_LASER, 0, attachIndexArg);
        break;
    case GTYPE_ROCKT_WEAPON:
    case GTYPE_MISSL_WEAPON:
        if (hasSound) sound = LoadItemSound(soundName, SOUND_3D, 30.0f, 300.0f);
        Mount(this, MESH_POINTS_ROCKET, 1, attachIndexArg);
        break;
    default:
        break;
    }
    return 1;
}

void CItem::ApplyBaseValues()
{
    range = baseValues[ITEM_BASE_RANGE].value + baseValues[ITEM_BASE_RANGE].bonus;
    shotSpeed = baseValues[ITEM_BASE_SHOT_SPEED].value + baseValues[ITEM_BASE_SHOT_SPEED].bonus;
    capacity = baseValues[ITEM_BASE_CAPACITY].value + baseValues[ITEM_BASE_CAPACITY].bonus;
    reloadTime = baseValues[ITEM_BASE_RELOAD].value + baseValues[ITEM_BASE_RELOAD].bonus;
}

void CItem::StopSound()
{
    if (sound) sound->Stop();
}

void CItem::ReleaseSound()
{
    if (!sound) return;
    sound->Stop();
    g_AudioManager.ReleaseSound(&sound);
    sound = nullptr;
}

// Any refusal to fire calls this, so the reload restarts from now and a pending trigger is
// dropped.
void CItem::RestartReload()
{
    lastFireTime = g_GameClock.NowMs();
    ready = 0;
    trigger = 0;
}

void CItem::Update()
{
    switch (kind) {
    case GTYPE_LASER_WEAPON:
    case GTYPE_ROCKT_WEAPON:
        UpdateGun();
        break;
    case GTYPE_MISSL_WEAPON:
        UpdateMissileLauncher();
        break;
    case GTYPE_AMSSYSTEM:
        UpdateAntiMissile();
        break;
    case GTYPE_BOOSTSYSTEM:
    case GTYPE_CARGOSYSTEM:
        updated = 1;
        break;
    default:
        break;
    }
}

// The muzzle is computed, and a playing sound follows it, before any check. Firing then needs the
// reload elapsed, the trigger set and room for one more bullet.
bool CItem::TryFire(Vec3* muzzle)
{
    const Vec3 forward = ForwardAxis(owner);
    *muzzle = Vec3TransformCoord(attachPoint, owner->worldMatrix);
    if (sound && sound->IsPlaying()) {
        sound->SetVelocity(forward * owner->speed);
        sound->SetPosition(*muzzle);
    }
    if (!ready) {
        if (!(reloadTime < g_GameClock.SecondsSince(lastFireTime))) return false;
        // ready latches: once the reload is done it stays set until a shot is fired.
        ready = 1;
    }
    if (!trigger) return false;
    // No room for the bullet: the shot waits, ready, and nothing is spent on it.
    if (CObjectList::CountBullets() >= kMaxBullets) return false;

    // Only lasers fire without spending ammo.
    if (kind != GTYPE_LASER_WEAPON) --ammo;
    trigger = 0;
    ready = 0;
    lastFireTime = g_GameClock.NowMs();
    // The shot is heard only when the world index matches the location kind.
    if (sound && g_WorldIndex == g_LocationKind) {
        sound->SetVolume(100.0f);
        sound->SetVelocity(forward * owner->speed);
        sound->SetPosition(*muzzle);
        sound->Play(0);
    }
    ++owner->statistics.shotsFired;
    // The player's camera shakes along the nose, with rockets and missiles twice as strong as
    // lasers.
    if (owner == g_PlayerObject)
        g_World.Camera().SetShakeVector(forward * (kind == GTYPE_LASER_WEAPON ? 0.125f : 0.25f));
    return true;
}

void CItem::LaunchBullet(CBullet* bullet)
{
    bullet->FinishSpawn();
    // A full list destroys the bullet; it must not be touched again.
    if (!CObjectList::AddBullet(bullet)) return;
    if (g_GameMode == 2 && owner->pilot.side != 2) g_Network.SendObjectMessage(12, bullet);
}

void CItem::UpdateGun()
{
    updated = 1;
    // A rocket weapon with no ammo is disarmed, and every later call only restarts its reload.
    if (kind == GTYPE_ROCKT_WEAPON && ammo == 0) armed = 0;
    if (!armed || !owner) {
        RestartReload();
        return;
    }
    Vec3 muzzle;
    if (!TryFire(&muzzle)) return;

    CBullet* bullet = new CBullet();
    bullet->Load(bulletPath);
    bullet->position = muzzle;
    bullet->owner = owner;
    // A rocket whose description gives no speed inherits the owner's speed.
    if (kind == GTYPE_ROCKT_WEAPON && bullet->speed == 0.0f) bullet->speed = owner->speed;

    // Aim assist: a target straight ahead pulls the shot towards its lead point, the
    // more the nearer it lies to the nose.
    bool aimed = false;
    CUnit* target = owner->target;
    if (target && Vec3Length(target->position - bullet->position) < range) {
        Vec3 lead;
        owner->ComputeLeadPoint(target, &lead);
        const Vec3 d = Vec3Normalize(owner->WorldToLocal(lead));
        const float side = std::sqrt(d.x * d.x + d.y * d.y);
        if (d.z > 0.0f && side <= 0.25f) {
            const float distance = Vec3Length(lead - bullet->position);
            const Vec3 straight = bullet->position + ForwardAxis(owner) * distance;
            // side 0 gives w 1, which aims fully at the lead point; side 0.125 gives w 0.75; side
            // 0.25 gives w 0, which shoots straight ahead.
            const float w = 1.0f - (4.0f * side) * (4.0f * side);
            const Vec3 aim = straight + (lead - straight) * w;
            bullet->SetLookAt(bullet->position, aim, UpAxis(owner));
            aimed = true;
        }
    }
    // An unaimed shot takes the owner's orientation.
    if (!aimed) bullet->worldMatrix = owner->worldMatrix;
    if (kind == GTYPE_LASER_WEAPON) bullet->drawMode = 1;
    LaunchBullet(bullet);
}

void CItem::UpdateMissileLauncher()
{
    updated = 1;
    if (ammo == 0) armed = 0;
    if (!armed || !owner || !owner->target) {
        RestartReload();
        return;
    }
    CUnit* target = owner->target;
    // Targets are compared every frame, so switching targets costs a full reload before the first
    // missile.
    if (target != lockTarget) {
        // A new lock starts from zero.
        lockTarget = target;
        RestartReload();
        return;
    }
    if (!target->IsAlive()) {
        // A dead target is dropped from both the owner and the lock.
        owner->target = nullptr;
        lockTarget = nullptr;
        RestartReload();
        return;
    }
    if (Vec3Length(target->position - owner->position) > range) {
        RestartReload();
        return;
    }

    const Vec3 forward = ForwardAxis(owner);
    bool locked;
    if (owner == g_PlayerObject) {
        CCamera& camera = g_World.Camera();
        // The cone is the framing's, through the narrowed aspect value; the picture's square
        // pixels would widen it 1 / 0.85 times.
        const float screenAspect = camera.screenAspect;
        // The camera's matrices are replaced for the test; restoring screenAspect and calling
        // Apply puts the frame's view back.
        camera.screenAspect = 0.0f;
        camera.SetMatrices(owner->position, owner->position + forward * 100.0f, UpAxis(owner));
        float x = 0.0f, y = 0.0f;
        // The target must be in view and project within 300 of the point (400, 300), that is, x
        // from 100 to 700 and y from 0 to 600.
        locked = camera.IsObjectVisible(target) && camera.WorldToScreen(&x, &y, target->position) &&
                 std::fabs(x - 400.0f) <= 300.0f && std::fabs(y - 300.0f) <= 300.0f;
        camera.screenAspect = screenAspect;
        camera.Apply();
    } else {
        const Vec3 p = owner->WorldToLocal(target->position);
        // The AI's lock cone: the target must be ahead, with its distance off the axis at most
        // half its depth. At a depth of 10, up to 5 off the axis.
        locked = p.z > 0.0f && 2.0f * std::sqrt(p.x * p.x + p.y * p.y) <= p.z;
    }
    if (!locked) {
        RestartReload();
        return;
    }

    Vec3 muzzle;
    if (!TryFire(&muzzle)) return;
    CBullet* bullet = new CBullet();
    bullet->Load(bulletPath);
    bullet->position = muzzle;
    bullet->worldMatrix = owner->worldMatrix;
    // The missile gets the locked target and starts at the owner's speed and orientation.
    bullet->target = target;
    bullet->owner = owner;
    bullet->speed = owner->speed;
    LaunchBullet(bullet);
}

// Setting trigger starts an activation, and the idle frames keep lastFireTime at the present, so
// the activation lasts reloadTime seconds from the trigger. The first frame spends one charge;
// every frame until the end cuts the flight of the nearest missile within range.
void CItem::UpdateAntiMissile()
{
    updated = 1;
    // With no charges left and no activation running, nothing changes.
    if (ammo <= 0 && !trigger) return;
    if (!trigger) {
        ready = 1;
        lastFireTime = g_GameClock.NowMs();
        return;
    }
    if (reloadTime <= g_GameClock.SecondsSince(lastFireTime)) {
        // The activation is over.
        trigger = 0;
        ready = 1;
        return;
    }
    if (ready) {
        // An empty system starts no activation (the count would run below zero and
        // the system would never empty again).
        if (ammo <= 0) {
            trigger = 0;
            return;
        }
        --ammo;
        // The sound plays only for the player's own system and only outside the cinematic view.
        if (sound && owner && owner == g_PlayerObject && !g_World.Camera().cinematicView) {
            sound->SetVolume(100.0f);
            sound->Play(0);
        }
    }
    // Clearing ready means the remaining frames of this activation spend no more charges.
    ready = 0;
    CBullet* missile = CObjectList::FindNearestMissile(range, owner);
    if (missile) {
        // The missile's flight time is zeroed and it is given 3 seconds of afterburn.
        missile->remainingFlightTime = 0.0f;
        missile->afterBurnTime = 3.0f;
    }
}

int CItem::GetReadyPercent()
{
    int p = 100;
    if (reloadTime > 0.0f) {
        // The share of the reload elapsed: with a reload of 4 s, 1 s after firing gives 25.
        // Outside 0 to 100, p stays 100.
        const float f = g_GameClock.SecondsSince(lastFireTime) * (100.0f / reloadTime);
        if (f >= 0.0f && f < 100.0f) p = (int)f;
    }
    switch (kind) {
    case GTYPE_LASER_WEAPON:
        if (!armed) return 0;
        return ready ? 100 : p;
    case GTYPE_ROCKT_WEAPON:
        if (!armed || ammo == 0) return 0;
        return ready ? 100 : p;
    case GTYPE_MISSL_WEAPON:
        if (!armed || ammo == 0) return 0;
        return p;
    case GTYPE_AMSSYSTEM:
        // The anti-missile system shows 0 while idle and ready, and shows its progress through an
        // activation.
        return ready ? 0 : p;
    default:
        return 0;
    }
}

void CItem::Release()
{
    ReleaseSound();
    ReleaseMeshes();
    ReleaseTextures();
}
