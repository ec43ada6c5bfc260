/*
 * Ends a mission and runs the results page that follows a win. EndGame stores the result and
 * raises the menu. On a loss it opens the destroyed dialog; on a win it copies the pilots' rows,
 * names and totals and switches to the results page. UpdateResultsPage ignores the continue button
 * for the first three seconds, then starts a fade, and three seconds after the press hands control
 * back and either advances to the next sector or finishes the location. DrawResults and
 * VisibleResultRows share ResultsOpening, so the panel, the text and the rows open, and after the
 * press close again, on the same page clock.
 */
#include "menus/end_game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/winmain.h"
#include "audio/audio_manager.h"
#include "files/language.h"
#include "flight_ui/cursor.h"
#include "flight_ui/subtitles.h"
#include "locations/location_director.h"
#include "locations/pilot_profile.h"
#include "menus/game_menu.h"
#include "net/network.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/world.h"

// Filled by CollectMissionResults in EndGame; only the first g_MissionResultCount rows are
// meaningful, and every reader is bounded by that count.
MissionResultRow g_MissionResults[kMissionResultRows];
int g_MissionResultCount = 0;
// Set once continue is pressed: it reverses ResultsOpening so the page closes, and it arms the
// handover branch of UpdateResultsPage.
int g_ResultsContinue = 0;

CMenuButton g_ResultsContinueButton;

namespace {
// The pilots' names as they were when the mission ended: the ships go on living (and
// dying) behind the page.
char g_ResultNames[kMissionResultRows][kPilotTextLength];

// Seconds of game time since the page began.
float PageSeconds()
{
    return g_GameClock.SecondsSince(g_MenuPageTime);
}

} // namespace

// Adds up the mission ore, kills and kill score of the first count rows. A count of zero or less
// writes zeros, and all three outputs are always written.
void SumMissionResults(const MissionResultRow* rows, int count, float* ore, int* kills, float* killScore)
{
    float o = 0.0f, s = 0.0f;
    int k = 0;
    for (int i = 0; i < count; ++i) {
        o += rows[i].statistics.missionOreDelivered;
        k += rows[i].statistics.missionKills;
        s += rows[i].statistics.missionKillScore;
    }
    *ore = o;
    *kills = k;
    *killScore = s;
}

void EndGame(int result)
{
    DebugOutF("EndGame(%d)", result);
    g_MissionResult = result;
    // Any other result is recorded in g_MissionResult but opens no page and leaves the menu as it
    // was.
    if (result != 0 && result != 1)
        return;
    g_LocationDirector.missionOver = 1;  // stops the Esc menu and the music changes
    g_GameMenuActive = 1;
    g_PointerShown = 1;
    CCursor::Update();
    // The destroyed page is set directly rather than through SetPage, so no closing page is
    // animated under the dialog.
    if (result == 0) {
        if (g_GameMode == 2) {
            CSubtitles::Show(TranslateText("Вы уничтожены!"), 0xFF3232, 0x643232, 2.0f, 10.0f);
            g_Network.Shutdown();
        }
        g_MenuClosingPage = -1;
        g_MenuPage = MENU_PAGE_DESTROYED;
        g_MenuPageTime = CGameMenu::Now();
        g_MenuPageProgress = 0.0f;
        g_MenuDialogClosing = 0;
        CGameMenu::OpenDialog(MENU_DIALOG_DESTROYED);
        return;
    }
    CSubtitles::Show(TranslateText("Победа!"), 0x32FF32, 0x326432, 2.0f, 10.0f);
    if (g_GameMode == 2)
        g_Network.Shutdown();
    g_MissionResultCount = 0;
    CollectMissionResults(g_MissionResults, &g_MissionResultCount);
    // Keeps the count inside the array whatever CollectMissionResults reports, so the loops below
    // and DrawResults stay in bounds.
    g_MissionResultCount = std::clamp(g_MissionResultCount, 0, kMissionResultRows);
    // Every name slot is rewritten, with an empty string past the count or where the row has no
    // ship, so a later draw never shows a name left over from an earlier mission.
    for (int i = 0; i < kMissionResultRows; ++i) {
        const CUnit* ship = i < g_MissionResultCount ? g_MissionResults[i].ship : nullptr;
        std::snprintf(g_ResultNames[i], sizeof(g_ResultNames[i]), "%s", ship ? ship->pilot.pilotName : "");
    }
    // The totals are the table's, worked out once here rather than by every drawn frame.
    float ore = 0.0f, score = 0.0f;
    int kills = 0;
    SumMissionResults(g_MissionResults, g_MissionResultCount, &ore, &kills, &score);
    g_LocationDirector.SetSessionTotals(ore, kills, score);
    // Clearing the flag and the button's latch stops a press left over from an earlier results
    // page from closing this one at once.
    g_ResultsContinue = 0;
    g_ResultsContinueButton.SetPressed(0);
    g_MenuClosingPage = -1;
    g_MenuPage = MENU_PAGE_RESULTS;
    g_MenuPageTime = CGameMenu::Now();
    g_MenuPageProgress = 0.0f;
}

void CGameMenu::CreateResultsPage()
{
    g_ResultsContinueButton.Create(730.0f, 465.0f, "Продолжить", 1, 0x9696FA, 0x9696FA, &g_MenuFont, 1, 1.0f);
}

void CGameMenu::UpdateResultsPage()
{
    // Second phase: the press restarted the page clock, so this branch waits for the three-second
    // fade to finish before handing control back.
    if (g_ResultsContinue && PageSeconds() > 3.0f) {
        g_ResultsContinue = 0;
        HandOver();
        const int id = g_LocationDirector.locationId;
        // Ids from LOCATION_SECTOR_FIRST up to, but not including, LOCATION_SECTOR_LAST move on;
        // the last sector and every other location simply finish.
        if (id >= LOCATION_SECTOR_FIRST && id < LOCATION_SECTOR_LAST) {
            // The ship survives the unloading and flies on into the next sector.
            if (g_PlayerObject)
                CObjectList::Detach(g_PlayerObject);
            g_LocationDirector.advanceRequested = 1;
        } else {
            g_LocationFinished = 1;
        }
        // Whichever way the menu is left, the scene's voice is released and the pointer cleared.
        if (g_LocationDirector.sceneVoice)
            g_AudioManager.ReleaseSound(&g_LocationDirector.sceneVoice);
        g_LocationDirector.sceneVoice = nullptr;
        return;
    }
    // First phase: the button only counts once the page has been open for over three seconds and
    // continue is not yet set. Restarting the page clock makes the closing animation and the
    // handover wait share one timer.
    if (g_ResultsContinueButton.WasClicked() && !g_ResultsContinue && PageSeconds() > 3.0f) {
        g_LocationDirector.SaveRating();
        g_World.Camera().StartFade(3.0f, 1, 1, 0);
        g_ResultsContinue = 1;
        g_MenuPageTime = Now();
    }
}

int CGameMenu::OnClickResultsPage()
{
    return g_ResultsContinueButton.OnMouseDown();
}

namespace {

// The page's opening value 0..100 (closing again while the continue flag is set).
float ResultsOpening(float seconds)
{
    // Rises from 0 to 100 over three seconds: at 1.5 s it is 50, and after 3 s it is exactly 100.
    // With continue set, the same clock runs it back, so 1.5 s after the press it is 50 again.
    float d = seconds > 3.0f ? 100.0f : std::max(seconds, 0.0f) * 33.33f;
    if (g_ResultsContinue)
        d = 100.0f - d;
    return d;
}

} // namespace

// No rows show until the opening passes 50; beyond that, each 10 points add about 3.4 rows. At
// opening 60, f = 10 gives int(3.4) = 3 rows; at 100, f = 50 gives 17 rows. The result is capped
// by rowCount and by kMissionResultRows.
int VisibleResultRows(float seconds, int rowCount)
{
    const float f = ResultsOpening(seconds) - 50.0f;
    if (f < 0.0f)
        return 0;
    return std::clamp(std::min(rowCount, int(f * 2.0f * 0.17f)), 0, kMissionResultRows);
}

void CGameMenu::DrawResults()
{
    const float d = ResultsOpening(PageSeconds());
    // The panel reaches full size when the opening reaches 50, which is the point where the text
    // starts to appear.
    DrawPanel(400.0f, 100.0f, 360.0f, 400.0f, std::min(2.0f * d, 100.0f), 0xC8C8FA);
    if (d < 50.0f)
        return;
    const float f = d - 50.0f;
    // Text alpha climbs 5 per opening point and caps at 255 once f reaches 51. The column boxes
    // use a third of that alpha.
    const unsigned A = unsigned(std::min(f * 5.0f, 255.0f)), box = A / 3;
    CFont* font = &g_MenuFont;
    DrawMenuTextCentred(font, 400.0f, 110.0f, "Итоговый результат", MenuColour(A, 0xC8C8FA), 0xC8C8FA, 1.0f);
    DrawScreenQuadColour(MenuColour(box, 0x320096), 60.0f, 140.0f, 220.0f, 455.0f, nullptr);
    DrawScreenQuadColour(MenuColour(box, 0x320096), 230.0f, 140.0f, 410.0f, 455.0f, nullptr);
    DrawScreenQuadColour(MenuColour(box, 0x320096), 420.0f, 140.0f, 630.0f, 455.0f, nullptr);
    DrawScreenQuadColour(MenuColour(box, 0x960032), 640.0f, 140.0f, 740.0f, 455.0f, nullptr);
    DrawScreenQuadColour(MenuColour(box, 0), 50.0f, 135.0f, 750.0f, 170.0f, nullptr);
    const unsigned header = MenuColour(A, 0xFAC864);
    font->DrawTextSparkle(70.0f, 145.0f, "Пилот:", header, 0xFAC864, kMenuSparkleSpread, 1.0f);
    font->DrawTextSparkle(240.0f, 145.0f, "Доставил руды:", header, 0xFAC864, kMenuSparkleSpread, 1.0f);
    font->DrawTextSparkle(430.0f, 145.0f, "Уничтожил врагов:", header, 0xFAC864, kMenuSparkleSpread, 1.0f);
    font->DrawTextSparkle(650.0f, 145.0f, "Рейтинг:", header, 0xFAC864, kMenuSparkleSpread, 1.0f);
    // Sixteen separator lines are drawn whatever the number of rows.
    for (int i = 0; i < 16; ++i) {
        const float y = 190.0f + 17.0f * float(i);
        DrawScreenQuadGradient(MenuColour(A, 0xC8C800), MenuColour(0, 0xC8C800), 70.0f, y, 400.0f, y + 1.0f);
        DrawScreenQuadGradient(MenuColour(0, 0xC8C800), MenuColour(A, 0xC8C800), 405.0f, y, 730.0f, y + 1.0f);
    }
    const int n = VisibleResultRows(PageSeconds(), g_MissionResultCount);
    float total = 0.0f;
    CFont* small = &g_MenuSmallFont;
    char text[96];
    for (int j = 0; j < n; ++j) {
        const CPilotStatistics& s = g_MissionResults[j].statistics;
        // Each row's text sits at 175 + 17·j, just above separator line j at 190 + 17·j.
        const float y = 175.0f + 17.0f * float(j);
        const unsigned blue = MenuColour(A, 0x6464FA), red = MenuColour(A, 0xFA6464);
        small->DrawTextSparkle(70.0f, y, g_ResultNames[j], blue, 0x6464FA, kMenuSparkleSpread, 0.8f);
        // The mission figure comes first, followed by the row's oreDelivered value in brackets.
        // The kills column below follows the same pattern.
        std::snprintf(text, sizeof(text), "%.1fkg (%.1fkg)", s.missionOreDelivered, s.oreDelivered);
        small->DrawTextSparkle(240.0f, y, text, blue, 0x6464FA, kMenuSparkleSpread, 0.8f);
        std::snprintf(text, sizeof(text), "%d (%d)", s.missionKills, s.kills);
        small->DrawTextSparkle(430.0f, y, text, blue, 0x6464FA, kMenuSparkleSpread, 0.8f);
        // The rating is oreDelivered plus killScore, truncated. The total only adds rows already
        // visible, so the overall rating counts up as the rows appear.
        std::snprintf(text, sizeof(text), "%d", int(s.oreDelivered + s.killScore));
        small->DrawTextSparkle(650.0f, y, text, red, 0xFA6464, kMenuSparkleSpread, 0.8f);
        total += s.oreDelivered + s.killScore;
    }
    DrawScreenQuadColour(MenuColour(box, 0), 50.0f, 460.0f, 550.0f, 490.0f, nullptr);
    DrawScreenQuadColour(MenuColour(box, 0), 560.0f, 460.0f, 750.0f, 490.0f, nullptr);
    const char* label = "Ваш общий рейтинг:";
    font->DrawTextSparkle(70.0f, 465.0f, label, MenuColour(A, 0xC8C8FA), 0xC8C8FA, kMenuSparkleSpread, 1.0f);
    std::snprintf(text, sizeof(text), "%d", int(total));
    // The overall value starts 20 units past the end of the label, measured with the same font and
    // scale.
    font->DrawTextSparkle(90.0f + font->GetTextWidth(1.0f, label), 465.0f, text, MenuColour(A, 0xFA6464), 0xFA6464,
                          kMenuSparkleSpread, 1.0f);
    g_ResultsContinueButton.Draw(1.0f);
}
