// Page 10 of the station menu: upgrades of the selected ship's systems and weapons, paid
// with the home station's ore, and the catalogue of replacement weapons.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "audio/audio_manager.h"
#include "audio/sound.h"
#include "files/file_manager.h"
#include "files/language.h"
#include "menus/station_menu.h"
#include "render/draw2d.h"
#include "world/objects/item.h"
#include "world/objects/unit.h"
#include "world/objects/upgrade_limits.h"
#include "world/world.h"

namespace {

enum RowPart { PART_HULL, PART_ENGINE, PART_MANOEUVRING, PART_CARGO, PART_LASER, PART_LAUNCHER };

StationMenuState& M() { return g_StationMenu; }

unsigned Argb(int a, int r, int g, int b)
{
    auto c = [](int v) { return unsigned(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}


// Rows 0 to 2 are always hull, engine and manoeuvring, the order BuildUpgradeCaptions adds them
// in. A later row is classed by the kind of the item it points at: a cargo system, a laser, or
// else a launcher. A row whose slot is out of range or empty is classed as cargo, and WithinLimit
// then refuses it because it has no item.
RowPart PartOfRow(const CUnit* ship, int row)
{
    const CUpgradeSystemButton& r = M().upgradeRows[row];
    if (row == 0) return PART_HULL;
    if (row == 1) return PART_ENGINE;
    if (row == 2) return PART_MANOEUVRING;
    if (r.itemIndex >= 0 && r.itemIndex < kMaxUnitItems && ship->items[r.itemIndex]) {
        const int kind = ship->items[r.itemIndex]->kind;
        if (kind == GTYPE_CARGOSYSTEM) return PART_CARGO;
        return kind == GTYPE_LASER_WEAPON ? PART_LASER : PART_LAUNCHER;
    }
    return PART_CARGO;
}

// The fixed rows store itemIndex -1, so they get null here, as does a null ship.
CItem* ItemOfRow(CUnit* ship, int row)
{
    const int i = M().upgradeRows[row].itemIndex;
    return ship && i >= 0 && i < kMaxUnitItems ? ship->items[i] : nullptr;
}

// Hull and engine grow toward a top value, while manoeuvring and reload time shrink toward a
// floor. The item-based parts answer false with no item, which hides the offer panel and blocks
// the buy button.
bool WithinLimit(CUnit* ship, int row)
{
    CItem* item = ItemOfRow(ship, row);
    switch (PartOfRow(ship, row)) {
    case PART_HULL: return ship->hullMax < kUpgradeHullTop;
    case PART_ENGINE: return ship->engineMax < kUpgradeEngineTop;
    case PART_MANOEUVRING: return ship->manoeuvring > kUpgradeManoeuvringFloor;
    case PART_CARGO: return item && item->capacity < kUpgradeCargoTop;
    case PART_LASER: return item && item->reloadTime > kUpgradeLaserReloadStop;
    case PART_LAUNCHER: return item && item->reloadTime > kUpgradeLauncherReloadStop;
    }
    return false;
}

// The price is in station ore, and the page shows it multiplied by 1000. Hull is priced from the
// current hull, not hullMax. Worked examples: hull 1000 costs 2.0 (shown as 2000); manoeuvring 6
// costs 0.5; a laser reloading in 0.5 s costs (1500 - 500) / 1000 = 1.0; a launcher reloading in 3
// s costs (1000 - 300) / 1000 = 0.7.
float Cost(CUnit* ship, int row)
{
    CItem* item = ItemOfRow(ship, row);
    switch (PartOfRow(ship, row)) {
    case PART_HULL: return ship->hull / 500.0f;
    case PART_ENGINE: return ship->engineMax / 200.0f;
    case PART_MANOEUVRING: return (11.0f - ship->manoeuvring) / 10.0f;
    case PART_CARGO: return item ? item->capacity / 500.0f : 0.0f;
    case PART_LASER: return item ? (1500.0f - 1000.0f * item->reloadTime) / 1000.0f : 0.0f;
    case PART_LAUNCHER: return item ? (1000.0f - 100.0f * item->reloadTime) / 1000.0f : 0.0f;
    }
    return 0.0f;
}

// Upgrade share of the way to a part's limit, in percent; 0 where the base already sits
// on the limit (nothing to divide by).
float Percent(float total, float span, float sign)
{
    // For parts that grow, sign is 1: a bonus of 50 over a span of 200 reads 25%. Shrinking parts
    // pass -1, because their bonus is negative. A manoeuvring base of 5 has a span of 3, and a
    // bonus of -0.3 then gives -0.3 / 3 * 100 * -1 = 10%.
    const float p = span != 0.0f ? total / span * 100.0f * sign : 0.0f;
    // An unupgraded part reads "0%", never "-0%".
    return std::fabs(p) < 0.5f ? 0.0f : p;
}

// With no check-box sound loaded, nothing plays.
void PlayCheckBox()
{
    if (CSound* s = M().checkBoxSound) s->Play(0);
}

// This reads g_HeroStation without testing it. Buy and Replace test the pointer before their first
// call here.
float& StationOre() { return g_HeroStation->ore; }

// Returns the first pressed row, or -1 when none is pressed. The loop is bounded by both the live
// count and the array size.
int SelectedRow()
{
    for (int i = 0; i < M().upgradeRowCount && i < kUpgradeRows; ++i)
        if (M().upgradeRows[i].pressed) return i;
    return -1;
}

// Returns the first pressed catalogue entry, or -1 when none is pressed.
int SelectedEntry()
{
    for (int j = 0; j < M().catalogueCount && j < kCatalogueEntries; ++j)
        if (M().catalogue[j].pressed) return j;
    return -1;
}

// The count is reset, then refilled only by models that load. A laser offers models 1 to 9 of the
// laser line. Any other weapon offers models 1 to 9 of both launcher lines, which is up to 18
// attempts. Once the catalogue is full, slot 0 is passed, but LoadWeaponItem returns at its count
// check before writing to it.
void FillCatalogue(CItem* current)
{
    StationMenuState& m = M();
    m.catalogueCount = 0;
    if (!current) return;
    if (current->kind == GTYPE_LASER_WEAPON) {
        for (int n = 1; n <= 9; ++n)
            CStationMenu::LoadWeaponItem(m.catalogue[m.catalogueCount < kCatalogueEntries ? m.catalogueCount : 0],
                                         "Data/Space/Item/Laser Weapon/Laser M", n, &m.catalogueCount, current);
    } else {
        for (const char* prefix : {"Data/Space/Item/Rocket Weapon/RL M", "Data/Space/Item/Rocket Weapon/ML M"})
            for (int n = 1; n <= 9; ++n)
                CStationMenu::LoadWeaponItem(m.catalogue[m.catalogueCount < kCatalogueEntries ? m.catalogueCount : 0],
                                             prefix, n, &m.catalogueCount, current);
    }
}

// The price is checked and taken before the part changes. Each step goes into both the live value
// and the matching baseValues bonus, and that bonus is what BuildUpgradeCaptions turns into the
// row's percentage.
void Buy(CUnit* ship, int row)
{
    const float cost = Cost(ship, row);
    if (!g_HeroStation || StationOre() < cost) return;
    PlayCheckBox();
    StationOre() -= cost;
    CItem* item = ItemOfRow(ship, row);
    switch (PartOfRow(ship, row)) {
    case PART_HULL:
        // The hull gains the step on both hullMax and hull, so the added strength arrives already
        // repaired.
        ship->hullMax += kUpgradeHullStep, ship->hull += kUpgradeHullStep;
        ship->baseValues[UNIT_BASE_HULL].bonus += kUpgradeHullStep;
        break;
    case PART_ENGINE:
        ship->engineMax += kUpgradeEngineStep;
        ship->baseValues[UNIT_BASE_ENGINE].bonus += kUpgradeEngineStep;
        break;
    case PART_MANOEUVRING:
        ship->manoeuvring -= kUpgradeManoeuvringStep;
        ship->baseValues[UNIT_BASE_MANOEUVRING].bonus -= kUpgradeManoeuvringStep;
        break;
    case PART_CARGO:
        if (item) item->capacity += kUpgradeCargoStep, item->baseValues[ITEM_BASE_CAPACITY].bonus += kUpgradeCargoStep;
        break;
    case PART_LASER:
        if (item) item->reloadTime -= kUpgradeLaserReloadStep, item->baseValues[ITEM_BASE_RELOAD].bonus -= kUpgradeLaserReloadStep;
        break;
    case PART_LAUNCHER:
        if (item) item->reloadTime -= kUpgradeLauncherReloadStep, item->baseValues[ITEM_BASE_RELOAD].bonus -= kUpgradeLauncherReloadStep;
        break;
    }
    // The captions are rebuilt so the bought row's percentage updates at once.
    CStationMenu::BuildUpgradeCaptions();
    DebugOutF("Station menu: %s upgraded for %.3f ore, %.3f left", M().upgradeRows[row].caption, cost, StationOre());
}

// The bought model takes the old weapon's place in the item list; the old one goes only
// once the new one has loaded, so a failed load costs nothing.
void Replace(CUnit* ship, int row, int entry)
{
    StationMenuState& m = M();
    CWeaponInfoButton& e = m.catalogue[entry];
    const int index = m.upgradeRows[row].itemIndex;
    CItem* old = ItemOfRow(ship, row);
    // A non-positive damage would make the price below a division by zero, so such an entry buys
    // nothing.
    if (!old || !g_HeroStation || e.bulletDamage <= 0.0f) return;
    // This matches the price DrawUpgradePage shows: reload 1.0 and damage 20 give 0.5 ore, shown
    // as 500.
    const float price = e.reloadTime / e.bulletDamage * 10.0f;
    if (StationOre() < price) return;
    CItem* fresh = new CItem();
    // The new weapon is loaded onto the same ship at the old one's attach index.
    if (!fresh->Load(e.modelPath, ship, old->attachIndex)) {
        fresh->Release();
        delete fresh;
        return;
    }
    PlayCheckBox();
    StationOre() -= price;
    // The old weapon's sound is stopped before the weapon is released and deleted.
    old->StopSound();
    old->Release();
    delete old;
    ship->items[index] = fresh;
    DebugOutF("Station menu: weapon replaced by %s for %.3f ore", e.modelPath, price);
    // The catalogue is rebuilt from the new weapon. LoadWeaponItem skips the file now fitted, so
    // the list shifts.
    FillCatalogue(fresh);
    // The same list position is pressed again, and after the refill it may hold a different model.
    for (int j = 0; j < m.catalogueCount; ++j) m.catalogue[j].pressed = j == entry;
    CStationMenu::BuildUpgradeCaptions();
}

}  // namespace

// Rows are built in a fixed order: hull, engine, manoeuvring, the first cargo system, then each
// laser, then each launcher. Building stops at kUpgradeRows. Each percentage is the bought bonus
// measured against the distance from the part's base value to its limit.
void CStationMenu::BuildUpgradeCaptions()
{
    StationMenuState& m = M();
    CUnit* ship = m.selectedShip;
    m.upgradeRowCount = 0;
    if (!ship) return;
    char word[64];
    CopyTextCut(word, sizeof(word), TranslateText("улучш."));
    auto row = [&](const char* name, int itemIndex, const char* itemName, float percent) {
        // Rows beyond the array are dropped without notice, and so are their items.
        if (m.upgradeRowCount >= kUpgradeRows) return;
        CUpgradeSystemButton& r = m.upgradeRows[m.upgradeRowCount++];
        if (itemName) {
            std::snprintf(r.caption, sizeof(r.caption), "%s %s", TranslateText(name), itemName);
            CopyTextCut(r.itemName, sizeof(r.itemName), itemName);
        } else {
            CopyTextCut(r.caption, sizeof(r.caption), TranslateText(name));
            r.itemName[0] = '\0';
        }
        r.itemIndex = itemIndex;
        std::snprintf(r.valueText, sizeof(r.valueText), "(%s - %.0f%%)", word, percent);
    };
    const UnitBaseValue* b = ship->baseValues;
    row("Корпус", -1, nullptr, Percent(b[UNIT_BASE_HULL].bonus, kUpgradeHullTop - b[UNIT_BASE_HULL].value, 1.0f));
    row("Главный двигатель", -1, nullptr, Percent(b[UNIT_BASE_ENGINE].bonus, kUpgradeEngineTop - b[UNIT_BASE_ENGINE].value, 1.0f));
    row("Двигатели маневрирования", -1, nullptr,
        Percent(b[UNIT_BASE_MANOEUVRING].bonus, b[UNIT_BASE_MANOEUVRING].value - 2.0f, -1.0f));
    for (int i = 0; i < kMaxUnitItems; ++i) {
        const CItem* it = ship->items[i];
        if (it && it->kind == GTYPE_CARGOSYSTEM) {
            row("Грузовой отсек", i, nullptr,
                Percent(it->baseValues[ITEM_BASE_CAPACITY].bonus, kUpgradeCargoTop - it->baseValues[ITEM_BASE_CAPACITY].value, 1.0f));
            // Only the first cargo system found gets a row.
            break;
        }
    }
    for (int i = 0; i < kMaxUnitItems; ++i) {
        const CItem* it = ship->items[i];
        if (it && it->kind == GTYPE_LASER_WEAPON)
            row("Лазерная пушка", i, it->name,
                Percent(it->baseValues[ITEM_BASE_RELOAD].bonus, it->baseValues[ITEM_BASE_RELOAD].value - 0.2f, -1.0f));
    }
    for (int i = 0; i < kMaxUnitItems; ++i) {
        const CItem* it = ship->items[i];
        if (it && (it->kind == GTYPE_ROCKT_WEAPON || it->kind == GTYPE_MISSL_WEAPON))
            row("Ракетная установка", i, it->name,
                Percent(it->baseValues[ITEM_BASE_RELOAD].bonus, it->baseValues[ITEM_BASE_RELOAD].value - 1.0f, -1.0f));
    }
}

// All rows are cleared and the hull row is pressed, so SelectedRow finds a row straight away. The
// weapon catalogue is left hidden until a weapon row is clicked.
void CStationMenu::ResetUpgradePage()
{
    StationMenuState& m = M();
    m.weaponRowSelected = 0;
    if (!m.selectedShip) return;
    for (CUpgradeSystemButton& r : m.upgradeRows) r.pressed = 0;
    m.upgradeRows[0].pressed = 1;
    BuildUpgradeCaptions();
}

// The path is prefix, model number, then "/Main.obj"; for model 3 that is ".../Laser M3/Main.obj".
// The count rises only when a model loads, so a failed attempt leaves the same slot for the next
// one. The model already fitted is skipped. The file is probed and closed before the full load,
// and the item is loaded into a temporary only to copy its figures, then released.
void CStationMenu::LoadWeaponItem(CWeaponInfoButton& entry, const char* prefix, int model, int* count,
                                  const CItem* current)
{
    if (!count || *count >= kCatalogueEntries) return;
    char path[255];
    std::snprintf(path, sizeof(path), "%s%d/Main.obj", prefix, model);
    entry.pressed = 0;
    if (current && std::strcmp(current->filePath, path) == 0) return;
    const int handle = CFileManager::Open(path, FILE_KIND_OBJECTS, nullptr);
    if (handle == -1) return;
    CFileManager::Close(handle);
    CItem item;
    if (!item.Load(path, nullptr, -1)) {
        item.Release();
        return;
    }
    const char* weapon = std::strstr(prefix, "Laser Weapon") ? "Лазерная пушка" : "Ракетная установка";
    std::snprintf(entry.caption, sizeof(entry.caption), "%s %s", TranslateText(weapon), item.name);
    CopyTextCut(entry.modelPath, sizeof(entry.modelPath), path);
    CopyTextCut(entry.modelName, sizeof(entry.modelName), item.name);
    CopyTextCut(entry.description, sizeof(entry.description), item.description);
    entry.bulletDamage = item.bulletDamage;
    entry.range = item.range;
    entry.reloadTime = item.reloadTime;
    item.Release();
    ++*count;
}

// Within each row, the buy button is tried first, but only for the pressed row within its limit.
// Then the row itself is tried. After all rows come the catalogue entries and the replace button.
// A return of 1 means the click was taken.
int CStationMenu::OnUpgradePageClick()
{
    StationMenuState& m = M();
    CUnit* ship = m.selectedShip;
    if (!ship) return 0;
    for (int i = 0; i < m.upgradeRowCount && i < kUpgradeRows; ++i) {
        CUpgradeSystemButton& r = m.upgradeRows[i];
        if (r.pressed && WithinLimit(ship, i) && m.upgradeBuy.OnMouseDown()) return 1;
        if (r.OnMouseDown()) {
            for (int k = 0; k < m.upgradeRowCount; ++k)
                if (k != i) m.upgradeRows[k].pressed = 0;
            const RowPart part = PartOfRow(ship, i);
            // Only laser and launcher rows show the catalogue. Clicking another row hides it.
            m.weaponRowSelected = part == PART_LASER || part == PART_LAUNCHER;
            if (m.weaponRowSelected) {
                FillCatalogue(ItemOfRow(ship, i));
                // The first entry is preselected, so replace has a target straight away.
                if (m.catalogueCount > 0) m.catalogue[0].pressed = 1;
            }
            return 1;
        }
    }
    if (m.weaponRowSelected && m.catalogueCount > 0) {
        for (int j = 0; j < m.catalogueCount; ++j) {
            if (m.catalogue[j].OnMouseDown()) {
                for (int k = 0; k < m.catalogueCount; ++k)
                    if (k != j) m.catalogue[k].pressed = 0;
                return 1;
            }
        }
        return m.upgradeReplace.OnMouseDown();
    }
    return 0;
}

void CStationMenu::UpdateUpgradePage()
{
    StationMenuState& m = M();
    CUnit* ship = m.selectedShip;
    const int row = SelectedRow();
    // Both buttons' WasClicked are still called when there is no ship or row, and nothing is
    // bought or replaced.
    if (!ship || row < 0) {
        m.upgradeBuy.WasClicked();
        m.upgradeReplace.WasClicked();
        return;
    }
    // The limit is tested again here, so a click made as the part reaches its limit buys nothing.
    if (m.upgradeBuy.WasClicked() && WithinLimit(ship, row)) Buy(ship, row);
    if (m.upgradeReplace.WasClicked() && m.weaponRowSelected && m.catalogueCount > 0) {
        const int entry = SelectedEntry();
        if (entry >= 0) Replace(ship, row, entry);
    }
}

// The heading is drawn first. The translated body is then broken into lines no wider than 340
// units at scale 0.8, and drawing stops when the next line would pass bottom.
void DrawWrappedText(const char* heading, const char* body, float x, float y, float bottom)
{
    CFont& f = M().font;
    const unsigned light = Argb(200 + StationMenuFlicker(), 100, 200, 0), dark = Argb(200 + StationMenuFlicker(), 50, 100, 0);
    f.DrawText(x, y, heading, light, dark, 0.8f);
    const float h = f.GetTextHeight(1.0f) * 0.8f;
    float ly = y + h;
    const char* p = body ? TranslateText(body) : "";
    char line[255];
    while (*p && ly + h <= bottom) {
        size_t n = 0;
        // n grows while the first n+1 characters still fit. It stops at the first character that
        // would pass 340 units, keeping n characters.
        while (p[n] && n < sizeof(line) - 1) {
            std::memcpy(line, p, n + 1);
            line[n + 1] = '\0';
            if (f.GetTextWidth(0.8f, line) > 340.0f && n > 0) break;
            ++n;
        }
        // Cut back to the last blank when the text goes on.
        if (p[n]) {
            size_t cut = n;
            while (cut > 0 && p[cut] != ' ') --cut;
            if (cut > 0) n = cut;
        }
        // A single character wider than the line is still taken, so the loop always moves on.
        if (n == 0) n = 1;
        std::memcpy(line, p, n);
        line[n] = '\0';
        const unsigned c1 = Argb(200 + StationMenuFlicker(), 0, 200, 0), c2 = Argb(200, 0, 100, 0);
        f.DrawText(x, ly, line, c1, c2, 0.8f);
        ly += h;
        p += n;
        while (*p == ' ') ++p;
    }
}

void CStationMenu::DrawWeaponList()
{
    StationMenuState& m = M();
    for (int j = 0; j < m.catalogueCount && j < kCatalogueEntries; ++j) {
        CWeaponInfoButton& e = m.catalogue[j];
        // The caption is centred vertically in the entry, one unit lower.
        const float ty = e.y + 1.0f + e.height / 2.0f - m.font.GetTextHeight(1.0f) / 2.0f;
        unsigned panel, frame, text;
        if (e.pressed) {
            panel = Argb(255, 0, 50, 0), frame = Argb(200, 0, 200, 0), text = Argb(255, 0, 255, 0);
        } else {
            const int b = e.IsMouseOver() ? 200 : 150;
            panel = Argb(150 + StationMenuFlicker(), 0, 50, 0), frame = Argb(150 + StationMenuFlicker(), 0, 150, 0), text = Argb(255, 0, b, 0);
        }
        DrawScreenBevelPanel(panel, panel, e.x, e.y, e.x + e.width, e.y + e.height, panel, panel);
        DrawScreenBevelFrame(frame, frame, e.x, e.y, e.x + e.width, e.y + e.height, frame, frame, 5);
        m.font.DrawText(e.x + 10.0f, ty, e.caption, text, text, 0.9f);
    }
}

void CStationMenu::DrawUpgradePage()
{
    StationMenuState& m = M();
    CUnit* ship = m.selectedShip;
    if (!ship) return;
    for (int i = 0; i < m.upgradeRowCount && i < kUpgradeRows; ++i) m.upgradeRows[i].Draw();
    const int row = SelectedRow();
    CFont& f = m.font;
    char text[256];
    // The bracket and offer panel appear only for a selected row still below its limit. The buy
    // button is drawn only then too.
    if (row >= 0 && WithinLimit(ship, row)) {
        const float y = m.upgradeRows[row].y;
        const unsigned line = Argb(200, 0, 100, 0), glow = Argb(200 + StationMenuFlicker(), 0, 200, 0);
        DrawScreenLine(line, glow, 380, y + 15, 390, y + 15);
        DrawScreenLine(line, glow, 390, y + 15, 390, 565);
        DrawScreenLine(line, glow, 390, 565, 380, 565);
        const unsigned black = Argb(200, 0, 0, 0), green = Argb(200 + StationMenuFlicker(), 0, 200, 0);
        DrawScreenBevelPanel(black, black, 20, 488, 380, 580, black, black);
        DrawScreenBevelFrame(green, green, 20, 488, 380, 580, green, green, 5);
        static const char* const kOffers[] = {"Увеличить прочность корпуса:", "Увеличить мощность главного двигателя:",
                                              "Увеличить мощность двиг.маневрирования:",
                                              "Увеличить вместимость грузового отсека:", "Уменьшить время перезарядки:",
                                              "Уменьшить время перезарядки:"};
        const RowPart part = PartOfRow(ship, row);
        const unsigned c = Argb(200 + StationMenuFlicker(), 0, 200, 0);
        // kOffers is indexed by RowPart, so its six texts follow the enum's order. The laser and
        // launcher entries share one text.
        f.DrawText(30, 494, kOffers[part], c, c, 0.9f);
        std::snprintf(text, sizeof(text), "%s %.0f", TranslateText("Стоимость:"), Cost(ship, row) * 1000.0f);
        f.DrawText(30, 512, text, c, c, 0.9f);
        if (part == PART_LASER || part == PART_LAUNCHER) {
            CItem* item = ItemOfRow(ship, row);
            if (item && item->reloadTime > 0.0f) {
                // Shots per minute are 60 divided by the reload time: 0.5 s gives 120.
                std::snprintf(text, sizeof(text), "%s - %.0f", TranslateText("Выстрелов в минуту"), 60.0f / item->reloadTime);
                // Right-aligned in the panel, clear of the bracket beside it.
                f.DrawText(370.0f - f.GetTextWidth(0.9f, text), 512, text, c, c, 0.9f);
            }
        }
        m.upgradeBuy.Draw();
    }
    if (m.weaponRowSelected && m.catalogueCount > 0) {
        const unsigned c = Argb(200 + StationMenuFlicker(), 0, 200, 0);
        f.DrawText(440, 185, "Доступно для замены:", c, c, 1.0f);
        DrawWeaponList();
        const int entry = SelectedEntry();
        if (entry >= 0) {
            // The chosen model's figures and description above the list, clear of the
            // list, the replace button and the station's cargo panel below; as wide as the
            // exit button above, so that a wrapped line of 340 units fits.
            const CWeaponInfoButton& e = m.catalogue[entry];
            const unsigned black = Argb(170, 0, 0, 0), green = Argb(150 + StationMenuFlicker(), 0, 150, 0);
            DrawScreenBevelPanel(black, black, 420, 58, 780, 178, black, black);
            DrawScreenBevelFrame(green, green, 420, 58, 780, 178, green, green, 5);
            const float lh = f.GetTextHeight(0.9f);
            if (e.reloadTime > 0.0f) {
                std::snprintf(text, sizeof(text), "%s - %.0f", TranslateText("Выстрелов в минуту"), 60.0f / e.reloadTime);
                f.DrawText(430, 64, text, c, c, 0.9f);
            }
            if (e.bulletDamage > 0.0f) {
                std::snprintf(text, sizeof(text), "%s - %.0f", TranslateText("Стоимость замены:"),
                              e.reloadTime / e.bulletDamage * 10.0f * 1000.0f);
                f.DrawText(430, 64 + lh, text, c, c, 0.9f);
            }
            // The description stops at 174, inside the panel's bottom edge at 178.
            DrawWrappedText(e.modelName, e.description, 430, 68 + 2 * lh, 174);
        }
        m.upgradeReplace.Draw();
    }
}
