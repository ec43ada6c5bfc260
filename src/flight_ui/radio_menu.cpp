// The radio menu: its pages, the orders it gives to hired transports and fighters, and
// the typed message of a network game.
#include "flight_ui/radio_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/winmain.h"
#include "audio/audio_manager.h"
#include "audio/sound.h"
#include "files/language.h"
#include "locations/location_director.h"
#include "menus/station_menu.h"
#include "net/network.h"
#include "render/d3d_render.h"
#include "render/draw2d.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/item.h"
#include "world/objects/unit.h"
#include "world/world.h"

CRadioMenu g_RadioMenu;

namespace {

const char kMenuFont[] = "Data/Misc/Fonts/Hermes.18";
constexpr unsigned kGreen = 0x009B00u;

// The world index is the space world's while an order runs, then what it was.
class SpaceWorldScope {
public:
    // The constructor saves the index and switches to the space world (1), and the destructor
    // restores the saved index. This holds even when an order function returns early.
    SpaceWorldScope() : saved_(g_WorldIndex) { g_WorldIndex = 1; }
    ~SpaceWorldScope() { g_WorldIndex = saved_; }

private:
    int saved_;
};

// OnKey skips units that are docking at sub-state 3 or later. They still count as the first unit
// found, so one of them may voice the confirmation.
bool InLastDockingStages(const CUnit* u) { return u->orderType == ACTION_DOCKING && u->orderSubState >= 3; }

// Only mode 2 enables the message entry, its two pages, the extra line in the panel height and the
// order sends.
bool IsNetwork() { return g_GameMode == 2; }

const char* const kTransportLines[] = {
    "1 - Вернуться на базу (в док).",
    "2 - Ждать указаний рядом с базой.",
    "3 - Следовать за мной.",
    "4 - Перевозить руду с ближайшей шахты.",
    "5 - Перевозить руду с выбранной мною шахты.",
};
const char* const kFighterLines[] = {
    "1 - Вернуться на базу (в док).",
    "2 - Ждать указаний рядом с базой.",
    "3 - Следовать за мной.",
    "4 - Атаковать мою цель!",
    "5 - Охранять мою цель!",
    "6 - Охранять ближайшую шахту!",
};
// Help: action and key; a null action is a dashed rule.
const char* const kHelp[][2] = {
    {"Увеличение/уменьшение тяги двигателя", "W/S"},
    {"Повороты корабля", "A,D,мышь,"},
    {"", "курсорные клавиши"},
    {"Инверсия вращения вокруг оси X", "Ctrl+Shift+I"},
    {nullptr, nullptr},
    {"Выбрать ближайший дружественный объект", "F"},
    {"Выбрать ближайший вражеский объект", "E"},
    {"Выбрать объект прямо по курсу", "Q"},
    {"Перебор объектов", "T"},
    {"Связь с выбранным объектом", "C"},
    {"Выравнять скорость с выбранным объектом", "X"},
    {nullptr, nullptr},
    {"Активация бортового вооружения", "Ctrl+1..9"},
    {"Выстрел из активных лазерных установок", "Левая кнопка мыши"},
    {"Выстрел из активных ракетных установок", "Пробел"},
    {"Активация противоракетной системы", "M"},
    {nullptr, nullptr},
    {"Режим свободного взгляда из кабины", "Правая кнопка мыши"},
    {"Изменить дальность действия радара", "R"},
    {nullptr, nullptr},
    {"Связь с базой", "F2"},
    {"Активация компьютера управления", "F3"},
    {nullptr, nullptr},
    {"Помощь (этот экран)", "F1"},
};
// There are 24 rows, five of them null rules. The empty action in the third row carries only the
// rest of the key above it.
constexpr int kHelpRows = int(sizeof kHelp / sizeof kHelp[0]);
constexpr float kHelpKeyRight = 507.0f;  // where the keys end, inside the 512-texel panel
constexpr float kHelpKeyGap = 24.0f;     // at least this between an action and its key
constexpr float kBaseFooterTop = 155.0f; // the first line under the base page's view

constexpr float kHelpRule = 0.5f;       // a rule's row, in lines
// Bright on the black panel: the menu's dark green and an olive read as dim smudges at the
// size the cockpit shows the panel.
constexpr unsigned kHelpAction = 0x46E646u;
constexpr unsigned kHelpKey = 0xFFE65Au;

// A key that does not fit beside its action with a clear gap stands right-aligned on the
// row below it, at the same size: squeezed, it read as a smaller word run into the action.
bool HelpKeyBelow(const CFont& font, int i, float scale)
{
    // A row with an empty action never pushes its key below. For example, at scale 1 an action 300
    // wide and a key 200 wide give 5 + 300 + 24 + 200 = 529, which is more than 507, so the key
    // drops to the next row.
    return kHelp[i][0] && kHelp[i][0][0] &&
           5.0f + font.GetTextWidth(scale, kHelp[i][0]) + kHelpKeyGap * scale + font.GetTextWidth(scale, kHelp[i][1]) >
               kHelpKeyRight;
}

float HelpHeight(const CFont& font, float scale)
{
    float n = 0.0f;
    // A rule counts half a line, a row whose key drops below counts two lines, and any other row
    // counts one. With no key dropped, this is 19 + 5 × 0.5 = 21.5 lines, plus 20 for the margins.
    for (int i = 0; i < kHelpRows; ++i) n += !kHelp[i][0] ? kHelpRule : HelpKeyBelow(font, i, scale) ? 2.0f : 1.0f;
    return n * font.GetTextHeight(scale) + 20.0f;
}

// The help fills the panel with letters as large as it holds them: at the menu's own size
// they came out some 7 pixels high at 800 x 600.
float HelpScale(const CFont& font)
{
    // The loop tries 1.3, 1.25 and so on, stopping above 1.0, and returns the first scale whose
    // height fits the texture. If none fits, it returns 1.0 even if that overflows too.
    for (float s = 1.3f; s > 1.0f; s -= 0.05f)
        if (HelpHeight(font, s) <= kPanelTextureHeight) return s;
    return 1.0f;
}

// An ore run between the home station and a mine, by ids; nothing when there is nothing
// to carry.
void OrderOreRun(CUnit* u, CUnit* mine)
{
    const int home = g_HeroStation ? g_HeroStation->pilot.objectId : -1;
    // A loaded unit is sent home first and then to the mine. An empty unit is sent to a mine that
    // holds ore, then home. With no mine, only a loaded unit is sent home, and the second id is
    // -1. In any other case the function returns before SetOrder, so the unit keeps whatever its
    // caller's ClearOrderStack left.
    if (mine && u->ore > 0.0f) u->SetTargetsById(home, mine->pilot.objectId);
    else if (mine && mine->ore > 0.0f) u->SetTargetsById(mine->pilot.objectId, home);
    else if (!mine && u->ore > 0.0f) u->SetTargetsById(home, -1);
    else return;
    // The target is null both before and after SetOrder, whatever SetOrder does with it.
    u->target = nullptr;
    u->SetOrder(ACTION_TRANSPORT, nullptr, nullptr, 0);
    u->target = nullptr;
    u->scriptStep = -1;
}

// Orders 1 to 3, the same for both kinds; false for other numbers.
bool OrderCommon(CUnit* u, int k)
{
    // Numbers 1 to 3 return true even when no order could be given (no hero station or no player).
    // Callers then return and never reach their own cases with these numbers.
    switch (k) {
    case 1:
        // The all-ones dockTime is set only when the docking order was accepted. RefreshEntries
        // lists docked units on the base page only with this mark, and SelectEntry replaces it
        // with 1.
        if (g_HeroStation && u->SetOrder(ACTION_DOCKING, g_HeroStation, nullptr, 0)) u->dockTime = 0xFFFFFFFFu;
        return true;
    case 2:
        if (g_HeroStation) u->SetOrder(ACTION_GUARD, g_HeroStation, nullptr, 0);
        return true;
    case 3:
        if (CUnit* player = CObjectList::FindPlayer()) u->SetOrder(ACTION_GUARD, player, nullptr, 0);
        return true;
    default:
        return false;
    }
}

} // namespace

void CUnit::OrderTransport(int k)
{
    // The order stack is cleared before the number is checked, so even a number that no case takes
    // clears it.
    SpaceWorldScope world;
    ClearOrderStack();
    if (OrderCommon(this, k)) return;
    CUnit* player = g_PlayerObject;
    if (k == 4) {
        // The nearest station twin within 100000 may be null. OrderOreRun then sends only a loaded
        // unit home.
        OrderOreRun(this, CObjectList::FindNearestStationTwin(100000.0f, this));
    } else if (k == 5) {
        CUnit* t = player ? player->target : nullptr;
        // The player's target counts as a mine only if it is a station of this kind that holds a
        // cargo item. Otherwise the run is treated as having no mine.
        const bool mine = t && t->kind == GTYPE_SP_STATION && t->FindCargoItem();
        OrderOreRun(this, mine ? t : nullptr);
    }
}

void CUnit::OrderFighter(int k)
{
    SpaceWorldScope world;
    ClearOrderStack();
    if (OrderCommon(this, k)) return;
    CUnit* t = g_PlayerObject ? g_PlayerObject->target : nullptr;
    if (k == 4) {
        // The attack order is given only for a hostile target that is not the unit itself, and
        // that target is passed as both of SetOrder's unit arguments.
        if (t && t != this && IsHostileTo(t)) SetOrder(ACTION_ATTACK, t, t, 0);
    } else if (k == 5) {
        if (t && t != this && IsFriendlyTo(t)) SetOrder(ACTION_GUARD, t, nullptr, 0);
    } else if (k == 6) {
        if (CUnit* mine = CObjectList::FindNearestStationTwin(100000.0f, this)) SetOrder(ACTION_GUARD, mine, nullptr, 0);
    }
}

void CRadioMenu::Init()
{
    // The page starts closed and openPercent starts at 0, so Draw shows nothing until Open is
    // called and UpdateTyping has faded the panel in.
    font.Load(kMenuFont);
    voice = nullptr;
    state = 0;
    page = RADIO_PAGE_CLOSED;
    switching = 0;
    lastTick = 0;
    openPercent = 0.0f;
    rows = entryCount = selection = 0;
    panelHeight = 0.0f;
    panel = CPanelTarget();
}

void CRadioMenu::Open()
{
    g_CommMode = 1;
    state = 1;
    page = RADIO_PAGE_MAIN;
    rows = 0;
    if (g_PlayerObject) g_PlayerObject->inRadioTalk = 1;
    // Setting lastTick to now keeps the first opening step in UpdateTyping from counting the time
    // the menu was closed.
    lastTick = g_GameClock.NowMs();
    entryCount = selection = 0;
}

void CRadioMenu::Close()
{
    // openPercent is left as it is; with state 0, UpdateTyping then folds the panel away over the
    // next frames.
    g_TextInputState = 0;
    g_CommMode = 0;
    state = 0;
    page = RADIO_PAGE_CLOSED;
    rows = 0;
    if (g_PlayerObject) g_PlayerObject->inRadioTalk = 0;
}

void CRadioMenu::ToggleHelp()
{
    // The key closes the menu only while the help page is open. It opens help only when comm mode
    // is off, so during a dialog talk or on another page it does nothing.
    if (state == 1 && page == RADIO_PAGE_HELP) {
        Close();
    } else if (!g_CommMode) {
        Open();
        page = RADIO_PAGE_HELP;
    }
}

void CRadioMenu::OnKey(int n)
{
    // Digits are ignored until the panel is fully open at 100 %, including during a page switch.
    if (openPercent != 100.0f) return;
    if (voice) g_AudioManager.ReleaseSound(&voice);
    voice = nullptr;
    SpaceWorldScope world;
    if (n == 0) {
        Close();
        return;
    }
    // switching is set only on a real page change. UpdateTyping then folds the panel to 0 and
    // reopens it with the new page.
    auto turnTo = [this](int newPage) {
        if (newPage != page) switching = 1;
        page = newPage;
    };
    switch (page) {
    case RADIO_PAGE_MAIN:
        // Digit 1 is refused while the station menu is active (DrawPage dims that line). Digits 2
        // to 4 use the digit itself as the page.
        if (n == 1 && !g_StationMenuActive) turnTo(RADIO_PAGE_BASE);
        else if (n >= 2 && n <= 4) turnTo(n);
        else if (n == 5 && IsNetwork()) {
            turnTo(RADIO_PAGE_RECIPIENT);
            typed[0] = 0;
        }
        return;
    case RADIO_PAGE_TRANSPORTS:
    case RADIO_PAGE_FIGHTERS: {
        const bool transports = page == RADIO_PAGE_TRANSPORTS;
        // Transports take 1 to 5 and fighters 1 to 6, which matches the line counts of the two
        // order lists.
        if (n < 1 || n > (transports ? 5 : 6)) return;
        const int kind = transports ? GTYPE_SP_NPCSHIP_MERCS_CARGO : GTYPE_SP_NPCSHIP_MERCS_FIGHTER;
        CUnit* first = nullptr;
        int ordered = 0;
        // Slot 0 of list 1 is never visited.
        for (uint32_t i = 1; i < CObjectList::unitCount[1]; ++i) {
            CUnit* u = CObjectList::units[1][i];
            if (!u || u->objectClass != GCLASS_SPACE_SHIP || u->kind != kind) continue;
            // The first matching unit is recorded before the docking check, so it may be one that
            // received no order.
            if (!first) first = u;
            if (InLastDockingStages(u)) continue;
            if (transports) u->OrderTransport(n);
            else u->OrderFighter(n);
            DebugOutF("CRadioMenu: order %d to unit %d, now order %d", n, u->pilot.objectId, u->orderType);
            ++ordered;
            if (IsNetwork() && u->pilot.side != 2) g_Network.SendObjectMessage(14, u);
        }
        DebugOutF("CRadioMenu: order %d to %d %s", n, ordered, transports ? "transports" : "fighters");
        // Close does not touch voice, so the confirmation loaded after it keeps playing while the
        // panel folds.
        Close();
        if (first) {
            const char* wav = first->radioDialog.FindLineWav(TEXTLINE_GETORDER_OK);
            if (wav && g_Settings.voice) {
                voice = g_AudioManager.LoadSound(wav, SOUND_VOICE, 1.0f, 10.0f);
                PlayPilotVoice(voice, first);
            }
        }
        return;
    }
    case RADIO_PAGE_RECIPIENT: {
        const CNetSession& s = g_Network.session;
        // The player count is clamped to 0–4 because the session's id and name arrays are read up
        // to four entries.
        const int players = s.playerCount < 0 ? 0 : (s.playerCount > 4 ? 4 : s.playerCount);
        if (n == 1) {
            recipient = -1;
        } else {
            const int ownId = s.ownIndex >= 0 && s.ownIndex < 4 ? s.playerIds[s.ownIndex] : -1;
            // Digit n picks the (n−1)th player other than yourself, in the same order DrawPage
            // numbers them from 2. For example, with ids own, B and C, digit 3 counts B as 1 and C
            // as 2, so C is picked. -2 means there is no such player; -1 is kept for all pilots.
            int seen = 0, found = -2;
            for (int i = 0; i < players && found == -2; ++i)
                if (s.playerIds[i] != ownId && ++seen == n - 1) found = s.playerIds[i];
            if (found == -2) return;
            recipient = found;
        }
        turnTo(RADIO_PAGE_MESSAGE);
        ClearTypedChars();
        // State 1 starts typing; UpdateTyping then takes the characters and watches for states 2
        // to 4.
        g_TextInputState = 1;
        return;
    }
    default:
        return;  // the lists, help and typing take no digits
    }
}

void CRadioMenu::SelectPrevious()
{
    // The selection moves only on the two list pages and stays within 0 to entryCount − 1.
    if ((page == RADIO_PAGE_BASE || page == RADIO_PAGE_MERCENARIES) && selection > 0) --selection;
}

void CRadioMenu::SelectNext()
{
    if ((page == RADIO_PAGE_BASE || page == RADIO_PAGE_MERCENARIES) && selection < entryCount - 1) ++selection;
}

void CRadioMenu::SelectEntry()
{
    if (selection < 0 || selection >= entryCount || !entries[selection]) return;
    CUnit* u = entries[selection];
    if (page == RADIO_PAGE_BASE) {
        const int id = g_LocationDirector.locationId;
        // Only for location ids 1 to 99 is dockTime set to 1. The unit then loses the base-list
        // mark and leaves the list at the next refresh.
        if (id >= 1 && id <= 99) u->dockTime = 1;
    } else if (page == RADIO_PAGE_MERCENARIES) {
        Close();
        // Close runs before Talk.
        g_CommWindow.Talk(u, 0);
    }
}

void CRadioMenu::ForgetUnit(const CUnit* unit)
{
    // Entries are compacted in place without changing their order. The selection is pulled back
    // onto the last entry that remains, or to 0 when none are left.
    int kept = 0;
    for (int i = 0; i < entryCount; ++i)
        if (entries[i] != unit) entries[kept++] = entries[i];
    for (int i = kept; i < entryCount; ++i) entries[i] = nullptr;
    entryCount = kept;
    if (selection >= entryCount) selection = entryCount > 0 ? entryCount - 1 : 0;
}

void CRadioMenu::RefreshEntries()
{
    // The list is rebuilt every UpdateTyping, cargo ships first and then fighters, and capped at
    // kRadioMenuEntries. The base page takes docked ships that carry the all-ones dockTime; the
    // mercenary page takes ships in the space list whose hull is not zero and whose order is not
    // ACTION_DEAD.
    entryCount = 0;
    const int kinds[2] = {GTYPE_SP_NPCSHIP_MERCS_CARGO, GTYPE_SP_NPCSHIP_MERCS_FIGHTER};
    if (page == RADIO_PAGE_BASE && g_HeroStation) {
        for (int kind : kinds)
            for (int i = 0; i < kMaxDocked && entryCount < kRadioMenuEntries; ++i) {
                CUnit* u = g_HeroStation->dockedUnits[i];
                if (u && u->objectClass == GCLASS_SPACE_SHIP && u->kind == kind && u->dockTime == 0xFFFFFFFFu)
                    entries[entryCount++] = u;
            }
    } else if (page == RADIO_PAGE_MERCENARIES) {
        for (int kind : kinds)
            for (uint32_t i = 1; i < CObjectList::unitCount[1] && entryCount < kRadioMenuEntries; ++i) {
                CUnit* u = CObjectList::units[1][i];
                if (u && u->hull != 0.0f && u->orderType != ACTION_DEAD && u->objectClass == GCLASS_SPACE_SHIP &&
                    u->kind == kind)
                    entries[entryCount++] = u;
            }
    }
    for (int i = entryCount; i < kRadioMenuEntries; ++i) entries[i] = nullptr;
    if (entryCount == 0) selection = 0;
    else if (selection >= entryCount) selection = entryCount - 1;
}

void CRadioMenu::UpdateTyping()
{
    if (!g_PlayerObject) return;
    RefreshEntries();
    const float lh = font.GetTextHeight(1.0f);
    // The network game adds one line to the main and base pages.
    const float net = IsNetwork() ? lh : 0.0f;
    float h = 0.0f;
    switch (page) {
    case RADIO_PAGE_MAIN: h = 6 * lh + 20 + net; break;
    case RADIO_PAGE_BASE:
        // Example with 2 rows and lh 18: 56 + 72 + 20 = 148, which is less than 155 + 18 + 5 =
        // 178, so the panel is 178 high.
        h = float(rows) * 28 + 4 * lh + 20 + net;
        // The footer goes under the station's view when the rows end beside it.
        if (h < kBaseFooterTop + lh + 5.0f) h = kBaseFooterTop + lh + 5.0f;
        break;
    case RADIO_PAGE_MERCENARIES: h = float(rows) * 30 + 2 * lh + 20; break;
    case RADIO_PAGE_TRANSPORTS: h = 9 * lh + 20; break;
    case RADIO_PAGE_FIGHTERS: h = 11 * lh + 20; break;
    case RADIO_PAGE_HELP: h = HelpHeight(font, HelpScale(font)); break;
    case RADIO_PAGE_RECIPIENT: h = float(g_Network.session.playerCount + 3) * lh + 20; break;
    case RADIO_PAGE_MESSAGE: h = float(rows + 4) * lh + 20; break;
    default: break;
    }
    // The height never exceeds the panel texture, whatever the page asks for.
    panelHeight = h > kPanelTextureHeight ? kPanelTextureHeight : h;

    if (page == RADIO_PAGE_MESSAGE) {
        // State 3 removes the last character and returns to plain typing (state 1).
        if (g_TextInputState == 3) {
            const size_t len = std::strlen(typed);
            if (len) typed[len - 1] = 0;
            g_TextInputState = 1;
        }
        // Every character typed since the last frame, those just before Enter too.
        if (g_TextInputState == 1 || g_TextInputState == 2)
            while (const char c = TakeTypedChar()) {
                const size_t len = std::strlen(typed);
                // A character is kept only if the font has a glyph for it and the text is shorter
                // than 254 characters.
                if (len < 254 && font.FindChar((unsigned char)c) >= 0) {
                    typed[len] = c;
                    typed[len + 1] = 0;
                }
            }
        switch (g_TextInputState) {
        // State 2 sends the text to the chosen recipient (-1 for all pilots) and closes the menu;
        // state 4 closes it without sending.
        case 2: {
            if (g_PlayerObject) {
                NetChatText msg{recipient, g_PlayerObject->pilot.objectId, typed};
                g_Network.SendObjectMessage(21, g_PlayerObject, &msg);
            }
            g_TextInputState = 0;
            Close();
            break;
        }
        case 4:
            g_TextInputState = 0;
            Close();
            break;
        default: break;
        }
    }

    const uint32_t now = g_GameClock.NowMs();
    // The panel opens at 300 % per second, so 100 ms adds 30 % and a full opening takes about a
    // third of a second.
    const float step = float(now - lastTick) * 0.001f * 300.0f;
    if (state != 0) {
        // While switching, the panel folds until it falls below 0. switching is then cleared, the
        // clamp below sets openPercent to 0, and the next frames reopen it.
        if (switching) {
            openPercent -= step;
            if (openPercent < 0.0f) switching = 0;
        } else {
            openPercent += step;
        }
    } else {
        openPercent -= step;
    }
    lastTick = now;
    if (openPercent < 0.0f) openPercent = 0.0f;
    if (openPercent > 100.0f) openPercent = 100.0f;
}

void CRadioMenu::DrawListRows(float y0, int mercenaries)
{
    // rows counts the rows actually drawn. UpdateTyping uses it on the next frame to size the
    // panel, so the panel follows the list one redraw later.
    rows = 0;
    for (int i = 0; i < entryCount; ++i) {
        CUnit* u = entries[i];
        if (!u) continue;
        const float y = y0 + float(i) * 28.0f;
        // The panel grows to the rows of the last redraw; only the texture limits them.
        if (y + 26.0f + font.GetTextHeight(1.0f) > kPanelTextureHeight) break;
        const bool selected = i == selection;
        if (selected) DrawScreenQuad(0xFF005000u, 0xFF002800u, 5.0f, y, 330.0f, y + 26.0f, 0xFF005000u, 0xFF002800u, nullptr);
        DrawScreenRect(0xFF00FF00u, 0xFF000000u, 5.0f, y, 330.0f, y + 26.0f, 0xFF00FF00u, 0xFF000000u);
        const unsigned yellow = selected ? 0xC8C800u : 0x969600u;
        font.DrawTextUniform(7.0f, y + 1.0f, u->pilot.pilotName, FlickerColour(yellow), 0.9f);
        char text[320];
        const char* role = u->kind == GTYPE_SP_NPCSHIP_MERCS_CARGO ? "грузовой" : "боевой";
        std::snprintf(text, sizeof text, "%s (%s)", TranslateText(u->displayName), TranslateText(role));
        font.DrawTextUniform(170.0f, y + 1.0f, text, FlickerColour(yellow), 0.9f);
        // Free while it stands by, busy with any other order; beside its row.
        if (mercenaries)
            font.DrawTextUniform(335.0f, y + 1.0f, u->orderType == ACTION_STAY ? "(свободен)" : "(занят)",
                                 FlickerColour(kGreen), 0.9f);
        const float by = y + 18.0f;
        // Both skill bars reach 74 pixels at a skill of 1; the hull bar reaches 156 pixels at full
        // hull.
        DrawScreenQuad(0xFF643200u, 0xFF643200u, 9.0f, by, 9.0f + 74.0f * u->pilot.skill, by + 5.0f, 0xFFC86400u, 0xFFC86400u, nullptr);
        DrawScreenRectColour(0xFF00C800u, 8.0f, by - 1.0f, 84.0f, by + 6.0f);
        DrawScreenQuad(0xFF003264u, 0xFF003264u, 89.0f, by, 89.0f + 74.0f * u->pilot.skill2, by + 5.0f, 0xFF0064C8u, 0xFF0064C8u, nullptr);
        DrawScreenRectColour(0xFF00C800u, 88.0f, by - 1.0f, 164.0f, by + 6.0f);
        // A hullMax of zero or less gives an empty bar instead of a division by zero.
        const float hull = u->hullMax > 0.0f ? u->hull / u->hullMax : 0.0f;
        DrawScreenQuad(0xFF006400u, 0xFF006400u, 172.0f, by, 172.0f + 156.0f * hull, by + 5.0f, 0xFF00C800u, 0xFF00C800u, nullptr);
        DrawScreenRectColour(0xFF00C800u, 171.0f, by - 1.0f, 329.0f, by + 6.0f);
        ++rows;
    }
}

void CRadioMenu::DrawPage(float lh)
{
    float y = 10.0f;
    auto line = [&](const char* text, unsigned rgb = kGreen) {
        font.DrawTextUniform(5.0f, y, text, FlickerColour(rgb), 1.0f);
        y += lh;
    };
    char text[512];
    switch (page) {
    case RADIO_PAGE_MAIN:
        // Drawn in a fixed colour with no flicker while the station menu is active, when OnKey
        // refuses digit 1.
        if (g_StationMenuActive) font.DrawTextUniform(5.0f, y, "1 - Информация: база...", 0x96006400u, 1.0f), y += lh;
        else line("1 - Информация: база...");
        line("2 - Информация: наемники...");
        line("3 - Приказы пилотам транспортных кораблей...");
        line("4 - Приказы пилотам боевых кораблей...");
        if (IsNetwork()) line("5 - Отправить сообщение...");
        line("F3 - Выход.");
        break;
    case RADIO_PAGE_BASE: {
        CUnit* st = g_HeroStation;
        line("В грузовом отсеке:");
        const float ore = st ? st->ore : 0.0f;
        // One or more units of ore are shown with three decimals. Less than one is scaled by 1000
        // and shown as a whole number, so 0.25 reads as 250.
        if (ore >= 1.0f) std::snprintf(text, sizeof text, "%s - %.03f", TranslateText("Чистый иллирион"), ore);
        else std::snprintf(text, sizeof text, "%s - %.0f", TranslateText("Чистый иллирион"), ore * 1000.0f);
        line(text);
        std::snprintf(text, sizeof text, "%s - %d", TranslateText("Кораблей в доке"), st ? st->dockedCount : 0);
        line(text);
        DrawListRows(3.0f * lh + 10.0f, 0);
        // The footer follows the rows drawn this time; 14 instead of 10 leaves a gap under the
        // last row.
        y = 3.0f * lh + 14.0f + float(rows) * 28.0f;
        // The long footer would run under the station's view (to y 150): below it then.
        if (entryCount && y < kBaseFooterTop) y = kBaseFooterTop;
        line(entryCount ? "F3 - Выход. <,> - Выбор. C - Приказ на выход в сектор." : "F3 - Выход.");
        if (st) {
            DrawOrbitView(st, panel);
            const float hull = st->hullMax > 0.0f ? st->hull / st->hullMax : 0.0f;
            DrawScreenRectColour(0xFF006400u, 497.0f, 5.0f, 508.0f, 150.0f);
            DrawScreenQuad(0xFF009600u, 0xFF003200u, 499.0f, 148.0f - hull * 141.0f, 506.0f, 148.0f, 0xFF009600u, 0xFF003200u, nullptr);
        }
        break;
    }
    case RADIO_PAGE_MERCENARIES:
        std::snprintf(text, sizeof text, "%s: %d", TranslateText("Наемников в секторе"), entryCount);
        line(text);
        // Rows right under the one header line, so that rows x 30 + 2 lines + 20 holds them.
        DrawListRows(lh + 10.0f, 1);
        y = lh + 14.0f + float(rows) * 28.0f;
        line(entryCount ? "F3 - Выход. <,> - Выбор. C - Связь с выбранным." : "F3 - Выход.");
        break;
    case RADIO_PAGE_TRANSPORTS:
        line("Приказы пилотам транспортных кораблей:");
        for (const char* l : kTransportLines) line(l);
        line("F3 - Выход.");
        break;
    case RADIO_PAGE_FIGHTERS:
        line("Приказы пилотам боевых кораблей:");
        for (const char* l : kFighterLines) line(l);
        line("F3 - Выход.");
        break;
    case RADIO_PAGE_HELP: {
        const float hs = HelpScale(font), hl = font.GetTextHeight(hs);
        for (int i = 0; i < kHelpRows; ++i) {
            if (!kHelp[i][0]) {
                // The rule between groups takes half a row.
                const float ry = y + hl * kHelpRule * 0.5f;
                DrawScreenLineColour(0x78000000u | kHelpAction, 5.0f, ry, kHelpKeyRight, ry);
                y += hl * kHelpRule;
                continue;
            }
            if (kHelp[i][0][0]) font.DrawTextUniform(5.0f, y, kHelp[i][0], FlickerColour(kHelpAction), hs);
            // Keys right-aligned at the panel's edge, as large as the actions.
            if (HelpKeyBelow(font, i, hs)) y += hl;
            const float room = kHelpKeyRight - 5.0f;
            // The width is capped at the room available, so a key wider than the panel starts at x
            // 5 and DrawPanelRow keeps it within that room.
            const float width = std::min(font.GetTextWidth(hs, kHelp[i][1]), room);
            DrawPanelRow(font, kHelpKeyRight - width, y, kHelp[i][1], FlickerColour(kHelpKey), hs, room);
            y += hl;
        }
        break;
    }
    case RADIO_PAGE_RECIPIENT: {
        line("Отправить сообщение для:");
        line("1 - Все пилоты.");
        const CNetSession& s = g_Network.session;
        const int ownId = s.ownIndex >= 0 && s.ownIndex < 4 ? s.playerIds[s.ownIndex] : -1;
        int number = 2;
        // The numbering follows OnKey: it starts at 2, skips your own id and shows at most four
        // players.
        for (int i = 0; i < s.playerCount && i < 4; ++i) {
            if (s.playerIds[i] == ownId) continue;
            char name[17];
            // Each name is cut to fit the 17-byte buffer.
            CopyTextCut(name, sizeof name, s.names[i]);
            std::snprintf(text, sizeof text, "%d - %s", number++, name);
            line(text);
        }
        line("F3 - Выход.");
        break;
    }
    case RADIO_PAGE_MESSAGE: {
        line("Введите сообщение:");
        // The typed text in rows that break at the last blank before x 495.
        rows = 0;
        const char* rest = typed;
        // There are at most 16 rows. A rest that fits is taken whole; otherwise the cut goes back
        // to the last blank before x 495, or stays at the index when there is none, and is never
        // less than one character. For example, "aaa bbb" cut at 5 goes back to 3, giving "aaa",
        // and the blank is skipped.
        while (rest[0] && rows < 16) {
            size_t len = std::strlen(rest);
            size_t at = font.GetTextWidth(1.0f, rest) <= 495.0f ? len : size_t(font.CharIndexAtX(495.0f, 1.0f, rest));
            if (at > len) at = len;
            if (at < len) {
                size_t b = at;
                while (b > 0 && rest[b] != ' ') --b;
                if (b > 0) at = b;
                else if (at == 0) at = 1;
            }
            char piece[kRadioTypedSize];
            std::memcpy(piece, rest, at);
            piece[at] = 0;
            line(piece);
            rest += at;
            if (rest[0] == ' ') ++rest;
            ++rows;
        }
        line("Enter - Отправить. F3 - Выход.");
        break;
    }
    default:
        break;
    }
}

void CRadioMenu::Draw()
{
    // The panel is drawn only on panel redraw frames and only while it is at least partly open.
    if (openPercent == 0.0f || !IsPanelRedrawFrame()) return;
    CPanelDrawState saved;
    if (!BeginPanelDraw(&panel, &saved)) return;
    // While closing or switching, only a faint black quad is drawn, so no page shows as the panel
    // folds.
    if (state == 0 || switching) {
        DrawScreenQuadColour(0x14000000u, 0.0f, 0.0f, float(panel.width), float(panel.height), nullptr);
    } else {
        g_D3DRender.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        DrawPage(font.GetTextHeight(1.0f));
    }
    EndPanelDraw(&saved);
}

void CRadioMenu::Release()
{
    font.ReleaseTexture();
    if (voice) g_AudioManager.ReleaseSound(&voice);
    voice = nullptr;
}

int CRadioMenu::ToPixels(int frames) const
{
    // The pixel size comes from how far the panel is open and from its height, as computed in
    // UpdateTyping.
    return PanelToPixels(openPercent, frames, panelHeight);
}

void CRadioMenu::SetupQuad(MeshData* quad) const
{
    SetupPanelQuad(quad, panelHeight);
}
