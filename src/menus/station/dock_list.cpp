// The station dock list (pages 1 and 3): the ships docked at the home station, sending a
// wing-man out, swapping pilots; and the mercenary exchange (page 4) with its showcase.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "audio/sound.h"
#include "files/language.h"
#include "locations/location_director.h"
#include "menus/station_menu.h"
#include "net/network.h"
#include "render/draw2d.h"
#include "world/object_list.h"
#include "world/objects/attached_effect.h"
#include "world/objects/item.h"
#include "world/objects/unit.h"
#include "world/world.h"

namespace {

StationMenuState& M() { return g_StationMenu; }

// Packs four channels into a 0xAARRGGBB value, clamping each to 0..255 first. For example,
// Argb(300, 0, 50, 0) clamps alpha to 255 and gives 0xFF003200.
unsigned Argb(int a, int r, int g, int b)
{
    auto c = [](int v) { return unsigned(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}


// These are the showcase hulls of the mercenary exchange, one row per exchange type. Row 0 is used
// when exchangeType is 0 and row 1 otherwise. CreateShowcaseShips skips any path that fails to
// load.
const char* const kExchangeModels[2][kShowcaseShips] = {
    {"Data/Space/Ship/Eagle.M1/Main.obj", "Data/Space/Ship/Hammer.M1/Main.obj", "Data/Space/Ship/Midia.M1/Main.obj",
     "Data/Space/Ship/Pegas.M1/Main.obj", "Data/Space/Ship/Python.M1/Main.obj", "Data/Space/Ship/Raptor.M1/Main.obj",
     "Data/Space/Ship/Shark.M1/Main.obj", "Data/Space/Ship/Siluro.M1/Main.obj", "Data/Space/Ship/Valise.M1/Main.obj",
     "Data/Space/Ship/Wanderer.M1/Main.obj"},
    {"Data/Space/Ship/Cobra.M2/Main.obj", "Data/Space/Ship/Eagle.M2/Main.obj", "Data/Space/Ship/Glider.M2/Main.obj",
     "Data/Space/Ship/Hammer.M2/Main.obj", "Data/Space/Ship/Hound.M2/Main.obj", "Data/Space/Ship/Luger.M2/Main.obj",
     "Data/Space/Ship/Midia.M2/Main.obj", "Data/Space/Ship/Raptor.M2/Main.obj", "Data/Space/Ship/Shark.M2/Main.obj",
     "Data/Space/Ship/Slider.M2/Main.obj"},
};

// A null unit counts as carrying no cargo, so Price treats it as a fighter.
bool HasCargo(const CUnit* u) { return u && u->FindCargoItem() != nullptr; }

void PlayCheckBox()
{
    if (CSound* s = M().checkBoxSound) s->Play(0);
}

// "…_H.obj" <-> "….obj": the player's ship is described by its _H variant.
void SetHumanPath(CUnit* u, bool human)
{
    // Edits descriptionPath in place. Adding the suffix lengthens the path by two characters, so
    // it happens only when the path ends in ".obj" and n + 3 bytes (including the terminator) fit.
    // A path already ending in "_H.obj" is left alone, so repeated calls never stack suffixes; for
    // example, "Main.obj" (8 chars) becomes "Main_H.obj" (10).
    char* p = u->descriptionPath;
    const size_t n = std::strlen(p);
    if (human) {
        if (n >= 6 && std::strcmp(p + n - 6, "_H.obj") == 0) return;
        if (n < 4 || std::strcmp(p + n - 4, ".obj") != 0 || n + 2 >= sizeof(u->descriptionPath)) return;
        std::strcpy(p + n - 4, "_H.obj");
    } else if (n >= 6 && std::strcmp(p + n - 6, "_H.obj") == 0) {
        std::strcpy(p + n - 6, ".obj");
    }
}

// Moves the player between two docked ships. Whichever of the pair is the hero ship hands that
// role to the other, then the pilot blocks, statistics and station slot ids are exchanged. If
// neither is the hero ship, only pilots, statistics and slots trade places.
void SwapPilots(CUnit* t, CUnit* s)
{
    // When g_GameMode is 2, the swap is also sent as object message 20 before it is applied
    // locally.
    if (g_GameMode == 2) g_Network.SendObjectMessage(20, t, s);
    // The old hero ship is demoted by what it carries: a cargo mercenary if it has a cargo item, a
    // fighter otherwise. Its path loses the _H suffix; the new ship gains it and becomes
    // g_PlayerObject.
    auto demote = [](CUnit* old, CUnit* fresh) {
        old->kind = HasCargo(old) ? GTYPE_SP_NPCSHIP_MERCS_CARGO : GTYPE_SP_NPCSHIP_MERCS_FIGHTER;
        SetHumanPath(old, false);
        SetHumanPath(fresh, true);
        g_PlayerObject = fresh;
        fresh->kind = GTYPE_SP_HEROSHIP;
    };
    if (t->kind == GTYPE_SP_HEROSHIP) demote(t, s);
    else if (s->kind == GTYPE_SP_HEROSHIP) demote(s, t);

    // The pilot blocks change ships whole; each keeps pointing at the ship it now sits in.
    std::swap(t->pilot, s->pilot);
    t->pilot.owner = t;
    s->pilot.owner = s;
    std::swap(t->statistics, s->statistics);
    if (t->kind != GTYPE_SP_HEROSHIP) t->InitMultiplayerName();
    if (s->kind != GTYPE_SP_HEROSHIP) s->InitMultiplayerName();

    // The slot ids are swapped too, so each slot record, including the personId that OrderOut
    // reads, follows its pilot. If either ship is not among the docked units, nothing is swapped.
    CUnit* station = g_HeroStation;
    if (station) {
        int a = -1, b = -1;
        for (int d = 0; d < kMaxDocked; ++d) {
            if (station->dockedUnits[d] == t) a = d;
            if (station->dockedUnits[d] == s) b = d;
        }
        if (a >= 0 && b >= 0) std::swap(station->slotIds[a], station->slotIds[b]);
    }
    // After the swap, t (the row clicked second) becomes the selection.
    M().selectedShip = t;
}

// Sends a docked wing-man out of the station. This is refused outside location ids 1..99 and for
// the hero ship. Setting dockTime away from the 0xFFFFFFFF that CollectDockShips requires drops
// the ship from the list at the next collection.
void OrderOut(CUnit* ship)
{
    StationMenuState& m = M();
    const int id = g_LocationDirector.locationId;
    if (id < 1 || id > 99 || ship->kind == GTYPE_SP_HEROSHIP) return;
    PlayCheckBox();
    ship->dockTime = 1;
    CUnit* station = g_HeroStation;
    for (int d = 0; station && d < kMaxDocked; ++d) {
        if (station->dockedUnits[d] != ship) continue;
        // The pilot walking in the interior leaves with the ship.
        const int saved = g_WorldIndex;
        g_WorldIndex = 0;
        if (CUnit* person = CObjectList::FindById(station->slotIds[d].personId)) {
            // A zero hull makes the world remove the walking pilot, as it does for showcase ships.
            person->hull = 0.0f;
            // In script steps 102 and 103, the lift's gate door also gets sound state 0.
            if (person->scriptStep == 102 || person->scriptStep == 103) {
                if (CUnit* lift = CObjectList::FindByType(GTYPE_STATION_LIFT))
                    if (CAttachedEffect* door = lift->FindGateDoor()) door->SetSoundState(0);
            }
        }
        g_WorldIndex = saved;
    }
    // The last matching row wins. A ship not on the list leaves the selection untouched.
    int row = -1;
    for (int k = 0; k < m.shipRowCount; ++k)
        if (m.shipRows[k].object == ship) row = k;
    if (row < 0) return;
    // The row is emptied at once so the ship vanishes before the next collection. The selection
    // moves to the row below, else the row above, else becomes null.
    m.shipRows[row].object = nullptr;
    CUnit* next = row + 1 < m.shipRowCount ? m.shipRows[row + 1].object : nullptr;
    CUnit* prev = row > 0 ? m.shipRows[row - 1].object : nullptr;
    m.selectedShip = next ? next : prev;
}

// The price in ore is rating / 50 for a cargo ship and twice that for a fighter. For example,
// rating 500 gives 10 ore for a cargo ship and 20 for a fighter; the lists show these multiplied
// by 1000, as 10000 and 20000.
float Price(const CUnit* ship)
{
    const float p = ship->GetRating() / 50.0f;
    return HasCargo(ship) ? p : p * 2.0f;
}

}  // namespace

// Rebuilds the dock list from g_HeroStation's docked units on each update. Pass 0 lists cargo
// mercenaries, plus the hero ship if it has cargo; pass 1 lists fighters, plus the hero ship
// without cargo, so cargo ships come first. Only space ships with dockTime 0xFFFFFFFF count, and
// at most kStationShipRows are kept.
void CStationMenu::CollectDockShips()
{
    StationMenuState& m = M();
    m.shipRowCount = 0;
    CUnit* station = g_HeroStation;
    // With no station or nothing docked, the list is empty and the selection is not touched.
    if (!station || station->dockedCount <= 0) return;
    for (CObjectDataButton& r : m.shipRows) r.object = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        for (int d = 0; d < kMaxDocked; ++d) {
            CUnit* u = station->dockedUnits[d];
            if (!u || u->objectClass != GCLASS_SPACE_SHIP || u->dockTime != 0xFFFFFFFFu) continue;
            const bool cargo = pass == 0;
            const bool listed = cargo ? u->kind == GTYPE_SP_NPCSHIP_MERCS_CARGO || (u->kind == GTYPE_SP_HEROSHIP && HasCargo(u))
                                      : u->kind == GTYPE_SP_NPCSHIP_MERCS_FIGHTER || (u->kind == GTYPE_SP_HEROSHIP && !HasCargo(u));
            if (listed && m.shipRowCount < kStationShipRows) m.shipRows[m.shipRowCount++].object = u;
        }
    }
    // A kept selection survives rebuilds; the first row is chosen only when nothing is selected.
    if (!m.selectedShip && m.shipRowCount > 0) m.selectedShip = m.shipRows[0].object;
}

// Per-frame logic of the dock page. While a swap waits, the first clicked row ends the wait, even
// if it is the selected ship; if it is a different ship, the two are swapped. Nothing else on the
// page is handled that frame.
void CStationMenu::UpdateDockPage()
{
    StationMenuState& m = M();
    CollectDockShips();
    if (m.swapWaiting) {
        for (int k = 0; k < m.shipRowCount; ++k) {
            if (!m.shipRows[k].WasClicked()) continue;
            CUnit* t = m.shipRows[k].object;
            m.swapWaiting = 0;
            if (t && m.selectedShip && t != m.selectedShip) SwapPilots(t, m.selectedShip);
            break;
        }
        return;
    }
    for (int k = 0; k < m.shipRowCount; ++k)
        if (m.shipRows[k].WasClicked() && m.shipRows[k].object) m.selectedShip = m.shipRows[k].object;
    if (m.dockOrderOut.WasClicked() && m.selectedShip) OrderOut(m.selectedShip);
    // Swap mode needs at least two listed ships. While it waits, OnClick ignores this page's
    // action buttons.
    if (m.dockSwap.WasClicked() && m.selectedShip && m.shipRowCount >= 2) m.swapWaiting = 1;
}

// Fills the ship rows from the showcase in its sorted order and selects the first row, or nothing
// when the showcase is empty.
void CStationMenu::FillDockShipList()
{
    StationMenuState& m = M();
    for (CObjectDataButton& r : m.shipRows) r.object = nullptr;
    m.shipRowCount = 0;
    for (CUnit* u : m.showcase)
        if (u) m.shipRows[m.shipRowCount++].object = u;
    m.selectedShip = m.shipRowCount > 0 ? m.shipRows[0].object : nullptr;
}

void CStationMenu::CreateShowcaseShips()
{
    StationMenuState& m = M();
    ClearShowcaseShips();
    const int savedWorld = g_WorldIndex, savedAudio = g_Settings.audio;
    // Loading runs in world 1 with audio off; both settings are restored at the end.
    g_WorldIndex = 1;
    g_Settings.audio = 0;
    int n = 0;
    for (const char* path : kExchangeModels[m.exchangeType ? 1 : 0]) {
        CUnit* u = new CUnit();
        if (!u->Load(path, 0)) {
            u->Release();
            delete u;
            continue;
        }
        // Each showcase ship gets a "Static" pilot with both skills at 1 and is parked at (100000,
        // 100000, 100000).
        u->pilot.Load(u, "Static");
        u->pilot.skill = u->pilot.skill2 = 1.0f;
        u->kind = 1;
        u->position = u->drawPosition = Vec3(100000.0f, 100000.0f, 100000.0f);
        if (!CObjectList::Add(u)) continue;  // a full list destroyed it
        m.showcase[n++] = u;
    }
    // Sorting by ascending rating puts the cheapest ship in the top row; stable_sort keeps model
    // order for equal ratings.
    std::stable_sort(m.showcase, m.showcase + n,
                     [](const CUnit* a, const CUnit* b) { return a->GetRating() < b->GetRating(); });
    g_WorldIndex = savedWorld;
    g_Settings.audio = savedAudio;
    FillDockShipList();
}

// Frees the showcase by zeroing each ship's hull and forgetting the pointer. It is called before
// each rebuild and when leaving the exchange page or the menu.
void CStationMenu::ClearShowcaseShips()
{
    for (CUnit*& u : M().showcase) {
        if (u) u->hull = 0.0f;  // the world removes it as destroyed
        u = nullptr;
    }
}

// Clicking a row selects its ship. The switch button toggles the type and rebuilds the showcase,
// which also reselects the first row.
void CStationMenu::UpdateExchangePage()
{
    StationMenuState& m = M();
    for (int k = 0; k < kShowcaseShips; ++k)
        if (m.shipRows[k].WasClicked() && m.shipRows[k].object) m.selectedShip = m.shipRows[k].object;
    if (m.exchangeSwitch.WasClicked()) {
        m.exchangeType = m.exchangeType ? 0 : 1;
        CreateShowcaseShips();
    }
    // An order needs an order left, a selected ship and a home station. The charge is Price in
    // ore, so a cargo ship of rating 500 costs 10 ore while the page shows 10000.
    if (m.exchangeOrder.WasClicked() && g_LocationDirector.ordersAvailable > 0 && m.selectedShip && g_HeroStation) {
        const float price = Price(m.selectedShip);
        // The order book is asked first: a full book takes no ore.
        if (g_HeroStation->ore >= price && g_LocationDirector.CanOrderMercenary()) {
            PlayCheckBox();
            g_HeroStation->ore -= price;
            g_LocationDirector.OrderMercenary(m.selectedShip->descriptionPath);
            DebugOutF("Station menu: mercenary %s ordered for %.3f ore", m.selectedShip->descriptionPath, price);
        }
    }
}

// Places a row in the list: rows are 37 apart starting at y 4 and each is 34 high, so row 3 spans
// y 115..149. Out-of-range rows are ignored.
void CStationMenu::SetObjectDataButtonRect(int row)
{
    if (row < 0 || row >= kStationShipRows) return;
    M().shipRows[row].x = 5.0f;
    M().shipRows[row].y = 4.0f + 37.0f * float(row);
    M().shipRows[row].width = 380.0f;
    M().shipRows[row].height = 34.0f;
}

// Draws one ship row. The selected ship's row is opaque and brighter, other rows flicker, and an
// empty row gets only its panel and frame.
void CStationMenu::DrawObjectDataList(CObjectDataButton& row)
{
    StationMenuState& m = M();
    CUnit* u = row.object;
    const bool selected = u && u == m.selectedShip;
    const int b = row.IsMouseOver() ? 200 : 150;
    const unsigned panel = Argb(selected ? 255 : 150 + StationMenuFlicker(), 0, 50, 0);
    const unsigned frame = Argb(selected ? 200 : 150 + StationMenuFlicker(), 0, selected ? 200 : 150, 0);
    DrawScreenBevelPanel(panel, panel, row.x, row.y, row.x + row.width, row.y + row.height, panel, panel);
    DrawScreenBevelFrame(frame, frame, row.x, row.y, row.x + row.width, row.y + row.height, frame, frame, 5);
    if (!u) return;
    const unsigned text = Argb(255, 0, selected ? 255 : b, 0);
    m.font.DrawText(row.x + 8.0f, row.y + 2.0f, u->displayName, text, text, 0.8f);
    // Small bars: hull, engine, manoeuvring, cargo, weapons.
    CItem* cargo = u->FindCargoItem();
    // Each bar is a share clamped to 0..1 and drawn up to 30 wide; for example, hull 125 of 250
    // fills 15. Manoeuvring runs backwards: a value of 2 or less fills the bar, 12 or more leaves
    // it empty.
    const float shares[5] = {u->hullMax / 250.0f, u->engineMax / 150.0f, (12.0f - u->manoeuvring) / 10.0f,
                             cargo ? cargo->capacity / 1000.0f : 0.0f, u->GetFirepower() / 10.0f};
    for (int i = 0; i < 5; ++i) {
        const float s = shares[i] < 0.0f ? 0.0f : (shares[i] > 1.0f ? 1.0f : shares[i]);
        const float bx = row.x + 8.0f + 36.0f * float(i), by = row.y + row.height - 9.0f;
        DrawScreenQuadColour(Argb(120, 0, 60, 0), bx, by, bx + 30.0f, by + 4.0f, nullptr);
        DrawScreenQuadColour(Argb(230, 0, 220, 0), bx, by, bx + 30.0f * s, by + 4.0f, nullptr);
    }
    char price[96];
    // The price is right-aligned 8 units from the row's right edge.
    std::snprintf(price, sizeof(price), "%s %.0f", TranslateText("Стоимость:"), Price(u) * 1000.0f);
    const unsigned c = Argb(200, 100, 200, 0);
    m.font.DrawText(row.x + row.width - 8.0f - m.font.GetTextWidth(0.8f, price), row.y + row.height - 18.0f, price, c, c,
                    0.8f);
}

// Draws only the listed rows, never past kStationShipRows.
void CStationMenu::DrawObjectList()
{
    StationMenuState& m = M();
    for (int k = 0; k < m.shipRowCount && k < kStationShipRows; ++k) DrawObjectDataList(m.shipRows[k]);
}

// Draws the exchange page: the showcase rows among the first kShowcaseShips that hold a ship, and
// a leader line from the selected row's right edge up to y 30 and across to x 420, where
// DrawShipCharacteristics begins. It then draws the order details frame and the order panel.
void CStationMenu::DrawMercenaryOrder()
{
    StationMenuState& m = M();
    CFont& f = m.font;
    int selectedRow = -1;
    for (int k = 0; k < kShowcaseShips; ++k) {
        if (m.shipRows[k].object) DrawObjectDataList(m.shipRows[k]);
        if (m.shipRows[k].object && m.shipRows[k].object == m.selectedShip) selectedRow = k;
    }
    if (selectedRow >= 0) {
        const CObjectDataButton& r = m.shipRows[selectedRow];
        const float ry = r.y + r.height / 2.0f, rx = r.x + r.width;
        const unsigned c = Argb(150 + StationMenuFlicker(), 0, 200, 0);
        DrawScreenLineColour(c, rx, ry, rx + 17.0f, ry);
        DrawScreenLineColour(c, rx + 17.0f, ry, rx + 17.0f, 30.0f);
        DrawScreenLineColour(c, rx + 17.0f, 30.0f, 420.0f, 30.0f);
    }
    const unsigned frame = Argb(150 + StationMenuFlicker(), 0, 150, 0), text = Argb(200 + StationMenuFlicker(), 0, 200, 0);
    DrawScreenBevelFrame(frame, frame, 20, 390, 370, 510, frame, frame, 5);
    f.DrawText(30, 400, "Модификация:", text, text, 1.0f);
    // The values kept inside the frame in either language.
    f.DrawText(220, 401, m.exchangeType ? "боевые" : "грузовые", text, text, 0.85f);
    f.DrawText(30, 420, "Срок прибытия:", text, text, 1.0f);
    f.DrawText(220, 421, "несколько минут", text, text, 0.85f);
    f.DrawText(30, 440, "Исполнитель заказа:", text, text, 1.0f);
    f.DrawText(220, 441, "Концерн `Орбита`", text, text, 0.85f);

    const unsigned panel = Argb(200, 0, 50, 0);
    DrawScreenBevelPanel(panel, panel, 430, 160, 772, 230, panel, panel);
    DrawScreenBevelFrame(frame, frame, 430, 160, 772, 230, frame, frame, 5);
    char line[128];
    auto centred = [&](const char* s, float y) { f.DrawText(600.0f - f.GetTextWidth(1.0f, s) / 2.0f, y, s, text, text, 1.0f); };
    // With orders left, the panel shows the selected ship's price and the count. Otherwise it
    // shows a message and darkens 428..772 by 238..272, covering the order button (430..770 by
    // 240..270) drawn before this call.
    if (g_LocationDirector.ordersAvailable > 0) {
        if (m.selectedShip) {
            std::snprintf(line, sizeof(line), "%s %.0f", TranslateText("Стоимость заказа:"), Price(m.selectedShip) * 1000.0f);
            centred(line, 170.0f);
        }
        std::snprintf(line, sizeof(line), "%s %d", TranslateText("Доступно заказов:"), g_LocationDirector.ordersAvailable);
        centred(line, 200.0f);
    } else {
        centred(TranslateText("Доступных заказов нет!"), 185.0f);
        const unsigned dark = Argb(100, 0, 0, 0);
        DrawScreenQuad(dark, dark, 428, 238, 772, 272, dark, dark, nullptr);
    }
}
