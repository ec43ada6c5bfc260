// The unit description file (Main.obj): header, values, effects, items, actions,
// derived units and the set-up by class.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "app/settings.h"
#include "audio/audio_manager.h"
#include "files/language.h"
#include "locations/location_director.h"
#include "net/network.h"
#include "platform/crt/rand.h"
#include "render/mesh.h"
#include "world/objects/attached_effect.h"
#include "world/objects/desc_file.h"
#include "world/game_clock.h"
#include "world/objects/item.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/world.h"

// Load reads the description strictly in order: header, values, effects, items, actions, derived
// units, a label line, then the class-specific lines. Each section after the header begins with a
// label line that SkipLine passes over, so changing the order here desynchronises every later
// read. It returns 0 only when the file cannot be opened. Problems inside later sections are
// logged and skipped, and 1 is still returned.
int CUnit::Load(const char* path, int objectId)
{
    CDescFile file;
    // Nothing on the unit has been touched yet when opening fails. LoadDerived relies on the 0
    // result to discard the new unit.
    if (!file.Open(path)) {
        DebugOutF("CUnit::Load(): can't open \"%s\"", path ? path : "(null)");
        return 0;
    }
    // The path is kept for LoadDerived's diagnostics and for SetUpByClass, which searches it for
    // the dialog folder.
    CopyTextCut(descriptionPath, sizeof(descriptionPath), path);
    pilot.objectId = objectId;

    // Lines 1-9 and the texture block: the common header.
    char name[kDescLineLength];
    int vertexType = -1;
    // The mesh check and the class and kind tests below read what the header leaves on the unit,
    // so they must follow this call.
    ReadObjectHeader(file, this, name, sizeof(name), &vertexType);
    CopyTextCut(displayName, sizeof(displayName), name);
    // Without its mesh the unit still flies and shoots, unseen: said once per description
    // (the mesh loader names the file itself, once).
    if (meshCount > 0 && meshes[0] && meshes[0]->m_SubMeshCount == 0) {
        // The set of reported paths lives for the whole process. insert().second is true only the
        // first time a path is seen, so the warning appears once per description however many
        // units load it.
        static std::set<std::string> s_Told;
        if (s_Told.insert(path).second)
            DebugOutF("CUnit::Load(): \"%s\" has no mesh to draw", path);
    }

    // In game mode 2 a unit without an owner (-1) is given the local session index as its owner. A
    // bullet also gets a fresh id from CObjectList::NextId, which overwrites the objectId stored
    // just above.
    if (g_GameMode == 2 && pilot.ownerId == -1) {
        pilot.ownerId = g_Network.session.ownIndex;
        if (objectClass == GCLASS_BULLET) {
            pilot.objectId = CObjectList::NextId();
            // A remote laser bolt is drawn self-lit like a local one.
            if (kind == GTYPE_LASER_WEAPON) drawMode = 1;
        }
    }

    // Values.
    file.SkipLine();
    // Each pair line gives the maximum first and the current value second. Only the maxima,
    // together with rating, manoeuvring and shot value, are copied into baseValues.
    file.ReadTwoNumbers(&hullMax, &hull);
    baseValues[UNIT_BASE_HULL].value = hullMax;
    rating = (float)file.ReadInt();
    baseValues[UNIT_BASE_RATING].value = rating;
    file.ReadTwoNumbers(&engineMax, &speed);
    baseValues[UNIT_BASE_ENGINE].value = engineMax;
    manoeuvring = file.ReadFloat();
    baseValues[UNIT_BASE_MANOEUVRING].value = manoeuvring;
    // shotValue2 starts equal to shotValue.
    shotValue = shotValue2 = file.ReadFloat();
    baseValues[UNIT_BASE_SHOT].value = shotValue;

    // Attached effects: each block follows a line of its own that is skipped here.
    file.SkipLine();
    // LoadBlocks is given the array capacity and advances effectCount itself.
    CAttachedEffect::LoadBlocks(file, this, effects, &effectCount, kMaxUnitEffects);

    // Items.
    file.SkipLine();
    // itemLines is the count written in the file, and keptItems is how many of those lines fit in
    // the items array. Every counted line is still read, so the file reaches the next section, but
    // lines beyond keptItems create no item. For example, a count two above kMaxUnitItems reads
    // all its lines and loads kMaxUnitItems items. kMaxSurplusLines and end of file stop a corrupt
    // count from reading forever.
    int itemLines = file.ReadCount();
    int keptItems = CheckBlockCount(itemLines, kMaxUnitItems, "Too many items!");
    char text[kDescLineLength];
    for (int i = 0; i < itemLines && i < kMaxSurplusLines && !file.Ended(); ++i) {
        file.ReadText(text, sizeof(text));
        if (i >= keptItems) continue;
        CItem* it = new CItem();
        // The item is stored and counted even when its Load fails, so itemCount follows the kept
        // lines, not the successful loads.
        if (!it->Load(text, this, -1)) DebugOutF("CUnit::Load(): item \"%s\" of \"%s\" not loaded", text, path);
        items[itemCount++] = it;
    }

    // Actions: frame ranges of the first mesh and the action sounds.
    file.SkipLine();
    // Each action line yields an action index, a first and last frame, and an optional sound name.
    // An index outside [0, kActionCount) is reported by its 1-based line number, and the line is
    // ignored.
    int actionLines = file.ReadCount();
    for (int i = 0; i < actionLines && i < kMaxSurplusLines && !file.Ended(); ++i) {
        int first = 0, last = 0;
        int action = file.ReadActionLine(&first, &last, text, sizeof(text));
        if (action < 0 || action >= kActionCount) {
            DebugOutF("CUnit::Load(): unknown action line %d in \"%s\"", i + 1, path);
            continue;
        }
        // Frame ranges go only to the first mesh. Without one they are dropped, but the sound is
        // still loaded.
        if (meshCount > 0 && meshes[0]) {
            meshes[0]->m_ActionFrames[action][0] = first;
            meshes[0]->m_ActionFrames[action][1] = last;
        }
        // A second line for the same action replaces the earlier sound. The old one is released
        // and actionSoundCount decremented first, and the count grows only when LoadSound returns
        // a sound, so it stays equal to the filled slots. The 500/500 distances passed here are
        // replaced by SetSoundDistances further on.
        if (g_Settings.audio != 0 && text[0]) {
            if (actionSounds[action]) {
                g_AudioManager.ReleaseSound(&actionSounds[action]);
                actionSounds[action] = nullptr;
                --actionSoundCount;
            }
            NoteUnitSoundRequest(text);
            actionSounds[action] = g_AudioManager.LoadSound(text, SOUND_3D, 500.0f, 500.0f);
            if (actionSounds[action]) ++actionSoundCount;
        }
    }

    // Derived units.
    file.SkipLine();
    // LoadDerived reads its own count line after the label.
    LoadDerived(file);

    // Distances of the action sounds.
    file.SkipLine();
    // Only the label line is consumed from the file here. The distances are chosen from the world
    // and class, not read.
    SetSoundDistances();

    // SetUpByClass reads a further line only for NPC characters.
    SetUpByClass(file);

    file.Close();
    FinishLoad();
    return 1;
}

void CUnit::LoadDerived(CDescFile& file)
{
    // Each line names a slot and a description path. Every accepted path is loaded recursively as
    // a new CUnit one level deeper than this one.
    int lines = file.ReadCount();
    char path[kDescLineLength];
    // Fifteen slots: more lines than that can only replace units, so they are read, not loaded.
    int loads = 0;
    for (int i = 0; i < lines && i < kMaxSurplusLines && !file.Ended(); ++i) {
        int slot = file.ReadDerivedLine(path, sizeof(path));
        // loads counts attempts, failed ones included. Once kDerivedSlotCount - 1 attempts have
        // been made, the remaining lines are only read, to advance the file.
        if (loads >= kDerivedSlotCount - 1) continue;
        // Slot 0 is refused, so the usable slots are 1 to kDerivedSlotCount - 1.
        if (slot <= 0 || slot >= kDerivedSlotCount) {
            DebugOutF("CUnit::Load(): unknown derived slot on line %d of \"%s\"", i + 1, descriptionPath);
            continue;
        }
        // A slot named twice drops its earlier unit before the new one is loaded.
        if (derivedUnits[slot]) {
            derivedUnits[slot]->Release();
            delete derivedUnits[slot];
            derivedUnits[slot] = nullptr;
        }
        // The path is recorded even when the unit is then not created, because nesting is too deep
        // or its load fails.
        CopyTextCut(derivedPaths[slot], sizeof(derivedPaths[slot]), path);
        // Each nested unit carries loadDepth + 1. At kMaxDerivedDepth no more units are created,
        // so descriptions that list themselves or each other stop recursing.
        if (loadDepth >= kMaxDerivedDepth) {
            DebugOutF("CUnit::Load(): derived units of \"%s\" nest too deep", descriptionPath);
            continue;
        }
        CUnit* d = new CUnit();
        ++loads;
        d->loadDepth = loadDepth + 1;
        // A description that fails to load leaves the slot empty: an empty unit there would
        // be spawned as an invisible object on every hit or death that uses the slot.
        if (!d->Load(path, -1)) {
            DebugOutF("CUnit::Load(): derived \"%s\" of \"%s\" not loaded", path, descriptionPath);
            // The slot was already cleared above, so a failed load leaves it null.
            d->Release();
            delete d;
            continue;
        }
        derivedUnits[slot] = d;
    }
}

void CUnit::SetSoundDistances()
{
    // Classes not listed in the switch keep 1/10. When g_WorldIndex is 1, every class uses 50/500
    // whatever its class.
    float mn = 1.0f, mx = 10.0f;
    if (g_WorldIndex == 1) {
        mn = 50.0f;
        mx = 500.0f;
    } else {
        switch (objectClass) {
        case GCLASS_LANDSCAPE:
        case GCLASS_STONE:
        case GCLASS_TREE:
        case 0:
        case 3:
        case GCLASS_FLAT:
        case GCLASS_LOW:
            mn = 0.0f;
            mx = 0.0f;
            break;
        case GCLASS_OBJECT_FLY:
        case GCLASS_EFFECT:
        case GCLASS_BULLET:
        case GCLASS_OBJECT_WALK:
        case GCLASS_ITEM:
        case GCLASS_STATIC:
            mn = 2.0f;
            mx = 30.0f;
            break;
        case GCLASS_CHARACTER_HERO:
        case GCLASS_CHARACTER_NPC:
            mn = 1.0f;
            mx = 15.0f;
            break;
        case GCLASS_SPACE_SHIP:
            mn = 4.0f;
            mx = 100.0f;
            break;
        default:
            break;
        }
    }
    for (CSound* s : actionSounds) {
        // The global function is qualified with :: so the call does not recurse into this member
        // of the same name.
        if (s) ::SetSoundDistances(s, mn, mx);
    }
}

void CUnit::SetUpByClass(CDescFile& file)
{
    if (objectClass == GCLASS_CHARACTER_NPC) {
        CopyTextCut(displayName, sizeof(displayName), TranslateName(displayName));
        char label[kDescLabelColumn + 1];
        char value[kDescLineLength];
        file.ReadValueLine(label, value, sizeof(value));
        // "//-" anywhere on the line, label column included, means no dialog.
        char line[kDescLabelColumn + kDescLineLength];
        // Label and value are joined, so a "//-" in either part, or one split across the column,
        // turns the dialog off.
        std::snprintf(line, sizeof(line), "%s%s", label, value);
        if (value[0] == 'Y' && !std::strstr(line, "//-")) {
            // The dialog path is the part of descriptionPath from "Human" onward, with its last
            // three characters replaced by "pd", under the folder chosen by the language setting.
            // For example, ".../Human/Trader/Main.obj" becomes "<folder>Human/Trader/Main.pd". The
            // len < 3 check keeps the %.* precision from going negative.
            const char* human = std::strstr(descriptionPath, "Human");
            size_t len = human ? std::strlen(human) : 0;
            if (!human || len < 3) {
                DebugOutF("CUnit::Load(): \"%s\" has no dialog folder", descriptionPath);
            } else {
                char dialogPath[600];
                std::snprintf(dialogPath, sizeof(dialogPath), "%s%.*spd",
                              g_Settings.language == 1 ? "Data/Planet/Private data.ENG/" : "Data/Planet/Private data.RUS/",
                              (int)(len - 3), human);
                radioDialog.LoadFile(dialogPath, this);
            }
        }
    } else if (objectClass == GCLASS_ITEM || objectClass == GCLASS_SPACE_SHIP) {
        CopyTextCut(displayName, sizeof(displayName), TranslateName(displayName));
    }

    // Only the first cargo item of a station is adjusted. In game mode 0 its capacity changes by
    // 300 per location id above 21 (below 21 it shrinks). In game mode 2 it grows by 3000 per menu
    // choice. The ore stock is 0.8c plus a random 0 to k-1, with k = round(c/2.5 + 1). For c =
    // 1000, k = 401 and the stock falls between 800 and 1200. Clamping k to 1 keeps the modulo
    // from dividing by zero when c is small or negative.
    if (objectClass == GCLASS_SPACE_SHIP && IsStationKindValue(kind)) {
        for (int i = 0; i < itemCount; ++i) {
            CItem* cargo = items[i];
            if (!cargo || cargo->kind != GTYPE_CARGOSYSTEM) continue;
            float c = cargo->capacity;
            if (g_GameMode == 0) c += (g_LocationDirector.locationId - 21) * 300.0f;
            else if (g_GameMode == 2) c += g_Network.session.menuChoice * 3000.0f;
            int k = (int)std::lround(c / 2.5f + 1.0f);
            if (k < 1) k = 1;
            float stock = (float)(GameRand() % k) - c / 5.0f + c;
            cargo->capacity = c;
            cargo->baseValues[ITEM_BASE_CAPACITY].value = c;
            ore = stock;
            break;
        }
    }

    // Rockets and missiles get full pilot skill, and timer 4 starts at the current clock time.
    if (objectClass == GCLASS_BULLET && (kind == GTYPE_ROCKT_WEAPON || kind == GTYPE_MISSL_WEAPON)) {
        pilot.skill = 1.0f;
        pilot.skill2 = 1.0f;
        timers[4] = g_GameClock.NowMs();
    }

    if (objectClass == GCLASS_SPACE_OBJECT && kind == GTYPE_SP_ASTEROID) {
        // Each rotation component is one of -1.0, -0.8, ..., 1.0.
        rotation.x = (GameRand() % 11) / 5.0f - 1.0f;
        rotation.y = (GameRand() % 11) / 5.0f - 1.0f;
        rotation.z = (GameRand() % 11) / 5.0f - 1.0f;
        // The scale s runs from 1.0 to 9.0 in steps of 0.2. Each spin rate lies in [-0.01, 0.01]
        // and is divided by s, so larger asteroids turn slower. At s = 9 a rate is at most about
        // 0.0011.
        float s = (GameRand() % 41) / 5.0f + 1.0f;
        scale = Vec3(s, s, s);
        spinRates.x = ((GameRand() % 21) * 0.001f - 0.01f) / s;
        spinRates.y = ((GameRand() % 21) * 0.001f - 0.01f) / s;
        spinRates.z = ((GameRand() % 21) * 0.001f - 0.01f) / s;
    }

    if (objectClass == GCLASS_SPACE_OBJECT || objectClass == GCLASS_TREE || objectClass == GCLASS_STATIC) {
        // A mesh with several sub-meshes starts on a random one, with frameCounter matched to it,
        // so copies of one description do not all show the same frame.
        if (meshCount > 0 && meshes[0] && meshes[0]->m_SubMeshCount > 1) {
            currentFrame = (unsigned)(GameRand() % meshes[0]->m_SubMeshCount);
            frameCounter = (float)currentFrame;
        }
    }
}
