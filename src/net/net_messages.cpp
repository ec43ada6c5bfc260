// In-game messages: composing them from objects, handling, relaying, keep-alive and
// time-outs.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/settings.h"
#include "app/winmain.h"
#include "files/language.h"
#include "flight_ui/comm_window.h"
#include "flight_ui/subtitles.h"
#include "locations/location_director.h"
#include "locations/location_loader.h"
#include "locations/mercenaries.h"
#include "menus/pilots_page.h"
#include "menus/station_menu.h"
#include "net/net_codec.h"
#include "net/network.h"
#include "platform/crt/rand.h"
#include "platform/win/timer.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/bullet.h"
#include "world/objects/desc_file.h"
#include "world/objects/item.h"
#include "world/objects/object_codes.h"
#include "world/objects/unit.h"
#include "world/objects/upgrade_limits.h"
#include "world/world.h"

namespace {

constexpr uint32_t kChatTop = 0xFFFF3232u;
constexpr uint32_t kChatBottom = 0xFF643232u;
// Own units are announced again on the first keep-alive rounds (12 s): a copy still loading
// on a busy machine may have lost the first announcements from a full queue or a lossy link.
int s_AnnounceRounds = 0;
int s_GameNumber = 0;

// What a copy of the game can send about a unit. Every body of a map lies well inside the
// world's reach; a direction is a matrix row, unit length times the unit's scale.
constexpr float kWorldReach = 1.0e6f;
constexpr float kMaxDirection = 1.0e3f;
constexpr float kMinScale = 0.01f, kMaxScale = 100.0f;
constexpr float kMaxTurnStep = 10.0f;
constexpr float kMaxSpeedPercent = 400.0f;
// No weapon of the game reloads faster than this, whatever a file says.
constexpr float kMinReload = 0.1f;
// Upgrade totals add up steps in floats: this much off the menu's own result still is it.
constexpr float kScaleSlack = 1e-3f;
// A hit is told from positions a few updates old: the victim may lie this much further
// than a shot reaches, or than the two hulls touching for a ram.
constexpr float kShotReachFactor = 2.0f;
constexpr float kHitDistanceSlack = 1000.0f;
constexpr float kRamDamageFactor = 1.5f;
// Datagrams arrive bunched (a busy frame, a lossy link): a member's hits and shots may run
// this far ahead of what its weapons fire in the time, its moves this far ahead of its speed.
constexpr float kFireBunchSeconds = 2.0f;
constexpr float kMoveBunchSeconds = 1.0f;
constexpr float kMoveSlack = 200.0f;
// A unit's moves draw on a budget of this many seconds of its fastest flight: states held up
// by a stall of this copy's or a run of lost ones come in a bunch, each no farther than it flew.
constexpr float kMoveBudgetSeconds = 2.0f;
// A hull keeps grinding for a few collisions after a ram, each at half the speed.
constexpr float kRamsInARow = 2.0f;
// A ram is told from where the rammer was last put: the hulls may lie this much apart beyond
// what the two speeds closed since. A collision halves the speed its hit was worked out from.
constexpr float kRamSlack = 100.0f;
constexpr float kRamSpeedLoss = 2.0f;
// A ram is told after the rammer's last state: states come ten times a second, and the hit a
// few frames after the collision on a link's delay. Half a second covers both.
constexpr float kRamLagSeconds = 0.5f;
// How fast a unit was seen to go counts with this much to spare over its reports' timing.
constexpr float kObservedSpeedFactor = 1.5f, kObservedSpeedSlack = 20.0f;
// Its speed is read over at least this long: a unit shaking on the spot goes nowhere.
constexpr uint32_t kObserveSpanMs = 250;
// What waited on the socket while this copy loaded its map is read in its first frames.
constexpr uint32_t kBacklogMs = 3000;
// Launchers are restocked in a bay that the ship docked in after a flight: from one launch to
// the next docking takes the flight back and the 3 s slide in, seen here up to a second bunched.
constexpr uint32_t kRestockMs = 2000;
// The fastest speed reported, and seen, hold this long (states come ten times a second).
constexpr uint32_t kSpeedHoldMs = 2000;
// A shot may be told hit this long after its flight ends (datagrams arrive bunched).
constexpr float kShotSlackSeconds = 2.0f;
// A hit whose shot was lost on the way (two links of 10 % loss lose about one shot in five):
// each shot seen lets half a hit more through without one, up to a few at a time.
constexpr float kLostShotShare = 0.5f, kLostShotCap = 4.0f;
// A ship in its station's bay, or just out of it, lies this far beyond the station's hull.
constexpr float kBayReach = 300.0f;
// The order book's mercenaries have ids from 200 up; loaded, they stand at the map's centre.
constexpr int kFirstMercenaryId = 200;
// A unit announced late is told again on this many keep-alive rounds (2 s apart): a delivered
// mercenary may have flown from the centre meanwhile, as far as this many seconds take it.
constexpr int kAnnounceRepeats = 2;
constexpr float kLateAnnounceSeconds = kAnnounceRepeats * 2.0f + 1.0f;
static_assert(kNetBayPlaces <= 32, "a member's mercenaries are one bit each");
// The units round a home station stand this far from it as the map begins.
constexpr float kHomeGroupReach = 600.0f;

// Sets the world index to space for the scope.
struct SpaceScope {
    int saved = g_WorldIndex;
    SpaceScope() { g_WorldIndex = 1; }
    ~SpaceScope() { g_WorldIndex = saved; }
};

Vec3 RowOf(const Matrix& m, int r) { return Vec3(m.m[r][0], m.m[r][1], m.m[r][2]); }

void ChatLine(const char* name, const char* what)
{
    char line[128];
    std::snprintf(line, sizeof line, "`%s` %s", name, TranslateText(what));
    CSubtitles::Show(line, kChatTop, kChatBottom, 0.0f, 5.0f);
    DebugOutF("Network: %s", line);
}

int32_t FloatBits(float f)
{
    int32_t i;
    std::memcpy(&i, &f, 4);
    return i;
}

float BitsFloat(int32_t i)
{
    float f;
    std::memcpy(&f, &i, 4);
    return std::isfinite(f) ? f : 0.0f;
}

NetUnitRef RefOf(const CUnit* u)
{
    NetUnitRef r;
    if (u) {
        r.owner = u->pilot.ownerId;
        r.id = u->pilot.objectId;
    }
    return r;
}

// A unit named in a message: in space, or docked in a station.
CUnit* FindUnit(const NetUnitRef& r)
{
    if (r.id == -1)
        return nullptr;
    CUnit* u = CObjectList::FindByIdAndOwner(r.id, r.owner);
    return u ? u : CObjectList::FindShipInStation(r.id, r.owner);
}

void Place(CUnit* u, const Vec3& position, const Vec3& up, const Vec3& forward)
{
    u->position = position;
    // A zero forward vector would make the look-at matrix meaningless.
    if (Vec3LengthSq(forward) > 1e-12f && Vec3LengthSq(up) > 1e-12f)
        u->SetLookAt(position, position + forward, up);
    u->UpdateTransformFor(1);
}

bool IsLauncher(int kind) { return kind == GTYPE_ROCKT_WEAPON || kind == GTYPE_MISSL_WEAPON; }

// The most the station menu adds to a part: a step while the value lies below the top.
float MenuRaise(float base, float top, float step)
{
    return base < top ? std::ceil((top - base) / step - 1e-4f) * step : 0.0f;
}

// The lowest value the menu brings a part to: a step while it lies above the stop.
float MenuLowest(float base, float stop, float step)
{
    return base > stop ? base - std::ceil((base - stop) / step - 1e-4f) * step : base;
}

// A model the menu's weapon catalogue offers for a slot, or the one fitted there.
bool SoldForSlot(const char* path, const CItem* old, bool laser)
{
    if (strcasecmp(path, old->filePath) == 0)
        return true;
    char model[kNetPathSize];
    for (const char* prefix : {"Laser Weapon/Laser", "Rocket Weapon/RL", "Rocket Weapon/ML"}) {
        if (laser != (prefix[0] == 'L'))
            continue;
        for (int n = 1; n <= 9; ++n) {
            std::snprintf(model, sizeof model, "Data/Space/Item/%s M%d/Main.obj", prefix, n);
            if (strcasecmp(path, model) == 0)
                return true;
        }
    }
    return false;
}

// A ship the mercenary exchange sells.
bool ExchangeSells(const char* path)
{
    for (const char* const* list : {kLightShipModels, kHeavyShipModels})
        for (int i = 0; i < kMercenaryModelCount; ++i)
            if (strcasecmp(path, list[i]) == 0)
                return true;
    return false;
}

bool InReach(const Vec3& v)
{
    return std::fabs(v.x) <= kWorldReach && std::fabs(v.y) <= kWorldReach && std::fabs(v.z) <= kWorldReach;
}

bool Placement(const Vec3& position, const Vec3& up, const Vec3& forward)
{
    return InReach(position) && Vec3Length(up) <= kMaxDirection && Vec3Length(forward) <= kMaxDirection;
}

// A speed its engine can give the unit, with room for what the scene scripts give it.
float SpeedCap(const CUnit* u) { return std::max(u->engineMax, 0.0f) * 2.0f + 100.0f; }

bool Motion(const CUnit* u, const Vec3& flight, float speed, float percent)
{
    const float cap = SpeedCap(u);
    return speed >= 0.0f && speed <= cap && Vec3Length(flight) <= cap && percent >= 0.0f && percent <= kMaxSpeedPercent;
}

bool ScaleOk(const Vec3& s)
{
    for (float c : {s.x, s.y, s.z})
        if (!(c >= kMinScale && c <= kMaxScale))
            return false;
    return true;
}

// Orders a unit can be given (the hit reaction is a sound, never an order).
bool OrderCodeOk(int order) { return order >= ACTION_NONE && order <= ACTION_FOLLOW && order != ACTION_GET_DAMAGE; }

bool CarriesWeaponFor(const CUnit* u, const char* bulletPath)
{
    for (int i = 0; i < u->itemCount && i < kMaxUnitItems; ++i)
        if (u->items[i] && IsWeaponKindValue(u->items[i]->kind) && strcasecmp(u->items[i]->bulletPath, bulletPath) == 0)
            return true;
    return false;
}

// What a unit's weapons can do: the best shot and the farthest reach of any, and the damage
// and shots a second of those that have rounds left (each shot per its reload).
struct FirePower {
    float best = 0.0f, reach = 0.0f, damageRate = 0.0f, shotRate = 0.0f;
    int weapons = 0;
};

bool RoundsSpent(const CItem* it, const NetUnitTrack* t, int i)
{
    return t && it->kind != GTYPE_LASER_WEAPON && it->maxAmmo > 0 && t->launched[i] >= it->maxAmmo;
}

FirePower FireOf(const CUnit* a, const NetUnitTrack* t)
{
    static_assert(kMaxUnitItems <= kNetMaxWeapons, "a track counts the shots of every item");
    FirePower f;
    for (int i = 0; i < a->itemCount && i < kMaxUnitItems; ++i) {
        const CItem* it = a->items[i];
        if (!it || !IsWeaponKindValue(it->kind))
            continue;
        const float shot = it->bulletDamage + it->baseValues[ITEM_BASE_DAMAGE].bonus;
        f.best = std::max(f.best, shot);
        f.reach = std::max(f.reach, it->range);
        if (RoundsSpent(it, t, i))
            continue;
        const float reload = std::max(it->reloadTime, kMinReload);
        f.damageRate += std::max(shot, 0.0f) / reload;
        f.shotRate += 1.0f / reload;
        ++f.weapons;
    }
    return f;
}

// The most one shot of that attacker can do to that victim: its strongest weapon's, within
// its reach; below 0 when it could not have shot it.
float ShotCeiling(const CUnit* a, const CUnit* v, const FirePower& f)
{
    const float apart = Vec3Length(v->position - a->position) - a->boundsRadius - v->boundsRadius;
    return f.best > 0.0f && apart <= f.reach * kShotReachFactor + kHitDistanceSlack ? f.best : -1.0f;
}

bool Ended(const NetShotSeen& s, uint32_t now)
{
    uint32_t at = s.at;
    return NetSince(&at, now) > s.lifeMs;
}

// Units of an owner in space and in the docking bays. Told: only those this copy tells the
// others of, its craft but the pirates (another's units are all told ones).
int CountOwned(int owner, bool told = false)
{
    int n = 0;
    for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i) {
        const CUnit* u = CObjectList::units[1][i];
        if (!u)
            continue;
        n += u->pilot.ownerId == owner && (!told || (u->objectClass == GCLASS_SPACE_SHIP && u->pilot.side != 2));
        if (IsStationKindValue(u->kind))
            for (const CUnit* d : u->dockedUnits)
                n += d && d->pilot.ownerId == owner;
    }
    return n;
}

// The object class a description file names, read without loading it; 0 when unreadable.
unsigned DescribedClass(const char* path)
{
    CDescFile file;
    if (!file.Open(path))
        return 0;
    char text[kDescLineLength];
    file.SkipLines(4);
    file.ReadText(text, sizeof text);
    return ParseObjectClass(text);
}

int PlayerSlot(int player) { return player >= 0 && player < kNetMaxPlayers ? player : 0; }

void FillUndocked(CUnit* u, NetMsgUndocked* m)
{
    m->unit = RefOf(u);
    m->stationId = u->target ? u->target->pilot.objectId : -1;
    m->hull = u->baseValues[UNIT_BASE_HULL].bonus;
    m->engine = u->baseValues[UNIT_BASE_ENGINE].bonus;
    m->manoeuvring = u->baseValues[UNIT_BASE_MANOEUVRING].bonus;
    CItem* cargo = u->FindCargoItem();
    m->hasCargo = cargo != nullptr;
    m->cargo = cargo ? cargo->baseValues[ITEM_BASE_CAPACITY].bonus : 0.0f;
    m->weaponCount = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < u->itemCount && i < kMaxUnitItems; ++i) {
            CItem* it = u->items[i];
            if (!it || (pass == 0 ? it->kind != GTYPE_LASER_WEAPON : !IsLauncher(it->kind)))
                continue;
            if (m->weaponCount >= kNetMaxWeapons)
                break;
            std::snprintf(m->weaponPaths[m->weaponCount], kNetPathSize, "%s", it->filePath);
            m->reload[m->weaponCount++] = it->baseValues[ITEM_BASE_RELOAD].bonus;
        }
}

} // namespace

void CNetwork::SendObjectMessage(int type, CGameObject* object, const void* second)
{
    if (!initialised || handling || !object)
        return;
    if (lobbyState != NET_CLIENT_IN_GAME && lobbyState != NET_HOST_IN_GAME)
        return;
    // Only the network map's units: the game menu's scene that follows a game has ids of its own.
    if (g_GameMode != 2 || !IsNetworkLocation(g_LocationDirector.locationId))
        return;
    uint8_t p[kNetMaxPayload];
    int n = 0;
    CUnit* u = static_cast<CUnit*>(object);
    // Every copy moves, orders, docks and reports the hull of only its own units; the owner's
    // copy tells the others.
    if ((type == 13 || type == 14 || type == 16 || type == 17 || type == 19) && u->pilot.ownerId != session.ownIndex)
        return;
    // Units the map made are first announced by the network's step, after the units' own in
    // the map's first frame: a position before that would name a unit the others lack.
    if (type == 13 && s_AnnounceRounds == 0)
        return;
    switch (type) {
    case 11: {
        NetMsgNewUnit m;
        std::snprintf(m.path, sizeof m.path, "%s", u->descriptionPath);
        m.craft = u->IsCraft();
        if (m.craft) {
            if (u->kind == GTYPE_SP_STATION)
                std::snprintf(m.privateName, sizeof m.privateName, "Human/Hero station.Multiplayer");
            else
                std::snprintf(m.privateName, sizeof m.privateName, "Human/Pirates.Multiplayer/%s %02d",
                              u->FindCargoItem() ? "Transport" : "Fighter", GameRand() % 2 + 1);
            std::snprintf(m.playerName, sizeof m.playerName, "%s", g_PlayerName);
            std::snprintf(m.pilotName, sizeof m.pilotName, "%s", u->pilot.pilotName);
            m.pilotValues[0] = FloatBits(u->pilot.skill);
            m.pilotValues[1] = FloatBits(u->pilot.skill2);
            m.pilotValues[2] = u->pilot.voicePitch;
        }
        m.owner = u->pilot.ownerId;
        m.id = u->pilot.objectId;
        m.position = u->position;
        m.up = RowOf(u->worldMatrix, 1);
        m.forward = RowOf(u->worldMatrix, 2);
        m.scale = u->scale;
        m.flight = u->spinState;
        m.speed = u->speed;
        m.speedPercent = u->speedPercent;
        n = EncodeNewUnit(m, p, sizeof p);
        break;
    }
    case 12: {
        CBullet* b = static_cast<CBullet*>(object);
        NetMsgBullet m;
        std::snprintf(m.path, sizeof m.path, "%s", b->filePath);
        if (b->owner) {
            m.shooterId = b->owner->pilot.objectId;
            m.shooterOwner = b->owner->pilot.ownerId;
        }
        m.position = b->position;
        m.up = RowOf(b->worldMatrix, 1);
        m.forward = RowOf(b->worldMatrix, 2);
        m.word = b->word;
        n = EncodeBullet(m, p, sizeof p);
        break;
    }
    case 13: {
        NetMsgUnitState m;
        m.unit = RefOf(u);
        m.position = u->position;
        m.up = RowOf(u->worldMatrix, 1);
        m.forward = RowOf(u->worldMatrix, 2);
        m.axis = u->angularStep;
        m.flight = u->spinState;
        m.speed = u->speed;
        m.speedPercent = u->speedPercent;
        n = EncodeUnitState(m, p, sizeof p);
        break;
    }
    case 14: {
        NetMsgOrder m;
        m.unit = RefOf(u);
        m.order = u->orderType;
        if (u->target) {
            m.targetId = u->target->pilot.objectId;
            m.targetOwner = u->target->pilot.ownerId;
        }
        if (u->target2) {
            m.target2Id = u->target2->pilot.objectId;
            m.target2Owner = u->target2->pilot.ownerId;
        }
        m.boundId = u->boundUnit ? u->boundUnit->pilot.objectId : -1;
        m.targetIds[0] = u->transportEndIds[0];
        m.targetIds[1] = u->transportEndIds[1];
        m.destination = u->destination;
        m.targetPoint = u->targetPoint;
        m.subState = u->orderSubState;
        m.dockTime = u->dockTime == 0xFFFFFFFFu ? -1.0f : float(u->dockTime);
        n = EncodeOrder(m, p, sizeof p);
        break;
    }
    case 16: {
        NetMsgDocked m;
        m.unit = RefOf(u);
        m.stationId = u->target ? u->target->pilot.objectId : -1;
        n = EncodeDocked(m, p, sizeof p);
        break;
    }
    case 17: {
        NetMsgUndocked m;
        FillUndocked(u, &m);
        n = EncodeUndocked(m, p, sizeof p);
        break;
    }
    case 18: {
        const CUnit::HitReport* hit = static_cast<const CUnit::HitReport*>(second);
        // A hit is told by the attacker's copy alone.
        if (!hit || !hit->attacker || hit->attacker->pilot.ownerId != session.ownIndex)
            return;
        NetMsgHit m;
        m.victim = RefOf(u);
        m.attacker = RefOf(hit->attacker);
        m.damage = hit->damage;
        n = EncodeHit(m, p, sizeof p);
        break;
    }
    case 19: {
        NetMsgHull m;
        m.unit = RefOf(u);
        m.hull = u->hull;
        n = EncodeHull(m, p, sizeof p);
        break;
    }
    case 20: {
        const CUnit* other = static_cast<const CUnit*>(second);
        if (!other)
            return;
        NetMsgSwap m;
        m.owner = session.ownIndex;
        m.firstId = u->pilot.objectId;
        m.secondId = other->pilot.objectId;
        n = EncodeSwap(m, p, sizeof p);
        break;
    }
    case 21: {
        const NetChatText* chat = static_cast<const NetChatText*>(second);
        if (!chat)
            return;
        NetMsgChat m;
        m.recipient = chat->recipient;
        m.speakerId = chat->speakerId;
        m.senderIndex = session.ownIndex;
        std::snprintf(m.text, sizeof m.text, "%s", chat->text ? chat->text : "");
        n = EncodeChat(m, p, sizeof p);
        break;
    }
    default:
        return;
    }
    if (n <= 0) {
        ++refusedMessages;
        DebugOutF("Network: message %d does not fit a datagram and is not sent", type);
        return;
    }
    Compose(type, p, n);
    if (type == 11 && !repeating && s_AnnounceRounds > 0)
        for (NetRepeat& r : announceAgain)
            if (r.rounds == 0 || r.id == u->pilot.objectId) {
                r.id = u->pilot.objectId, r.rounds = kAnnounceRepeats;
                break;
            }
    if (session.role == 0) {
        if (type == 21) {
            const int32_t recipient = static_cast<const NetChatText*>(second)->recipient;
            for (int i = 0; i < session.playerCount && i < kNetMaxPlayers; ++i)
                if (session.playerIds[i] != session.ownIndex && (recipient == -1 || session.playerIds[i] == recipient))
                    SendToEntry(i);
        } else {
            SendToClients(nullptr);
        }
    } else if (session.hostIndex != -1) {
        SendToEntry(0);
    }
}

void CNetwork::Relay() { RelayEntry(incoming); }

void CNetwork::RelayEntry(const CNetReceiveEntry& e)
{
    if (session.role != 0)
        return;
    outgoing[0] = e.data[0];
    SetPayload(e.data + 1, e.length - 1);
    SendToClients(&e.from);
}

void CNetwork::DropPlayer(int index, bool timedOut)
{
    if (index < 0 || index >= session.playerCount)
        return;
    ChatLine(session.names[index], "покинул игру!");
    const int id = session.playerIds[index];
    {
        SpaceScope scope;
        CObjectList::KillOwnerUnits(id);
    }
    const NetAddress gone = session.Address(index);
    session.RemoveIndex(index);
    if (timedOut) {
        Compose(6, &gone, 16);
        SendToClients(nullptr);
    }
}

void CNetwork::HandOver()
{
    session.RemoveIndex(0);
    session.hostIndex = -1;
    if (session.playerCount <= 0)
        return;
    if (session.playerIds[0] == session.ownIndex) {
        BecomeHost();
        return;
    }
    Compose(10, nullptr, 0);
    SendToEntry(0);
    // The next entry is the host from now on; it gets the full time-out to take over.
    session.hostIndex = session.playerIds[0];
    session.lastHeard[0] = g_GameClock.NowMs();
}

void CNetwork::BecomeHost()
{
    // The others have not been heard by this copy so far: they start with a clean slate.
    session.TouchAll();
    session.SetServerName(session.names[0]);
    session.hostIndex = session.ownIndex;
    session.role = 0;
    lobbyState = NET_HOST_IN_GAME;
    DebugOut("Network: this copy is the host now");
}

void CNetwork::HandleLeft(bool destroyed, bool fromHost)
{
    NetAddress a;
    if (!DecodeAddress(incoming.data + 1, incoming.length - 1, &a))
        return;
    if (fromHost) {
        // Only the host itself says that the host leaves.
        if (session.role == 0 || session.hostIndex == -1 || !NetSameHost(incoming.from, session.Address(0)))
            return;
        ChatLine(session.names[0], destroyed ? "уничтожен!" : "покинул игру!");
        const int id = session.playerIds[0];
        {
            SpaceScope scope;
            CObjectList::KillOwnerUnits(id);
        }
        HandOver();
        return;
    }
    const int index = session.FindIndexByAddress(a);
    if (index <= 0 || session.playerIds[index] == session.ownIndex)
        return;
    // A client may only say that it leaves itself; a client hears it from the host.
    if (session.role == 0 ? !NetSameHost(a, incoming.from) : !NetSameHost(incoming.from, session.Address(0)))
        return;
    ChatLine(session.names[index], destroyed ? "уничтожен!" : "покинул игру!");
    const int id = session.playerIds[index];
    {
        SpaceScope scope;
        CObjectList::KillOwnerUnits(id);
    }
    session.RemoveIndex(index);
    Relay();
}

void CNetwork::HandleGameMessage()
{
    const int type = incoming.data[0];
    const uint8_t* p = incoming.data + 1;
    const int n = incoming.length - 1;
    const int sender = session.FindIndexByAddress(incoming.from);
    if (sender < 0 || session.playerIds[sender] == session.ownIndex)
        return;   // not a member of this game, or an echo of our own broadcast
    // Anything from a member shows that it is still there.
    session.lastHeard[sender] = g_GameClock.NowMs();
    const bool host = session.role == 0;
    const int senderId = session.playerIds[sender];
    // A client hears the game only through the host; the others talk to the host alone.
    if (!host && type >= 11 && type <= 21 && sender != 0) {
        Refused(type, sender);
        return;
    }

    switch (type) {
    case 2:
        // A client that missed the start asks again: it is sent the start once more.
        if (host && sender > 0 && n >= 1) {
            const int own = session.ownIndex;
            SendStart(sender);
            session.ownIndex = own;
        }
        return;
    case 6: case 7:
        HandleLeft(type == 7, false);
        return;
    case 8: case 9:
        HandleLeft(type == 9, true);
        return;
    case 10:
        if (!host && n == 0 && TakesHandOver(sender))
            BecomeHost();
        return;
    case 11:
        HandleNewUnit(p, n, senderId);
        return;
    case 12:
        HandleBullet(p, n, senderId, sender);
        return;
    case 13:
        if (!HandleUnitState(p, n, senderId))
            break;
        return;
    case 14:
        if (!HandleOrder(incoming, senderId, false))
            break;
        return;
    case 16:
        if (!HandleDocked(incoming, senderId, false))
            break;
        return;
    case 17:
        if (!HandleUndocked(p, n, senderId))
            break;
        return;
    case 18:
        HandleHit(p, n, senderId, sender);
        return;
    case 19:
        if (!HandleHull(p, n, senderId))
            break;
        return;
    case 20:
        if (!HandleSwap(p, n, senderId))
            break;
        return;
    case 21:
        if (!HandleChat(incoming, senderId, false))
            break;
        return;
    case 254:
        if (n == 0) {
            Compose(255, nullptr, 0);
            QueueSend(directSocket, incoming.from);
        }
        return;
    case 255:
        return;   // its sender was refreshed above
    default:
        return;
    }
    Refused(type, sender);
}

bool CNetwork::HandleUnitState(const uint8_t* p, int n, int senderId)
{
    NetMsgUnitState m;
    if (!DecodeUnitState(p, n, &m))
        return false;
    if (!SpeaksFor(senderId, m.unit.owner))
        return false;
    CUnit* u = FindUnit(m.unit);
    if (!u)
        return true;   // not announced yet (or gone): the next state after its announcement places it
    if (!Placement(m.position, m.up, m.forward) || Vec3Length(m.axis) > kMaxTurnStep ||
        !Motion(u, m.flight, m.speed, m.speedPercent)) {
        RemoteLog(NETLOG_VALUE_REFUSED, senderId, "Network: a state of player %d's unit %d off the game's scales is refused",
                  m.unit.owner + 1, m.unit.id);
        return true;
    }
    // A ship its owner told docked, still held in that bay here and told flying out of it,
    // left the bay on its owner's copy: its undocking was lost on the way. (This copy's own
    // bay may take a ship in ahead of its owner's word; the player's own ship, docked as the
    // map begins, tells its states from the map's centre meanwhile.)
    if (const NetUnitTrack& t = Track(u); CObjectList::IndexOf(u) < 0 && t.dockedAt > t.launchedAt)
        for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i)
            if (CUnit* st = CObjectList::units[1][i]; st && IsStationKindValue(st->kind))
                for (const CUnit* d : st->dockedUnits)
                    if (d == u && Vec3Length(m.position - st->position) <= st->boundsRadius + u->boundsRadius + kBayReach +
                                                                             SpeedCap(u) * kMoveBunchSeconds) {
                        u->dockTime = 0;
                        LeftBay(u, st);
                    }
    if (!MoveAllowed(u, m.position)) {
        RemoteLog(NETLOG_VALUE_REFUSED, senderId, "Network: a state of player %d's unit %d is refused: farther than it flies in the time",
                  m.unit.owner + 1, m.unit.id);
        return true;
    }
    Place(u, m.position, m.up, m.forward);
    Placed(u, m.position, 0.0f, m.speed);
    u->angularStep = m.axis;
    u->spinState = m.flight;
    u->speed = m.speed;
    u->speedPercent = m.speedPercent;
    Relay();
    return true;
}

bool CNetwork::HandleDocked(const CNetReceiveEntry& e, int senderId, bool kept)
{
    NetMsgDocked m;
    if (!DecodeDocked(e.data + 1, e.length - 1, &m))
        return false;
    CUnit* u = CObjectList::FindByIdAndOwner(m.unit.id, m.unit.owner);
    CUnit* station = CObjectList::FindByIdAndOwner(m.stationId, m.unit.owner);
    if (!SpeaksFor(senderId, m.unit.owner) || (station && (u == station || !IsStationKindValue(station->kind))))
        return false;
    if (!u) {
        // Told again with its announcement (the owner repeats those of docked ships): in
        // its place already.
        for (int i = 0; station && i < kMaxDocked; ++i)
            if (const CUnit* d = station->dockedUnits[i]; d && d->pilot.objectId == m.unit.id && d->pilot.ownerId == m.unit.owner) {
                Track(d).dockedAt = g_NetLobbyClock();
                RelayEntry(e);
                return true;
            }
        return !kept && KeepForUnit(e, senderId, m.unit);
    }
    if (!station)   // its station's announcement was lost: it waits for the station
        return !kept && KeepForUnit(e, senderId, {m.unit.owner, m.stationId});
    // A ship docks from its station's gate, flying there on its moves' budget. Only a ship
    // that never left where its loader put it, the map's centre, nor a bay may dock from
    // there: the start group's, told of lying in its bay, and the player's own ship, which
    // waits there for the map's opening before its station takes it in.
    NetUnitTrack& t = Track(u);
    const float apart = Vec3Length(u->position - station->position);
    bool startGroup = false;
    for (const NetStartUnit& su : startPlaces)
        startGroup = startGroup || su.id == u->pilot.objectId;
    const bool loaderPlace =
        startGroup && !t.strayed && !t.leftBay && Vec3Length(u->position) <= u->boundsRadius + kMoveSlack;
    if (!loaderPlace && !MoveAllowed(u, station->position, station->boundsRadius + u->boundsRadius + kBayReach)) {
        RemoteLog(NETLOG_VALUE_REFUSED, senderId, "Network: a docking of player %d's unit %d is refused: %.0f units from its station",
                  m.unit.owner + 1, m.unit.id, apart);
        return true;
    }
    u->target = station;
    for (int i = 0; i < kMaxDocked; ++i)
        if (!station->dockedUnits[i]) {
            station->dockedUnits[i] = u;
            // The place keeps the ship's id as a local docking does: the bay's pages and the
            // interior find the pilot by it.
            station->slotIds[i].shipId = u->pilot.objectId;
            station->dockStartTimes[i] = g_GameClock.NowMs();
            t.dockedAt = g_NetLobbyClock();
            u->dockTime = 0xFFFFFFFFu;
            ++station->dockedCount;
            SpaceScope scope;
            CObjectList::Detach(u);
            break;
        }
    RelayEntry(e);
    return true;
}

bool CNetwork::HandleUndocked(const uint8_t* p, int n, int senderId)
{
    if (n < 12)
        return false;
    NetReader head(p, n);
    NetUnitRef ref;
    ref.owner = head.I32();
    ref.id = head.I32();
    const int32_t stationId = head.I32();
    CUnit* station = CObjectList::FindByIdAndOwner(stationId, ref.owner);
    if (!station || !IsStationKindValue(station->kind) || !SpeaksFor(senderId, ref.owner))
        return false;
    CUnit* u = nullptr;
    for (int i = 0; i < kMaxDocked && !u; ++i)
        if (station->dockedUnits[i] && station->dockedUnits[i]->pilot.objectId == ref.id)
            u = station->dockedUnits[i];
    if (!u) {
        // Its docking was lost on the way: a ship at its station's gate leaves it all the same.
        u = CObjectList::FindByIdAndOwner(ref.id, ref.owner);
        if (!u || u == station || !MoveAllowed(u, station->position, station->boundsRadius + u->boundsRadius + kBayReach))
            return false;
        Track(u).dockedAt = g_NetLobbyClock();
    }
    CItem* cargo = u->FindCargoItem();
    NetMsgUndocked m;
    if (!DecodeUndocked(p, n, cargo != nullptr, &m))
        return false;
    // The station menu's scales: no more than its steps take each part from its base value.
    const UnitBaseValue* b = u->baseValues;
    const float manoeuvring = b[UNIT_BASE_MANOEUVRING].value;
    bool scales =
        m.hull >= 0.0f && m.hull <= MenuRaise(b[UNIT_BASE_HULL].value, kUpgradeHullTop, kUpgradeHullStep) + kScaleSlack &&
        m.engine >= 0.0f && m.engine <= MenuRaise(b[UNIT_BASE_ENGINE].value, kUpgradeEngineTop, kUpgradeEngineStep) + kScaleSlack &&
        m.manoeuvring <= 0.0f &&
        manoeuvring + m.manoeuvring >= MenuLowest(manoeuvring, kUpgradeManoeuvringFloor, kUpgradeManoeuvringStep) - kScaleSlack &&
        (!cargo || (m.cargo >= 0.0f && m.cargo <= MenuRaise(cargo->baseValues[ITEM_BASE_CAPACITY].value, kUpgradeCargoTop,
                                                            kUpgradeCargoStep) + kScaleSlack));
    for (int k = 0; k < m.weaponCount; ++k)
        scales = scales && m.reload[k] <= 0.0f;
    if (!scales) {
        RemoteLog(NETLOG_VALUE_REFUSED, senderId, "Network: upgrades of player %d's unit %d off the game's scales are refused",
                  ref.owner + 1, ref.id);
        return true;
    }
    // Every weapon first: one that is none refuses the whole message.
    CItem* fresh[kMaxUnitItems] = {};
    bool weapons = true;
    int k = 0;
    for (int pass = 0; pass < 2 && weapons; ++pass)
        for (int i = 0; i < u->itemCount && i < kMaxUnitItems && k < m.weaponCount && weapons; ++i) {
            const CItem* old = u->items[i];
            if (!old || (pass == 0 ? old->kind != GTYPE_LASER_WEAPON : !IsLauncher(old->kind)))
                continue;
            CItem* f = new CItem();
            // Only a weapon the menu sells for the slot, reloading no faster than its upgrade
            // steps bring it.
            bool loaded = SoldForSlot(m.weaponPaths[k], old, pass == 0) && DescribedClass(m.weaponPaths[k]) == GCLASS_ITEM;
            if (loaded) {
                DebugLineRateScope loaderLines(remoteLogs[NETLOG_LOADER][PlayerSlot(ref.owner)]);
                loaded = f->Load(m.weaponPaths[k], u, old->attachIndex);
            }
            const float base = f->baseValues[ITEM_BASE_RELOAD].value;
            const float lowest = pass == 0 ? MenuLowest(base, kUpgradeLaserReloadStop, kUpgradeLaserReloadStep)
                                           : MenuLowest(base, kUpgradeLauncherReloadStop, kUpgradeLauncherReloadStep);
            weapons = loaded && (pass == 0 ? f->kind == GTYPE_LASER_WEAPON : IsLauncher(f->kind)) &&
                      base + m.reload[k] >= std::max(lowest - kScaleSlack, kMinReload);
            if (!weapons) {
                RemoteLog(NETLOG_VALUE_REFUSED, senderId, "Network: \"%s\" is no weapon for player %d's unit %d: refused",
                          m.weaponPaths[k], ref.owner + 1, ref.id);
                f->Release();
                delete f;
                break;
            }
            f->baseValues[ITEM_BASE_RELOAD].bonus = m.reload[k++];
            f->ApplyBaseValues();
            fresh[i] = f;
        }
    if (!weapons) {
        for (CItem* f : fresh)
            if (f) {
                f->Release();
                delete f;
            }
        return true;
    }
    u->dockTime = 0;
    u->baseValues[UNIT_BASE_HULL].bonus = m.hull;
    u->baseValues[UNIT_BASE_ENGINE].bonus = m.engine;
    u->baseValues[UNIT_BASE_MANOEUVRING].bonus = m.manoeuvring;
    if (cargo)
        cargo->baseValues[ITEM_BASE_CAPACITY].bonus = m.cargo;
    for (int i = 0; i < kMaxUnitItems; ++i)
        if (fresh[i]) {
            u->items[i]->Release();
            delete u->items[i];
            u->items[i] = fresh[i];
        }
    u->UpdateParts();
    LeftBay(u, station);
    Relay();
    return true;
}

void CNetwork::LeftBay(const CUnit* u, const CUnit* station)
{
    // Its launchers are full again, but only after a stay a bay gives: a docking no sooner
    // after its last launch than a ship flies back in. It leaves from the station's bay.
    NetUnitTrack& t = Track(u);
    if (!t.leftBay || t.dockedAt - t.launchedAt >= kRestockMs)
        std::memset(t.launched, 0, sizeof t.launched);
    t.leftBay = true;
    t.launchedAt = t.dockedAt = g_NetLobbyClock();
    Placed(u, station->position, station->boundsRadius + kBayReach);
}

bool CNetwork::HandleHull(const uint8_t* p, int n, int senderId)
{
    NetMsgHull m;
    if (!DecodeHull(p, n, &m))
        return false;
    // Only the owner reports a hull (the others' hits travel as 18), and only one it can have.
    if (!SpeaksFor(senderId, m.unit.owner))
        return false;
    CUnit* u = FindUnit(m.unit);
    if (!u)
        return true;   // not announced yet: its announcement and later reports carry the hull
    if (!(m.hull >= 0.0f && m.hull <= u->hullMax))
        return false;
    u->hull = m.hull;
    Relay();
    return true;
}

bool CNetwork::HandleSwap(const uint8_t* p, int n, int senderId)
{
    NetMsgSwap m;
    if (!DecodeSwap(p, n, &m))
        return false;
    CUnit* station = CObjectList::FindByIdAndOwner(1000, m.owner);
    if (!station || !SpeaksFor(senderId, m.owner))
        return false;
    CUnit* a = nullptr;
    CUnit* b = nullptr;
    for (int i = 0; i < kMaxDocked; ++i) {
        CUnit* d = station->dockedUnits[i];
        if (!d)
            continue;
        if (!a && d->pilot.objectId == m.firstId)
            a = d;
        else if (!b && d->pilot.objectId == m.secondId)
            b = d;
    }
    if (!a || !b || a == b)
        return false;
    std::swap(a->pilot, b->pilot);
    std::swap(a->pilot.owner, b->pilot.owner);
    a->InitMultiplayerName();
    b->InitMultiplayerName();
    std::swap(a->statistics, b->statistics);
    std::swap(a->humanPiloted, b->humanPiloted);
    Relay();
    return true;
}

bool CNetwork::HandleChat(const CNetReceiveEntry& e, int senderId, bool kept)
{
    const bool host = session.role == 0;
    const uint8_t* p = e.data + 1;
    const int n = e.length - 1;
    NetMsgChat m;
    if (!DecodeChat(p, n, &m))
        return false;
    // The chat speaks for its own sender only, and nobody speaks as this copy's player.
    if (!SpeaksFor(senderId, m.senderIndex))
        return false;
    CUnit* speaker = CObjectList::FindByIdAndOwner(m.speakerId, m.senderIndex);
    if (!speaker)
        speaker = CObjectList::FindShipInStation(m.speakerId, m.senderIndex);
    if (!speaker)   // its announcement was lost and comes again: the line waits for it
        return !kept && KeepForUnit(e, senderId, {m.senderIndex, m.speakerId});
    if (host) {
        const int sender = session.FindIndexByAddress(e.from);
        outgoing[0] = 21;
        SetPayload(p, n);
        for (int i = 0; i < session.playerCount && i < kNetMaxPlayers; ++i)
            if (session.playerIds[i] != session.ownIndex && i != sender && !NetSameHost(session.Address(i), e.from) &&
                (m.recipient == -1 || session.playerIds[i] == m.recipient))
                SendToEntry(i);
    }
    if ((m.recipient == -1 || m.recipient == session.ownIndex) &&
        (g_LocationKind == 1 || (g_StationMenuActive && g_StationMenuPage == 2))) {
        g_CommWindow.EndTalk();
        g_CommWindow.SayText(speaker, m.text);
        g_CommWindow.Talk(speaker, 1);
        CSubtitles::Show(m.text, 0xFFFFFFFFu, 0xFF969696u, 0.0f, 5.0f);
        RemoteLog(NETLOG_CHAT, m.senderIndex, "Network: chat from player %d: %s", m.senderIndex + 1, m.text);
        chatHeardFrom |= 1u << (m.senderIndex & 31);
    }
    return true;
}

void CNetwork::Refused(int type, int sender)
{
    // A member may send thousands of them: a line a second for each type, with the count.
    ++refusedMessages;
    RateLimitedLine(refusedLogs[type & 31], "Network: message %d of %d bytes from player %d is refused", type, incoming.length,
                    sender + 1);
}

void CNetwork::RemoteLog(int kind, int player, const char* fmt, ...)
{
    char line[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    RateLimitedLine(remoteLogs[kind][PlayerSlot(player)], "%s", line);
}

void CNetwork::HandleNewUnit(const uint8_t* p, int n, int senderId)
{
    NetMsgNewUnit m;
    const bool host = session.role == 0;
    // A client announces only its own units; nobody announces ours.
    // A unit without an id could never be named again: each announcement would make another.
    if (!DecodeNewUnit(p, n, &m) || (host && m.owner != senderId) || m.owner == session.ownIndex || m.id < 0) {
        Refused(11, session.FindIndexById(senderId));
        return;
    }
    if (!Placement(m.position, m.up, m.forward) || !ScaleOk(m.scale)) {
        RemoteLog(NETLOG_UNIT_REFUSED, m.owner, "Network: player %d's unit %d off the game's scales is refused", m.owner + 1,
                  m.id);
        return;
    }
    // Its first announcement: its map has begun to run, and its start group comes now.
    if (uint32_t& heard = memberHeardAt[PlayerSlot(m.owner)]; heard == 0)
        heard = g_NetLobbyClock() | 1u;
    if (CUnit* known = FindUnit({m.owner, m.id})) {
        // Announced again: the unit we have is placed, no second one is made; one in a bay
        // stays there.
        if (CObjectList::IndexOf(known) < 0) {
            Relay();
            return;
        }
        if (!MoveAllowed(known, m.position)) {
            RemoteLog(NETLOG_UNIT_REFUSED, m.owner, "Network: player %d's unit %d is refused: farther than it flies in the time",
                      m.owner + 1, m.id);
            return;
        }
        Place(known, m.position, m.up, m.forward);
        Placed(known, m.position);
        Relay();
        return;
    }
    if (CountOwned(m.owner) >= OwnUnitBound()) {
        RemoteLog(NETLOG_UNIT_REFUSED, m.owner, "Network: player %d's unit %d is refused: more than a player has",
                  m.owner + 1, m.id);
        return;
    }
    // A ship, a station or a body of space; a bullet's or an item's description is none.
    const unsigned cls = PathRefusedLately(m.path) ? 0 : DescribedClass(m.path);
    if (cls != GCLASS_SPACE_SHIP && cls != GCLASS_SPACE_OBJECT) {
        RememberRefusedPath(m.path);
        RemoteLog(NETLOG_UNIT_REFUSED, m.owner, "Network: \"%s\" of player %d is no unit: refused", m.path, m.owner + 1);
        return;
    }
    CUnit* u = new CUnit();
    std::snprintf(u->descriptionPath, sizeof u->descriptionPath, "%s", m.path);
    if (std::strstr(m.path, "_H.obj"))
        u->humanPiloted = 1;
    bool made;
    {
        // What the loaders write about another player's unit comes at his pace: a line a second.
        DebugLineRateScope loaderLines(remoteLogs[NETLOG_LOADER][PlayerSlot(m.owner)]);
        made = u->Load(m.path, m.id) && u->IsCraft() == m.craft && Motion(u, m.flight, m.speed, m.speedPercent);
        if (made)
            u->pilot.Load(u, m.craft ? m.privateName : "Static");
    }
    if (!made) {
        RemoteLog(NETLOG_UNIT_REFUSED, m.owner, "Network: the announced unit \"%s\" cannot be made", m.path);
        u->Release();
        delete u;
        return;
    }
    // The home station and the three units round it carry 3000 on their owner's copy: the
    // same here, or the owner's hull reports would not fit.
    if (u->kind == GTYPE_SP_STATION || (m.craft && m.id >= 1001 && m.id <= 1003)) {
        u->hullMax = u->hull = 3000.0f;
        u->baseValues[UNIT_BASE_HULL].value = 3000.0f;
    }
    u->pilot.ownerId = m.owner;
    u->pilot.objectId = m.id;
    if (m.craft) {
        if (u->kind != GTYPE_SP_STATION)
            u->kind = GTYPE_SP_NPCSHIP_MOVED;
        std::snprintf(u->pilot.pilotMarker, sizeof u->pilot.pilotMarker, "%s", m.playerName);
        std::snprintf(u->pilot.pilotName, sizeof u->pilot.pilotName, "%s", m.pilotName);
        u->pilot.skill = BitsFloat(m.pilotValues[0]);
        u->pilot.skill2 = BitsFloat(m.pilotValues[1]);
        u->pilot.voicePitch = m.pilotValues[2] < 1 || m.pilotValues[2] > 1000 ? 100 : m.pilotValues[2];
    }
    if (!MadeThere(u, m.owner, m.position)) {
        RemoteLog(NETLOG_UNIT_REFUSED, m.owner, "Network: player %d's unit %d is refused: no copy makes it there",
                  m.owner + 1, m.id);
        u->Release();
        delete u;
        return;
    }
    Place(u, m.position, m.up, m.forward);
    u->scale = m.scale;
    // Hit tests need its bounds before it is ever drawn.
    if (u->boundsRadius <= 0.0f)
        u->UpdateBounds();
    u->spinState = m.flight;
    u->speed = m.speed;
    u->speedPercent = m.speedPercent;
    const bool station = IsStationKindValue(u->kind);
    if (!CObjectList::Add(u))
        return;   // a full list destroyed it
    // A new unit: nothing of an earlier one with its id counts for it, and its weapons start
    // loading as it is made.
    NetUnitTrack& fresh = Track(u);
    fresh = NetUnitTrack();
    fresh.unit = {m.owner, m.id};
    const uint32_t now = g_NetLobbyClock();
    fresh.hits.Empty(now), fresh.rams.Empty(now), fresh.shots.Empty(now);
    Placed(u, m.position);
    RemoteLog(station ? NETLOG_STATION_JOINS : NETLOG_UNIT_JOINS, m.owner, "Network: player %d's unit %d joins (%s)",
              m.owner + 1, m.id, m.path);
    Relay();
    ApplyPendingOrders({m.owner, m.id});
}

void CNetwork::HandleBullet(const uint8_t* p, int n, int senderId, int sender)
{
    NetMsgBullet m;
    if (!DecodeBullet(p, n, &m)) {
        Refused(12, sender);
        return;
    }
    // Only the shooter's owner fires it, and only from a weapon the shooter carries.
    CUnit* shooter = m.shooterId == -1 ? nullptr : FindUnit({m.shooterOwner, m.shooterId});
    if (!shooter && m.shooterId != -1 && SpeaksFor(senderId, m.shooterOwner))
        return;   // not announced yet (or gone): nothing here could fire it, nor is hit by it
    if (!shooter || !SpeaksFor(senderId, m.shooterOwner) || !CarriesWeaponFor(shooter, m.path) ||
        !Placement(m.position, m.up, m.forward)) {
        RemoteLog(NETLOG_BULLET_REFUSED, senderId, "Network: a shot \"%s\" of player %d's unit %d is refused", m.path,
                  m.shooterOwner + 1, m.shooterId);
        return;
    }
    // No faster than its weapons fire, and a launcher no more often than it has rounds.
    NetUnitTrack& t = Track(shooter);
    const FirePower f = FireOf(shooter, &t);
    int item = -1;
    for (int i = 0; i < shooter->itemCount && i < kMaxUnitItems && item < 0; ++i) {
        const CItem* it = shooter->items[i];
        if (it && IsWeaponKindValue(it->kind) && strcasecmp(it->bulletPath, m.path) == 0 && !RoundsSpent(it, &t, i))
            item = i;
    }
    const uint32_t now = g_NetLobbyClock();
    if (item < 0 || !t.shots.Spend(1.0f, f.shotRate, f.shotRate * kFireBunchSeconds + float(f.weapons), now)) {
        // A copy that loaded late reads what the others fired meanwhile in one bunch as its map
        // begins: those shots have flown, and are dropped unseen without a refusal.
        if (uint32_t began = mapRunAt; item >= 0 && NetSince(&began, now) < kBacklogMs)
            return;
        RemoteLog(NETLOG_BULLET_REFUSED, senderId,
                  "Network: a shot \"%s\" of player %d's unit %d is refused: more than its weapons fire in the time", m.path,
                  m.shooterOwner + 1, m.shooterId);
        return;
    }
    ++t.launched[item];
    shotsHeardFrom |= 1u << PlayerSlot(m.shooterOwner);
    CBullet* b = new CBullet();
    if (!b->Load(m.path)) {
        b->Release();
        delete b;
        return;
    }
    // Seen: a hit of it may follow while it flies, within its reach of the shooter.
    const CItem* weapon = shooter->items[item];
    NetShotSeen seen;
    seen.at = now;
    seen.damage = weapon->bulletDamage + weapon->baseValues[ITEM_BASE_DAMAGE].bonus;
    seen.lifeMs = uint32_t((std::max(b->flightTime, 0.0f) + kShotSlackSeconds) * 1000.0f);
    seen.reach = std::max(std::max(b->maxSpeed, b->speed), 0.0f) * std::max(b->flightTime, 0.0f) + shooter->boundsRadius;
    seen.from = shooter->position;
    t.flying.erase(std::remove_if(t.flying.begin(), t.flying.end(), [&](const NetShotSeen& s) { return Ended(s, now); }),
                   t.flying.end());
    t.flying.push_back(seen);
    float& lost = lostShots[PlayerSlot(m.shooterOwner)];
    lost = std::min(kLostShotCap, lost + kLostShotShare);
    // The host passes shots on, so that every copy sees every shot (each draws what it has room for).
    Relay();
    // Other copies' shots never take the places this copy's own weapons need, and each
    // player's take no more than his share of the rest.
    int remote = 0, his = 0;
    for (uint32_t i = 0; i < CObjectList::bulletCount[1]; ++i)
        if (const CBullet* o = CObjectList::bullets[1][i]; o && o->remote) {
            ++remote;
            his += o->remoteOwner == m.shooterOwner;
        }
    const int room = kMaxBullets - kNetOwnBulletRoom;
    const int share = room / std::max(session.playerCount - 1, 1);
    if (CObjectList::CountBullets() >= kMaxBullets || remote >= room || his >= share) {
        RemoteLog(NETLOG_BULLET_REFUSED, senderId,
                  "Network: a shot of player %d's unit %d is not drawn: %d other players' shots fly, %d of them his",
                  m.shooterOwner + 1, m.shooterId, remote, his);
        b->Release();
        delete b;
        return;
    }
    b->owner = shooter;
    b->position = m.position;
    if (Vec3LengthSq(m.forward) > 1e-12f && Vec3LengthSq(m.up) > 1e-12f)
        b->SetLookAt(m.position, m.position + m.forward, m.up);
    b->word = m.word;
    // The shooter's copy deals the damage and reports it; this one only shows the shot.
    b->remote = 1;
    b->remoteOwner = m.shooterOwner;
    b->FinishSpawn();
    CObjectList::AddBullet(b);
}

void CNetwork::HandleHit(const uint8_t* p, int n, int senderId, int sender)
{
    NetMsgHit m;
    if (!DecodeHit(p, n, &m)) {
        Refused(18, sender);
        return;
    }
    CUnit* victim = FindUnit(m.victim);
    CUnit* attacker = FindUnit(m.attacker);
    // Only the attacker's owner tells of its hits, and no hit heals. Either unit not announced
    // yet, or gone meanwhile, leaves nothing here to hit.
    if (!SpeaksFor(senderId, m.attacker.owner) || !(m.damage >= 0.0f)) {
        Refused(18, sender);
        return;
    }
    if (!victim || !attacker)
        return;
    // And only of a hit the attacker could have made: one of its shots that this copy saw
    // still flying (its missile may outlive it), a ram at the speed it flew, or now and then
    // a shot of its weapons whose message was lost, no more over time than they fire.
    NetUnitTrack& t = Track(attacker);
    const uint32_t now = g_NetLobbyClock();
    bool taken = ShotFor(t, victim, m.damage, now);
    if (!taken && attacker->IsAlive()) {
        const float ram = RamCeiling(attacker, t, victim, now);
        taken = m.damage <= ram && t.rams.Spend(m.damage, ram, ram * kRamsInARow, now);
        float& lost = lostShots[PlayerSlot(m.attacker.owner)];
        const FirePower f = FireOf(attacker, &t);
        // A host may keep a third player's shots to itself: while none of them has reached this
        // client, that player's hits are taken as far as its weapons fire in the time.
        const bool unheard = session.role != 0 && m.attacker.owner != session.playerIds[0] &&
                             !(shotsHeardFrom & (1u << PlayerSlot(m.attacker.owner)));
        if (!taken && (unheard || lost >= 1.0f) && m.damage <= ShotCeiling(attacker, victim, f) &&
            t.hits.Spend(m.damage, f.damageRate, f.damageRate * kFireBunchSeconds + f.best, now)) {
            lost -= unheard ? 0.0f : 1.0f;
            taken = true;
        }
    }
    if (!taken) {
        RemoteLog(NETLOG_HIT_REFUSED, m.attacker.owner,
                  "Network: a hit for %.0f by player %d's unit %d on unit %d is refused: no shot or ram of it seen could make it",
                  m.damage, m.attacker.owner + 1, m.attacker.id, m.victim.id);
        return;
    }
    if (victim->pilot.ownerId == session.ownIndex) {
        ++ownUnitsHit;
        ownUnitsHitBy |= 1u << (m.attacker.owner & 31);
        RemoteLog(NETLOG_HIT, m.attacker.owner, "Network: our unit %d is hit for %.0f by player %d",
                  victim->pilot.objectId, m.damage, m.attacker.owner + 1);
    }
    victim->TakeHit(m.damage, attacker, victim->position, nullptr);
    Relay();
}

bool CNetwork::ShotFor(NetUnitTrack& t, const CUnit* victim, float damage, uint32_t now)
{
    // The weakest shot that could have dealt it: a stronger one may still come with its own hit.
    int best = -1;
    for (int i = 0; i < int(t.flying.size());) {
        const NetShotSeen& s = t.flying[size_t(i)];
        if (Ended(s, now)) {
            t.flying.erase(t.flying.begin() + i);
            continue;
        }
        if (damage <= s.damage && Vec3Length(victim->position - s.from) <= s.reach + victim->boundsRadius + kHitDistanceSlack &&
            (best < 0 || s.damage < t.flying[size_t(best)].damage))
            best = i;
        ++i;
    }
    if (best < 0)
        return false;
    t.flying.erase(t.flying.begin() + best);
    return true;
}

float CNetwork::RamCeiling(const CUnit* a, const NetUnitTrack& t, const CUnit* v, uint32_t now) const
{
    // The rammer goes no faster than it said, nor than it was seen to go; the victim's speed
    // is the one this copy has.
    const float seen = t.observedSpeed * kObservedSpeedFactor + kObservedSpeedSlack;
    const float rammer = std::min(t.reportedSpeed, seen);
    const float victim = std::max(v->speed, 0.0f);
    const float closing = rammer + victim * kRamSpeedLoss;
    // Contact: the rammer at the victim's hull, as far as it was seen to move since its last
    // state (a unit that states stop coming for is no farther than a bunch's worth).
    uint32_t placedAt = t.placedAt;
    const float seconds = t.placed ? std::min(float(NetSince(&placedAt, now)) * 0.001f, kMoveBunchSeconds) : 0.0f;
    const float apart = Vec3Length(v->position - a->position) - a->boundsRadius - v->boundsRadius;
    if (apart > seen * (seconds + kRamLagSeconds) + victim * kRamLagSeconds + kRamSlack)
        return -1.0f;
    // A ram hurts by the closing speed and the colliding unit's handling.
    return closing * std::max(a->manoeuvring, v->manoeuvring) / 40.0f * kRamDamageFactor;
}

bool CNetwork::HandleOrder(const CNetReceiveEntry& e, int senderId, bool kept)
{
    NetMsgOrder m;
    if (!DecodeOrder(e.data + 1, e.length - 1, &m) || !SpeaksFor(senderId, m.unit.owner))
        return false;
    if (!OrderCodeOk(m.order) || m.subState < -1 || m.subState > 5 || !InReach(m.destination) ||
        !InReach(m.targetPoint)) {
        RemoteLog(NETLOG_VALUE_REFUSED, senderId, "Network: an order %d of player %d's unit %d off the game's scales is refused",
                  m.order, m.unit.owner + 1, m.unit.id);
        return true;
    }
    CUnit* u = FindUnit(m.unit);
    if (!u)
        return !kept && KeepForUnit(e, senderId, m.unit);
    if (u->orderType == ACTION_DEAD)
        return false;
    CUnit* target = m.targetId == -1 ? nullptr : FindUnit({m.targetOwner, m.targetId});
    CUnit* target2 = m.target2Id == -1 ? nullptr : FindUnit({m.target2Owner, m.target2Id});
    CUnit* bound = m.boundId == -1 ? nullptr : FindUnit({m.unit.owner, m.boundId});
    switch (m.order) {
    case ACTION_MOVE: u->SetOrder(ACTION_MOVE, &m.destination, nullptr, 1); break;
    case ACTION_GUARD: if (bound) u->SetOrder(ACTION_GUARD, bound, nullptr, 1); break;
    case ACTION_ATTACK: if (target) u->SetOrder(ACTION_ATTACK, target, target2, 1); break;
    case ACTION_DOCKING: if (target) u->SetOrder(ACTION_DOCKING, target, nullptr, 1); break;
    case ACTION_DEAD:
        // Its owner's copy saw it destroyed: it dies here too, with the last point of hull a
        // dying unit keeps, not a live unit marked dead.
        u->hull = std::min(u->hull, 1.0f);
        u->SetOrder(ACTION_DEAD, nullptr, nullptr, 1);
        RelayEntry(e);
        return true;
    default: break;
    }
    u->orderType = m.order;
    u->target = target;
    u->target2 = target2;
    if (m.order == ACTION_GUARD || bound)
        u->boundUnit = bound;
    u->transportEndIds[0] = m.targetIds[0];
    u->transportEndIds[1] = m.targetIds[1];
    u->SetTargetsById(m.targetIds[0], m.targetIds[1]);
    u->destination = m.destination;
    u->targetPoint = m.targetPoint;
    u->orderSubState = m.subState;
    // The decoder took only -1 or a time in range.
    u->dockTime = m.dockTime < 0.0f ? 0xFFFFFFFFu : uint32_t(m.dockTime);
    RelayEntry(e);
    return true;
}

bool CNetwork::KeepForUnit(const CNetReceiveEntry& e, int senderId, const NetUnitRef& unit)
{
    // Orders, dockings and chat lines told while a map loads, or whose unit's announcement was
    // lost and comes again, may come before their unit: kept for it a while.
    if (unit.id == -1)
        return false;
    // The unit's owner is the member that gave it (the host passes the others' on).
    int oldest = -1, kept = 0;
    for (int i = 0; i < pendingCount; ++i)
        if (pendingOrders[i].unit.owner == unit.owner && kept++ == 0)
            oldest = i;
    if (kept >= kNetPendingOrdersPerMember || pendingCount >= kNetPendingOrders) {
        const int drop = oldest >= 0 ? oldest : 0;
        const CNetPendingOrder lost = pendingOrders[drop];
        std::memmove(pendingOrders + drop, pendingOrders + drop + 1, sizeof pendingOrders[0] * size_t(pendingCount - drop - 1));
        --pendingCount;
        RemoteLog(NETLOG_ORDER_LOST, senderId, "Network: message %d for player %d's unit %d is lost: too many wait",
                  lost.message.data[0], lost.unit.owner + 1, lost.unit.id);
    }
    pendingOrders[pendingCount++] = {e, senderId, unit, g_GameClock.NowMs()};
    return true;
}

void CNetwork::ApplyPendingOrders(const NetUnitRef& unit)
{
    for (int i = 0; i < pendingCount;) {
        const CNetPendingOrder& o = pendingOrders[i];
        if (o.unit.owner != unit.owner || o.unit.id != unit.id) {
            ++i;
            continue;
        }
        const CNetPendingOrder taken = o;
        std::memmove(pendingOrders + i, pendingOrders + i + 1, sizeof pendingOrders[0] * size_t(pendingCount - i - 1));
        --pendingCount;
        const CNetReceiveEntry& e = taken.message;
        if (e.data[0] == 16)
            HandleDocked(e, taken.senderId, true);
        else if (e.data[0] == 21)
            HandleChat(e, taken.senderId, true);
        else
            HandleOrder(e, taken.senderId, true);
    }
}

void CNetwork::ExpirePendingOrders(uint32_t now)
{
    int kept = 0;
    for (int i = 0; i < pendingCount; ++i) {
        CNetPendingOrder& o = pendingOrders[i];
        if (NetSince(&o.at, now) <= kNetPendingOrderMs) {
            pendingOrders[kept++] = o;
            continue;
        }
        ++refusedMessages;
        RemoteLog(NETLOG_ORDER_LOST, o.senderId, "Network: message %d for player %d's unit %d found no unit: refused",
                  o.message.data[0], o.unit.owner + 1, o.unit.id);
    }
    pendingCount = kept;
}

bool CNetwork::PathRefusedLately(const char* path) const
{
    for (const char* p : refusedPaths)
        if (p[0] && std::strcmp(p, path) == 0)
            return true;
    return false;
}

void CNetwork::RememberRefusedPath(const char* path)
{
    std::snprintf(refusedPaths[refusedPathNext], sizeof refusedPaths[0], "%s", path);
    refusedPathNext = (refusedPathNext + 1) % 8;
}

void CNetwork::BeginGame()
{
    NetResetAnnouncements();
    pendingCount = 0;
    tracks.clear();
    startUnits = -1;
    startPlaces.clear();
    startPlayers = session.playerCount;
    for (int i = 0; i < kNetMaxPlayers; ++i)
        memberHeardAt[i] = 0, lostShots[i] = kNetLostShotStart;
    for (NetRepeat& r : announceAgain)
        r = NetRepeat();
    FlushLogs(true);
}

void CNetwork::NoteStart()
{
    startUnits = CountOwned(session.ownIndex, true);
    mapRunAt = g_NetLobbyClock();
    // Every copy's map docks the same start group at its home station: the order book of each
    // takes as many orders as are left free there.
    mercenaryOrders = kNetBayPlaces;
    for (uint32_t& made : mercenariesMade)
        made = 0;
    shotsHeardFrom = 0;
    if (const CUnit* home = CObjectList::FindByIdAndOwner(1000, session.ownIndex))
        for (const CUnit* d : home->dockedUnits)
            mercenaryOrders -= d != nullptr;
    startPlaces.clear();
    auto note = [&](const CUnit* u) {
        NetStartUnit s;
        s.id = u->pilot.objectId;
        s.position = u->position;
        std::snprintf(s.path, sizeof s.path, "%s", u->descriptionPath);
        startPlaces.push_back(s);
    };
    for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i) {
        const CUnit* u = CObjectList::units[1][i];
        if (!u || u->pilot.ownerId != session.ownIndex)
            continue;
        note(u);
        if (IsStationKindValue(u->kind))
            for (const CUnit* d : u->dockedUnits)
                if (d && d->pilot.ownerId == session.ownIndex)
                    note(d);
    }
}

bool CNetwork::FromOrderBook(const CUnit* u, int owner, const Vec3& at) const
{
    const int k = u->pilot.objectId - kFirstMercenaryId;
    if (k < 0 || k >= mercenaryOrders || (mercenariesMade[PlayerSlot(owner)] >> k & 1u))
        return false;
    // Loaded, a delivered ship stands at the map's centre (network games run no arrival); told
    // again, it may have flown from there.
    return u->IsCraft() && ExchangeSells(u->descriptionPath) &&
           Vec3Length(at) <= std::max(u->boundsRadius, 0.0f) + kMoveSlack + SpeedCap(u) * kLateAnnounceSeconds;
}

bool CNetwork::MadeThere(const CUnit* u, int owner, const Vec3& at)
{
    const float r = std::max(u->boundsRadius, 0.0f);
    // A mercenary from the order book; the bay launches only ships that docked in it, each
    // one this copy knows of already.
    if (FromOrderBook(u, owner, at)) {
        mercenariesMade[PlayerSlot(owner)] |= 1u << (u->pilot.objectId - kFirstMercenaryId);
        return true;
    }
    // Its start group while its announcement rounds run: every copy's map makes the same units
    // in the same places, the home group at the player's own start point.
    uint32_t heard = memberHeardAt[PlayerSlot(owner)];
    const uint32_t since = heard ? NetSince(&heard, g_NetLobbyClock()) : ~0u;
    if (since > kNetPendingOrderMs)
        return false;
    const float flown = SpeedCap(u) * (float(since) * 0.001f + kMoveBunchSeconds) + r + kMoveSlack;
    for (const NetStartUnit& s : startPlaces) {
        if (s.id != u->pilot.objectId || strncasecmp(s.path, u->descriptionPath, sizeof s.path - 1) != 0)
            continue;
        const bool home = s.id >= 1000 && s.id <= 1003;
        const Vec3 place = home ? NetworkStartPoint(startPlayers, owner) : s.position;
        return Vec3Length(at - place) <= flown + (home ? kHomeGroupReach : 0.0f);
    }
    return false;
}

int CNetwork::OwnUnitBound() const
{
    return std::max(startUnits, 0) + kMaxDocked + kNetLingeringUnits;
}

bool NetBudget::Spend(float amount, float rate, float cap, uint32_t nowMs)
{
    if (tokens < 0.0f)
        tokens = cap;
    else
        tokens = std::min(cap, tokens + rate * float(NetSince(&at, nowMs)) * 0.001f);
    at = nowMs;
    if (amount > tokens)
        return false;
    tokens -= amount;
    return true;
}

NetUnitTrack& CNetwork::Track(const CUnit* u)
{
    const NetUnitRef key{u->pilot.ownerId, u->pilot.objectId};
    for (NetUnitTrack& t : tracks)
        if (t.unit.owner == key.owner && t.unit.id == key.id)
            return t;
    // Units gone from the game leave their places to new ones.
    if (tracks.size() >= size_t(kNetMaxPlayers * OwnUnitBound() * 2))
        tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                    [](const NetUnitTrack& t) { return !FindUnit({t.unit.owner, t.unit.id}); }),
                     tracks.end());
    // Its weapons have loaded no more than from now on.
    NetUnitTrack& t = tracks.emplace_back();
    t.unit = key;
    const uint32_t now = g_NetLobbyClock();
    t.hits.Empty(now), t.rams.Empty(now), t.shots.Empty(now);
    return t;
}

bool CNetwork::MoveAllowed(const CUnit* u, const Vec3& to, float reach)
{
    NetUnitTrack& t = Track(u);
    if (!t.placed)
        return true;
    // However the moves come, bunched or back to back, together they go no farther than the
    // unit flies in the time; a launch from a bay, or a docking, may add the bay's reach.
    const float cap = SpeedCap(u) * kMoveBudgetSeconds + std::max(u->boundsRadius, 0.0f) + kMoveSlack;
    const float beyond = std::max(Vec3Length(to - t.position) - t.launchReach - reach, 0.0f);
    return t.moves.Spend(beyond, SpeedCap(u), cap, g_NetLobbyClock());
}

namespace {

// The highest value lately: a higher one, or any once the held one is old.
void Hold(float* value, uint32_t* at, float v, uint32_t now)
{
    if (v >= *value || NetSince(at, now) > kSpeedHoldMs)
        *value = v, *at = now;
}

} // namespace

void CNetwork::Placed(const CUnit* u, const Vec3& to, float launchReach, float speed)
{
    NetUnitTrack& t = Track(u);
    const uint32_t now = g_NetLobbyClock();
    if (speed >= 0.0f) {
        // Seen to go from where its states put it lately, over a span long enough that a unit
        // shaking on the spot reads as still and a bunch arriving at once does not read fast.
        float seen = -1.0f;
        for (int i = 0; i < std::min(t.traced, kNetTraceLength); ++i) {
            const uint32_t age = now - t.trace[i].at;
            if (age >= kObserveSpanMs && age <= kSpeedHoldMs)
                seen = std::max(seen, Vec3Length(to - t.trace[i].position) / (float(age) * 0.001f));
        }
        if (seen >= 0.0f)
            Hold(&t.observedSpeed, &t.observedAt, seen, now);
        t.trace[t.traced % kNetTraceLength] = {to, now};
        t.traced = t.traced + 1 < 2 * kNetTraceLength ? t.traced + 1 : kNetTraceLength + (t.traced + 1) % kNetTraceLength;
        Hold(&t.reportedSpeed, &t.reportedAt, speed, now);
    }
    t.strayed = t.strayed || Vec3Length(to) > std::max(u->boundsRadius, 0.0f) + kMoveSlack;
    t.placed = true;
    t.position = to;
    t.placedAt = now;
    t.launchReach = launchReach;
}

bool CNetwork::SpeaksFor(int senderId, int owner) const
{
    // Nobody speaks for this copy's own units: it alone moves, orders, docks, upgrades and
    // swaps them and tells their hulls. The host checks its clients; a client takes what the
    // host passes on about the others.
    if (owner == session.ownIndex)
        return false;
    return session.role != 0 || owner == senderId;
}

bool CNetwork::TakesHandOver(int sender)
{
    // A client that lost the host names the entry after it; the host itself never does.
    // While this copy still hears the host, the sender's link failed, not the host.
    if (sender <= 0 || session.ownIndex < 0 || session.playerCount < 2)
        return false;
    if (session.FindIndexById(session.ownIndex) != 1)
        return false;
    return NetSince(&session.lastHeard[0], g_GameClock.NowMs()) > 2000;
}

void CNetwork::ProcessGameMessages()
{
    if (!initialised)
        return;
    // Only a running game takes in-game messages; until its map runs they wait in the queue.
    if (g_GameMode != 2 || g_LocationFinished) {
        // Positions and keep-alives are stale by the time the map runs: they make room
        // for the announcements and orders that must not be lost.
        const int waiting = receiveCount;
        for (int i = 0; i < waiting; ++i) {
            const CNetReceiveEntry e = Received(0);
            DropReceived();
            const int type = e.data[0];
            if (type != 13 && type != 254 && type != 255)
                PushReceived(e);
        }
        return;
    }
    SpaceScope scope;
    const uint32_t now = g_GameClock.NowMs();
    const bool host = session.role == 0;
    // The map has just begun to run: every member starts with as many units as this copy,
    // in the same places.
    if (startUnits < 0)
        NoteStart();

    if (NetSince(&keepAliveTime, now) > kNetAnnounceRoundMs) {
        Compose(254, nullptr, 0);
        if (host)
            SendToClients(nullptr);
        else if (session.hostIndex != -1)
            SendToEntry(0);
        keepAliveTime = now;
        // A unit made during the rounds (a mercenary delivered) is told again as a late one:
        // the rounds left may be too few.
        repeating = 1;
        if (s_AnnounceRounds < kNetAnnounceRounds) {
            ++s_AnnounceRounds;
            for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i) {
                CUnit* u = CObjectList::units[1][i];
                if (u->pilot.ownerId != session.ownIndex || u->pilot.side == 2 || !u->IsCraft() || !u->IsAlive())
                    continue;
                SendObjectMessage(11, u);
                // The ships in its bay too, each with its docking: one told once at the start
                // and lost would stay unknown to that copy.
                if (IsStationKindValue(u->kind))
                    for (CUnit* d : u->dockedUnits)
                        if (d && d->pilot.ownerId == session.ownIndex && d->pilot.side != 2 && d->target == u) {
                            SendObjectMessage(11, d);
                            SendObjectMessage(16, d);
                        }
            }
        }
        for (NetRepeat& r : announceAgain) {
            if (r.rounds <= 0)
                continue;
            --r.rounds;
            if (CUnit* u = FindUnit({session.ownIndex, r.id}); u && u->IsAlive()) {
                SendObjectMessage(11, u);
                if (CObjectList::IndexOf(u) < 0)
                    SendObjectMessage(16, u);   // in a bay meanwhile
            }
        }
        repeating = 0;
    }

    handling = 1;
    while ((lobbyState == NET_CLIENT_IN_GAME || lobbyState == NET_HOST_IN_GAME) && PopReceived() > 0)
        HandleGameMessage();
    ExpirePendingOrders(now);
    handling = 0;

    if (session.role == 0) {
        for (int i = session.playerCount - 1; i >= 0; --i) {
            if (session.playerIds[i] == session.ownIndex)
                continue;
            if (NetSince(&session.lastHeard[i], now) > 7000)
                DropPlayer(i, true);
        }
    } else if (session.hostIndex != -1 && session.playerCount > 0 &&
               NetSince(&session.lastHeard[0], now) > 7000) {
        ChatLine(session.names[0], "покинул игру!");
        CObjectList::KillOwnerUnits(session.playerIds[0]);
        HandOver();
    }
}

void NetResetAnnouncements()
{
    s_AnnounceRounds = 0;
    ++s_GameNumber;
}

int NetGameNumber() { return s_GameNumber; }

void CNetwork::FlushLogs(bool force)
{
    for (auto& kind : remoteLogs)
        for (NetLogRate& r : kind)
            FlushLogRate(r, force);
    for (NetLogRate& r : refusedLogs)
        FlushLogRate(r, force);
    for (NetLogRate* r : {&overflowLog, &oversizeLog, &joinLog})
        FlushLogRate(*r, force);
}
