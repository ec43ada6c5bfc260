/*
 * Runs the pilot choice page: a list of profile slots, a dialog for typing a new pilot's name, and
 * buttons to delete or continue with the selected pilot. LoadPilotNames fills the slot buttons
 * from the stored profiles, and only slots holding a readable pilot are given a name, so the rest
 * of the file uses a button's enabled state to tell a pilot from an empty, damaged or blocked
 * slot. The update step opens the dialogs. UpdateNameDialog then gathers typed characters into
 * g_PlayerName until Enter or Esc, and Enter stores a profile in the first free slot. ChoosePilot
 * takes the chosen button's caption as the player name and returns to the main menu.
 */
#include "menus/pilots_page.h"

#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/winmain.h"
#include "files/language.h"
#include "flight_ui/cursor.h"
#include "locations/pilot_profile.h"
#include "locations/sector_save.h"
#include "menus/buttons.h"
#include "menus/game_menu.h"
#include "platform/win/message_box.h"
#include "render/draw2d.h"
#include "render/font.h"
#include "world/game_clock.h"
#include "world/world.h"

// Holds at most 23 characters plus the terminator, and serves both as the dialog's edit buffer and
// as the chosen pilot's name.
char g_PlayerName[24] = "";
CPlayerNameButton g_PlayerNameButtons[10];
CMenuButton g_NewPilotButton;
CMenuButton g_DeletePilotButton;
CMenuButton g_ContinuePilotButton;
// -1 while nothing is selected. LoadPilotNames otherwise keeps it on a slot whose button is
// enabled.
int g_SelectedPilotSlot = -1;
int g_PilotCount = 0;

namespace {

const char kEmptySlot[] = "-----------";
// Slots no new pilot takes, said on the page: a damaged profile kept with its saves, and a
// folder name taken by something else.
const char kDamagedSlot[] = "(сбой профиля)";
const char kBlockedSlot[] = "(место занято)";
constexpr uint32_t kPilotButtonColour = 0x9696FA;

// A null name gives an empty one, and a 30-byte name keeps only its first 23 bytes.
void SetName(const char* name)
{
    // Always terminated: the name is copied on into shorter buffers (the lobby's 16).
    size_t n = name ? std::strlen(name) : 0;
    if (n >= sizeof(g_PlayerName))
        n = sizeof(g_PlayerName) - 1;
    if (n)
        std::memcpy(g_PlayerName, name, n);
    g_PlayerName[n] = 0;
}

// Slot -1 matches no button, so every button is released.
void SelectOnly(int slot)
{
    for (int i = 0; i < kPilotSlots; ++i)
        g_PlayerNameButtons[i].SetPressed(i == slot ? 1 : 0);
    g_SelectedPilotSlot = slot;
}

// The dialog ends at the next frame (its time 0 ends the closing animation at once).
void EndNameDialog(int answer)
{
    g_PointerShown = 1;
    CGameMenu::CloseDialog(answer);
    g_TextInputState = TEXT_INPUT_OFF;
    g_MenuDialogTime = 0;
}

// A character is added only while the name has room by count, by buffer size and by drawn width,
// and the menu font has a glyph for it. Any other character is dropped without notice.
void AppendTypedChar(char c)
{
    const size_t len = std::strlen(g_PlayerName);
    if ((unsigned char)c < 32 || (unsigned char)c == 127)
        return;  // control characters never reach a name
    if (len >= (size_t)kPilotNameMaxTyped || len + 1 >= sizeof(g_PlayerName))
        return;
    // The width is measured before the character goes in, so the last accepted character can carry
    // the name a little past 157.
    if (g_MenuFont.GetTextWidth(1.0f, g_PlayerName) >= 157.0f)
        return;
    if (g_MenuFont.FindChar((unsigned char)c) == -1)
        return;
    g_PlayerName[len] = c;
    g_PlayerName[len + 1] = 0;
}

// A refused name, or no slot free both in the list and on disk, returns with nothing changed and
// no message to the player.
void CreateTypedPilot()
{
    if (!IsValidPilotName(g_PlayerName)) {
        DebugOutF("New pilot: the name \"%s\" is refused", g_PlayerName);
        return;
    }
    int slot = -1;
    char other[kPilotNameSize];
    for (int i = 0; i < kPilotSlots && slot < 0; ++i) {
        // Enabled buttons already hold pilots. Slots that IsPilotSlotHeld reports, or that
        // IsPilotSlotUsable rejects, are passed by too.
        if (g_PlayerNameButtons[i].IsEnabled() || IsPilotSlotHeld(i) || !IsPilotSlotUsable(i))
            continue;
        // A slot another copy of the game has filled since the page was shown is passed by.
        if (ReadPilotName(i, other, sizeof(other)))
            continue;
        slot = i;
    }
    if (slot < 0)
        return;
    if (!CreatePilotProfile(slot, g_PlayerName)) {
        // A pilot that cannot be stored would vanish at the next start with its saves: the
        // player is told, and the list stays as it was.
        DebugOutF("New pilot \"%s\" is not created: slot %d cannot be written", g_PlayerName, slot);
        ShowMessage("Can't save pilot profile!", "Error!", MB_OK);
        return;
    }
    for (int i = 0; i < kPilotSlots; ++i)
        g_PlayerNameButtons[i].SetPressed(0);
    g_PlayerNameButtons[slot].SetText(g_PlayerName, 1);
    g_PlayerNameButtons[slot].SetPressed(1);
    g_SelectedPilotSlot = slot;
    // Only pilots count here. LoadPilotNames also counts held slots when it decides this button.
    if (++g_PilotCount >= kPilotSlots)
        g_NewPilotButton.SetEnabled(0);
    CGameMenu::ChoosePilot(slot);
}

} // namespace

void LoadPilotNames()
{
    g_NewPilotButton.SetEnabled(0);
    g_ContinuePilotButton.SetEnabled(0);
    g_DeletePilotButton.SetEnabled(0);
    g_PilotCount = 0;
    // first is the lowest slot with a pilot and becomes the fallback selection; held counts slots
    // that are neither pilots nor free.
    int first = -1, held = 0;
    for (int slot = 0; slot < kPilotSlots; ++slot) {
        CPlayerNameButton& b = g_PlayerNameButtons[slot];
        b.SetPressed(0);
        char name[kPilotNameSize];
        // A profile cut short still gives a name, maybe cut too: it is looked at first.
        const bool damaged = CheckPilotProfile(slot);
        if (!damaged && ReadPilotName(slot, name, sizeof(name))) {
            b.SetText(name, 1);
            ++g_PilotCount;
            if (first < 0)
                first = slot;
        } else {
            const bool blocked = !damaged && !IsPilotSlotUsable(slot);
            if (blocked)
                DebugOutF("Pilot slot %d: its folder's name is taken by a file; new pilots go to other slots", slot);
            held += damaged || blocked ? 1 : 0;
            char caption[kPilotNameSize];
            std::snprintf(caption, sizeof(caption), "%s",
                          damaged ? TranslateText(kDamagedSlot) : blocked ? TranslateText(kBlockedSlot) : kEmptySlot);
            b.SetText(caption, 0);
        }
    }
    // A selection that no longer names a pilot (deleted) falls to the first pilot.
    if (g_SelectedPilotSlot < 0 || g_SelectedPilotSlot >= kPilotSlots ||
        !g_PlayerNameButtons[g_SelectedPilotSlot].IsEnabled())
        g_SelectedPilotSlot = first;
    if (g_SelectedPilotSlot >= 0) {
        g_PlayerNameButtons[g_SelectedPilotSlot].SetPressed(1);
        g_DeletePilotButton.SetEnabled(1);
        g_ContinuePilotButton.SetEnabled(1);
    }
    // A new pilot needs a slot that is neither a pilot nor held, so pilots plus held slots must
    // stay below kPilotSlots.
    g_NewPilotButton.SetEnabled(g_PilotCount + held < kPilotSlots ? 1 : 0);
}

void CGameMenu::CreatePilotsPage()
{
    // Rows are 21 units apart from y 185, which puts slot 3 at 248. They show the empty caption
    // until LoadPilotNames runs.
    for (int i = 0; i < kPilotSlots; ++i)
        g_PlayerNameButtons[i].Create(145.0f, 185.0f + 21.0f * (float)i, kEmptySlot, &g_MenuFont, 0.7f);
    g_NewPilotButton.Create(325.0f, 155.0f, "Новый пилот", 0, kPilotButtonColour, kPilotButtonColour, &g_MenuFont, 1,
                            1.0f);
    g_DeletePilotButton.Create(330.0f, 330.0f, "Удалить пилота", 0, kPilotButtonColour, kPilotButtonColour,
                               &g_MenuFont, 1, 1.0f);
    // Ends inside the pilot panel's right edge (520) whatever the font's size: set from x 500
    // the caption ran out of the panel.
    g_ContinuePilotButton.Create(508.0f, 250.0f, "Продолжить", 1, kPilotButtonColour, kPilotButtonColour, &g_MenuFont,
                                 1, 1.0f);
    g_SelectedPilotSlot = -1;
    g_PilotCount = 0;
}

void CGameMenu::ChoosePilot(int slot)
{
    // Continue clicked with nothing selected passes -1 and does nothing.
    if (slot < 0 || slot >= kPilotSlots)
        return;
    char name[kPilotNameSize];
    // The name comes from the list button, not from the typed buffer, so the stored name replaces
    // whatever was typed.
    std::snprintf(name, sizeof(name), "%s", g_PlayerNameButtons[slot].GetText());
    SetName(name);
    g_PilotSlot = slot;
    // The main menu's third button is enabled only when at least one sector save exists.
    g_MainMenuButtons[2].SetEnabled(CountSavedSectors() >= 1 ? 1 : 0);
    g_World.Camera().StartFade(1.0f, 1, 1, 0);
    CGameMenu::SetPage(MENU_PAGE_MAIN);
    DebugOutF("Pilot %d \"%s\" chosen", slot, g_PlayerName);
}

void CGameMenu::UpdatePilotsPage()
{
    for (int i = 0; i < kPilotSlots; ++i)
        if (g_PlayerNameButtons[i].WasClicked()) {
            SelectOnly(i);
            g_ContinuePilotButton.SetEnabled(1);
            g_DeletePilotButton.SetEnabled(1);
        }
    if (g_NewPilotButton.WasClicked()) {
        // Typing starts from an empty name, with earlier typed characters discarded and the
        // pointer hidden.
        g_PointerShown = 0;
        g_TextInputState = TEXT_INPUT_TYPING;
        ClearTypedChars();
        g_PlayerName[0] = 0;
        CGameMenu::OpenDialog(MENU_DIALOG_PILOT_NAME);
    }
    if (g_DeletePilotButton.WasClicked())
        CGameMenu::OpenDialog(MENU_DIALOG_DELETE_PILOT);
    if (g_ContinuePilotButton.WasClicked())
        CGameMenu::ChoosePilot(g_SelectedPilotSlot);
}

void CGameMenu::UpdateNameDialog()
{
    // Keys pressed after Enter or Esc, while the dialog is closing, are left untaken.
    if (!g_MenuDialogOpen || g_MenuDialogType != MENU_DIALOG_PILOT_NAME || g_MenuDialogClosing)
        return;
    g_PlayerName[sizeof(g_PlayerName) - 1] = 0;
    // One backspace per frame removes the last character, and then typing resumes.
    if (g_TextInputState == TEXT_INPUT_BACKSPACE) {
        const size_t len = std::strlen(g_PlayerName);
        if (len)
            g_PlayerName[len - 1] = 0;
        g_TextInputState = TEXT_INPUT_TYPING;
    }
    // Every character typed since the last frame, those just before Enter too.
    if (g_TextInputState == TEXT_INPUT_TYPING || g_TextInputState == TEXT_INPUT_ENTER)
        while (const char c = TakeTypedChar())
            AppendTypedChar(c);
    switch (g_TextInputState) {
    case TEXT_INPUT_ENTER:
        // The dialog closes with answer 1 even when the name was refused and no pilot was made.
        CreateTypedPilot();
        EndNameDialog(1);
        break;
    case TEXT_INPUT_ESC:
        g_PlayerName[0] = 0;
        EndNameDialog(0);
        break;
    default: break;
    }
}

void CGameMenu::DeleteSelectedPilot()
{
    if (g_SelectedPilotSlot >= 0) {
        if (!DeletePilotProfile(g_SelectedPilotSlot))
            DebugOutF("Pilot %d cannot be deleted", g_SelectedPilotSlot);
        else
            DebugOutF("Pilot %d deleted", g_SelectedPilotSlot);
    }
    // With the selection cleared, the reload falls back to the first remaining pilot, or to none.
    g_SelectedPilotSlot = -1;
    LoadPilotNames();
    CGameMenu::CloseDialog(1);
}

int CGameMenu::OnClickPilotsPage()
{
    // While the name dialog is open, no page button takes the press. A return of 1 means a button
    // took it.
    if (g_MenuDialogOpen && g_MenuDialogType == MENU_DIALOG_PILOT_NAME)
        return 0;
    for (int i = 0; i < kPilotSlots; ++i)
        if (g_PlayerNameButtons[i].OnMouseDown())
            return 1;
    if (g_NewPilotButton.OnMouseDown() || g_DeletePilotButton.OnMouseDown() || g_ContinuePilotButton.OnMouseDown())
        return 1;
    return 0;
}

void CGameMenu::DrawPilotsPage()
{
    DrawSpriteRect(&g_MenuResources.pilotPanel, 20.0f, 40.0f, 520.0f, 430.0f, 0xFFFFFFFFu);
    for (auto& b : g_PlayerNameButtons)
        b.Draw();
    g_NewPilotButton.Draw(1.0f);
    g_DeletePilotButton.Draw(1.0f);
    g_ContinuePilotButton.Draw(1.0f);
}

void CGameMenu::DrawNameDialog()
{
    DrawSpriteRect(&g_MenuResources.nameField, 380.0f, 180.0f, 570.0f, 210.0f, 0xFFFFFFFFu);
    const float h = g_MenuFont.GetTextHeight(1.0f);
    g_MenuFont.DrawText(395.0f, 197.0f - h * 0.5f, g_PlayerName, 0xFFFAFA64u, 0x64FAFA64u, 1.0f);
    // The text cursor blinks with a 600 ms period, showing for the first 300 ms, just right of the
    // typed text.
    if ((g_GameClock.NowMs() % 600u) < 300u)
        DrawScreenDisc16(0xFFFAFA64u, 0x00FAFA64u, 405.0f + g_MenuFont.GetTextWidth(1.0f, g_PlayerName), 195.0f, 18.0f,
                         0.2f, 1.0f);
}
