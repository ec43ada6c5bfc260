// The comm window: talks with replies chosen by digit, one-line messages, the voices,
// and the panel with the head, the speaker's orbiting view, names and bars.
#include "flight_ui/comm_window.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/winmain.h"
#include "audio/audio_manager.h"
#include "audio/sound.h"
#include "flight_ui/radio_menu.h"
#include "locations/location_director.h"
#include "menus/pilots_page.h"
#include "menus/station_menu.h"
#include "platform/crt/rand.h"
#include "render/d3d_render.h"
#include "render/draw2d.h"
#include "render/mesh.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/world.h"

// Set to 1 by OpenTalk, Say and SayLine. It is cleared only by EndTalk, by a reply that ends the
// talk, or by Update when a reply talk has lost its speaker.
int g_CommMode = 0;
CCommWindow g_CommWindow;

namespace {

const char kCommFont[] = "Data/Misc/Fonts/Hermes.18";
constexpr float kHeaderRoom = 337.0f - 196.0f;  // from the header's column to the speaker's view
const char kBackgroundComm[] = "Data/Sounds/Space/Cockpit/Background_Comm.wav";
// Display time of a voiceless line from Say, and the time passed to SayLine for a talk with a
// single row and for typed text.
constexpr float kSingleLineSeconds = 5.0f;
// Panel height with no text rows. Update adds one font line height per row and caps the sum at
// kPanelTextureHeight.
constexpr float kPanelBaseHeight = 165.0f;

bool IsStation(const CUnit* u) { return u->kind == GTYPE_SP_STATION || u->kind == GTYPE_SP_LEAFSTATION; }
// Any kind code from 20000 to 20998 inclusive counts as a ship; only DrawHeader's skill bars
// depend on it.
bool IsShip(const CUnit* u) { return u->kind >= 20000 && u->kind <= 20998; }

// Measured between unit positions, not bound centres, so a big station's reach is judged from its
// origin.
float Distance(const CUnit* a, const CUnit* b) { return Vec3Length(a->position - b->position); }

// The bounding sphere of a unit in world space; a unit whose bounds were never set takes
// its first mesh's sphere.
void WorldSphere(const CUnit* u, Vec3* centre, float* radius)
{
    // After the branch below, the centre goes through the draw matrix, and a radius that is still
    // not positive becomes 10.
    Vec3 c = u->boundsCentre;
    float r = u->boundsRadius;
    // The mesh centre is scaled per axis, but the radius uses the largest absolute scale, so the
    // sphere still encloses a stretched mesh: scale (2, -3, 1) with mesh radius 5 gives radius 15.
    if (r <= 0.0f && u->meshCount > 0 && u->meshes[0]) {
        const CMesh* m = u->meshes[0];
        float s = std::fabs(u->scale.x);
        if (std::fabs(u->scale.y) > s) s = std::fabs(u->scale.y);
        if (std::fabs(u->scale.z) > s) s = std::fabs(u->scale.z);
        c = Vec3(m->m_SphereCenter.x * u->scale.x, m->m_SphereCenter.y * u->scale.y, m->m_SphereCenter.z * u->scale.z);
        r = m->m_SphereRadius * s;
    }
    *centre = Vec3TransformCoord(c, u->drawMatrix);
    *radius = r > 0.0f ? r : 10.0f;
}

// Tolerates null, so callers may pass the player or a speaker that is already gone.
void SetInTalk(CUnit* u, int value)
{
    if (u) u->inRadioTalk = value;
}

} // namespace

// The rgb's own top byte is dropped and replaced by the panel's alpha: with alpha 0xC8, 0x00FF00
// becomes 0xC800FF00.
unsigned FlickerColour(unsigned rgb)
{
    return (PanelFlickerAlpha() << 24) | (rgb & 0xFFFFFFu);
}

// With pitch 100 a 22050 Hz sample plays at 23152 Hz (22050 / 100 x 100 x 1.05, truncated). A null
// unit uses pitch 100.
void PlayPilotVoice(CSound* voice, const CUnit* unit)
{
    if (!voice) return;
    const float pitch = unit ? float(unit->pilot.voicePitch) : 100.0f;
    voice->SetFrequency(unsigned(float(voice->frequency) / 100.0f * pitch * 1.05f));
    voice->SetVolume(100.0f);
    voice->Play(0);
}

// The background hum is loaded once here and released in Release. The voice and speaker pointers
// are only nulled here, not released.
void CCommWindow::Init()
{
    font.Load(kCommFont);
    ClearLines();
    heads.Init();
    backgroundComm = g_AudioManager.LoadSound(kBackgroundComm, SOUND_EFFECT, 1.0f, 10.0f);
    voice = nullptr;
    speaker = nullptr;
    sayStart = 0;
    sayDuration = 0.0f;
    state = 0;
    lastTick = 0;
    openPercent = 0.0f;
    lineCount = 0;
    panel = CPanelTarget();
    panelHeight = 0.0f;
}

// The hero station is refused while the station menu is open, and this is checked before the
// location kind, so even page 2 of that menu cannot reach it. In location kind 1, contact depends
// only on camera 1 not being in cinematic view. Any kind other than 1 or 2 refuses all contact.
bool CCommWindow::MayContact(const CUnit* unit) const
{
    if (!g_PlayerObject || !unit) return false;
    if (unit == g_HeroStation && g_StationMenuActive) return false;
    if (g_LocationKind == 1) return !g_World.cameras[1].cinematicView;
    return g_LocationKind == 2 && g_StationMenuActive && g_StationMenuPage == 2;
}

void CCommWindow::ReleaseVoice()
{
    // The member is nulled whether or not ReleaseSound clears it through the pointer.
    if (voice) g_AudioManager.ReleaseSound(&voice);
    voice = nullptr;
}

void CCommWindow::PlayVoice(const char* wav, const CUnit* unit)
{
    // Returns with voice untouched. Every caller calls ReleaseVoice first, so voice stays null,
    // and the code falls back to timed lines (Say's duration, LineSpoken's reading time).
    if (!wav || !wav[0] || !g_Settings.voice) return;
    voice = g_AudioManager.LoadSound(wav, SOUND_VOICE, 1.0f, 10.0f);
    PlayPilotVoice(voice, unit);
}

void CCommWindow::StartLine()
{
    // LineSpoken measures the reading time from here when there is no voice.
    lineStart = g_GameClock.NowMs();
    heads.speaking = 1;
}

bool CCommWindow::LineSpoken(uint32_t nowMs)
{
    // Without a voice, the line counts as read after 1.5 s plus 0.06 s per character of row 0: a
    // 50-character line takes 4.5 s. The unsigned subtraction keeps the elapsed time right across
    // a clock wrap.
    if (voice) return !voice->IsPlaying();
    const float seconds = 1.5f + 0.06f * float(std::strlen(lines[0].text));
    return float(nowMs - lineStart) * 0.001f > seconds;
}

void CCommWindow::OpenTalk(CUnit* unit)
{
    // A new speaker takes the window: the one before is out of the talk.
    if (speaker && speaker != unit) SetInTalk(speaker, 0);
    // OpenTalk does not set state. Each caller sets it to 1 or 2 around this call.
    speaker = unit;
    SetInTalk(g_PlayerObject, 1);
    SetInTalk(unit, 1);
    g_CommMode = 1;
}

// Returns 1 only when a question with numbered replies was opened. Otherwise it returns whatever
// the refusal Say or the single-row SayLine returned, or 0 when nothing was shown.
int CCommWindow::Talk(CUnit* unit, int startLine)
{
    if (!MayContact(unit) || unit->radioDialog.lineCount == 0) return 0;
    CUnit* player = g_PlayerObject;
    CRadioDialog& dialog = unit->radioDialog;
    if (startLine < 0 || uint32_t(startLine) >= dialog.lineCount) return 0;

    if (unit->pilot.side == 2 && startLine != 1 && Distance(unit, player) <= player->commRange)
        return Say(unit, TEXTLINE_END_DIALOG_REJECT_COMM, 1);

    // The stations' loading (line 1) and unloading (line 3) requests are offered only
    // when they make sense for the cargo on both sides.
    const bool playerCargo = player->FindCargoItem() != nullptr;
    if (unit == g_HeroStation && g_LocationDirector.locationId != 200 && g_LocationDirector.locationId != 201 &&
        g_GameMode >= 0 && g_GameMode <= 2 && dialog.lineCount > 3) {
        if (playerCargo && player->ore != 0.0f) dialog.ResetLineFlags(3);
        else dialog.MarkLine(3, 1);
    }
    if (IsStation(unit) && unit->FindCargoItem() && dialog.lineCount > 1) {
        if (unit->ore != 0.0f && playerCargo && player->ore == 0.0f) dialog.ResetLineFlags(1);
        else dialog.MarkLine(1, 1);
    }

    // The panel is emptied before the list is built. If the build yields no row, Talk returns 0
    // with the lines already cleared and state unchanged.
    ReleaseVoice();
    ClearLines();
    ClearReplies();
    int count = 0;
    const char* wav = nullptr;
    // Row 0 of replies is the unit's question and rows 1 to count-1 are the player's answers. wav
    // is the question's voice.
    dialog.BuildReplyList(nullptr, startLine, replies, &count, &wav);
    if (count == 0 || !replies[0].text[0]) return 0;
    // A single row means a question with no answers. It becomes a one-shot line, but only within
    // comm range, while a station is heard at any range.
    if (count == 1) {
        if (Distance(unit, player) < player->commRange || IsStation(unit))
            return SayLine(unit, replies[0].text, wav, kSingleLineSeconds);
        return 0;
    }
    PlayVoice(wav, unit);
    // The head animation restarts only for a new speaker, so moving to another line with the same
    // unit keeps its head running.
    if (unit != speaker) {
        heads.speaking = 1;
        heads.phase = 0;
        heads.start = g_GameClock.NowMs();
    }
    OpenTalk(unit);
    // State 1 lets ChooseReply act. It also makes Update close the talk quietly if the speaker is
    // dropped.
    state = 1;
    StartLine();
    AddLine(replies[0].text, replies[0].type, replies[0].line);
    // Has 16 chars of room for the "n - " prefix: row 3 "Yes" reads "3 - Yes". snprintf cuts
    // anything longer.
    char row[RADIO_TEXT_SIZE + 16];
    for (int n = 1; n < count; ++n) {
        std::snprintf(row, sizeof row, "%d - %s", n, replies[n].text);
        AddLine(row, replies[n].type, replies[n].line);
    }
    DebugOutF("CCommWindow: talk with unit %d at line %d, %d replies", unit->pilot.objectId, replies[0].line, count - 1);
    return 1;
}

int CCommWindow::Say(CUnit* unit, int lineType, int headMode)
{
    if (!MayContact(unit)) return 0;
    const char* text = unit->radioDialog.TakeLine(lineType);
    if (!text || !text[0]) return 0;
    // Head mode 2 restarts the head even when the same unit keeps speaking. Other modes restart it
    // only for a new speaker.
    if (unit != speaker || headMode == 2) heads.StartSpeaking(unit, headMode);
    g_CommMode = 1;
    state = 2;
    ClearLines();
    ClearReplies();
    OpenTalk(unit);
    ReleaseVoice();
    PlayVoice(unit->radioDialog.FindLineWav(lineType), unit);
    AddLine(text, TEXTLINE_QUESTION, 0);
    StartLine();
    sayStart = g_GameClock.NowMs();
    // With a voice the duration is not used, because Update waits for the voice to stop. Without
    // one, the line stays for 5 s.
    sayDuration = voice ? 0.0f : kSingleLineSeconds;
    return 1;
}

int CCommWindow::SayLine(CUnit* unit, const char* text, const char* wav, float seconds)
{
    // Unlike Say, this takes the text as given, so it needs no line in the unit's dialog.
    if (!MayContact(unit) || !text || !text[0]) return 0;
    // The text may be a row of the reply table, which ClearReplies empties below.
    char copy[RADIO_TEXT_SIZE];
    CopyTextCut(copy, sizeof copy, text);
    ReleaseVoice();
    PlayVoice(wav, unit);
    if (unit != speaker) {
        heads.speaking = 1;
        heads.phase = 0;
        heads.start = g_GameClock.NowMs();
    }
    g_CommMode = 1;
    state = 2;
    ClearLines();
    ClearReplies();
    OpenTalk(unit);
    AddLine(copy, TEXTLINE_QUESTION, 0);
    StartLine();
    sayStart = g_GameClock.NowMs();
    // Only counts when no voice plays. With a voice, Update closes the line when the voice stops.
    sayDuration = seconds;
    return 1;
}

void CCommWindow::SayText(CUnit* unit, const char* text)
{
    // No voice: a typed line is read, not heard.
    SayLine(unit, text, nullptr, kSingleLineSeconds);
}

void CCommWindow::ChooseReply(int n)
{
    // Acts only in a reply talk whose panel has started opening. Row 0 is the question, so n
    // starts at 1, as the digits shown beside the rows do.
    if (!g_CommMode || !speaker || openPercent <= 0.0f || state != 1) return;
    if (n < 1 || n >= RADIO_REPLY_TABLE_SIZE) return;
    // Copied, because Say, Talk and EndTalk below clear the reply table this row lives in.
    const RadioReplyEntry row = replies[n];
    if (row.type == TEXTLINE_NONE || row.type == TEXTLINE_QUESTION) return;
    CUnit* unit = speaker;
    CUnit* player = g_PlayerObject;
    CRadioDialog& dialog = unit->radioDialog;
    const bool lineInside = row.line >= 0 && uint32_t(row.line) < dialog.lineCount;
    // A one-shot line is marked said as soon as any reply on it is chosen, whatever the reply then
    // does.
    if (lineInside && dialog.lines[row.line].oneShot == 1) dialog.lines[row.line].said = 1;

    switch (row.type) {
    case TEXTLINE_END_DIALOG_NORMAL:
    case TEXTLINE_END_DIALOG_BATTLE:
    case TEXTLINE_END_DIALOG_QUEST_ID0:
    case TEXTLINE_END_DIALOG_QUEST_ID1:
    case TEXTLINE_END_DIALOG_QUEST_ID2:
        // This path does not call EndTalk, so the lines and the hum stay. With state 0 the panel
        // closes in Update, and the hum stops once openPercent reaches 0.
        ReleaseVoice();
        heads.Stop();
        if (row.type >= TEXTLINE_END_DIALOG_QUEST_ID0 && row.type <= TEXTLINE_END_DIALOG_QUEST_ID2)
            g_LocationDirector.questFlags[row.type - TEXTLINE_END_DIALOG_QUEST_ID0] = 1;
        g_CommMode = 0;
        state = 0;
        SetInTalk(player, 0);
        SetInTalk(unit, 0);
        speaker = nullptr;
        DebugOutF("CCommWindow: talk with unit %d ended by reply %d", unit->pilot.objectId, n);
        return;
    case TEXTLINE_END_DIALOG_HIRED:
        // The talk stays in state 1 with its rows shown, and the unit becomes a mercenary. The
        // order count is decremented but never below 0.
        ReleaseVoice();
        heads.Stop();
        DebugOutF("CCommWindow: unit %d hired", unit->pilot.objectId);
        unit->InitMercenary();
        if (g_LocationDirector.ordersAvailable > 0) --g_LocationDirector.ordersAvailable;
        return;
    case TEXTLINE_REQUEST_LANDING:
    case TEXTLINE_REQUEST_LOADING: {
        if (!player) return;
        // Called from a station's map, the ship still lies docked while its pilot is inside: its
        // stay is kept, or the bay would launch it empty behind his back.
        const bool docked = CObjectList::FindDockedPlayerShip() == player;
        // Landing stores all ones in dockTime and loading stores 0. RequestDocking receives that
        // value.
        if (!docked) player->dockTime = row.type == TEXTLINE_REQUEST_LANDING ? 0xFFFFFFFFu : 0u;
        Vec3 centre;
        float radius = 0.0f;
        WorldSphere(unit, &centre, &radius);
        const char* answer = "wait";
        // Farther than three bound radii means too far: with radius 200 the limit is 600. A docked
        // player always gets the wait answer. Each answer is a Say, which replaces the reply talk
        // with a one-shot line.
        if (Distance(player, unit) > 3.0f * radius) {
            Say(unit, TEXTLINE_REQUEST_LANDING_TOOFAR, 1);
            answer = "too far";
        } else if (!docked && unit->RequestDocking(player, player->dockTime)) {
            Say(unit, TEXTLINE_REQUEST_LANDING_OK, 1);
            answer = "granted";
        } else {
            Say(unit, TEXTLINE_REQUEST_LANDING_WAIT, 1);
        }
        DebugOutF("CCommWindow: docking request to unit %d %s", unit->pilot.objectId, answer);
        return;
    }
    default:
        break;
    }
    if (row.type >= TEXTLINE_END_DIALOG_SETORDER1 && row.type <= TEXTLINE_END_DIALOG_SETORDER9) {
        // The order number handed to OrderTransport or OrderFighter is the row type minus 100.
        const int k = row.type - 100;
        const bool lastDockingStages = unit->orderType == ACTION_DOCKING && unit->orderSubState >= 3;
        // A unit in docking sub-state 3 or later keeps its order, but still answers with the OK
        // line. Kinds other than the two mercenary kinds take no order.
        if (!lastDockingStages) {
            if (unit->kind == GTYPE_SP_NPCSHIP_MERCS_CARGO) unit->OrderTransport(k);
            else if (unit->kind == GTYPE_SP_NPCSHIP_MERCS_FIGHTER) unit->OrderFighter(k);
        }
        DebugOutF("CCommWindow: unit %d given order %d, now order %d", unit->pilot.objectId, k, unit->orderType);
        Say(unit, TEXTLINE_GETORDER_OK, 1);
        return;
    }
    // A reply that leads nowhere inside the dialog ends the talk instead of starting over.
    if (row.nextLine < 0 || uint32_t(row.nextLine) >= dialog.lineCount || !Talk(unit, row.nextLine)) EndTalk();
}

void CCommWindow::EndTalk()
{
    // The only full close. It also resets the radio menu, which shares g_CommMode and the panel.
    if (backgroundComm) backgroundComm->Stop();
    ReleaseVoice();
    heads.Stop();
    state = 0;
    SetInTalk(g_PlayerObject, 0);
    SetInTalk(speaker, 0);
    speaker = nullptr;
    ClearLines();
    g_TextInputState = 0;
    g_CommMode = 0;
    g_RadioMenu.state = 0;
    g_RadioMenu.page = -1;
    g_RadioMenu.rows = 0;
}

void CCommWindow::ForgetUnit(const CUnit* unit)
{
    // Must run before the unit's record is freed, since speaker is a raw pointer that Update and
    // Draw dereference.
    if (unit && unit == speaker) EndTalk();
}

void CCommWindow::AddLine(const char* text, int type, int line)
{
    if (!text) return;
    // Every wrapped piece carries the caller's type and line. Rows beyond kCommLineCount are
    // dropped, and each piece is cut to the row's size less one for the terminator.
    auto push = [&](const char* piece, size_t length) {
        if (lineCount >= kCommLineCount) return;  // the panel shows no more
        CommMessageLine& l = lines[lineCount++];
        if (length > sizeof l.text - 1) length = sizeof l.text - 1;
        std::memcpy(l.text, piece, length);
        l.text[length] = 0;
        l.type = type;
        l.line = line;
    };
    const CFont& f = font;
    const char* rest = text;
    // Bounded by the text: every round takes at least one character.
    while (rest[0]) {
        if (f.GetTextWidth(1.0f, rest) <= kCommWrapWidth) {
            push(rest, std::strlen(rest));
            return;
        }
        const size_t len = std::strlen(rest);
        // The break point is clamped to the text's length.
        size_t at = size_t(f.CharIndexAtX(kCommWrapWidth, 1.0f, rest));
        if (at > len) at = len;
        // Searches back from the break point for a blank. Example: if "hello world foo" fits only
        // up to index 9, the search stops at 5, "hello" is pushed, and "world foo" remains, with
        // the blank dropped.
        size_t blank = at < len ? at : len - 1;
        while (blank > 0 && rest[blank] != ' ') --blank;
        if (rest[blank] == ' ' && blank > 0) {
            push(rest, blank);
            rest += blank + 1;
        } else {
            // With no blank, the text is cut hard at the break point. At least one character is
            // taken, so a glyph wider than the width cannot stall the loop.
            if (at == 0) at = 1;
            push(rest, at);
            rest += at;
        }
    }
}

void CCommWindow::ClearLines()
{
    // Also empties the reply texts and resets sayDuration, so a following Say or SayLine starts
    // from a blank panel.
    for (CommMessageLine& l : lines) {
        l.text[0] = 0;
        l.type = -1;
        l.line = 0;
    }
    for (RadioReplyEntry& r : replies) {
        r.text[0] = 0;
        r.colour = 0;
        r.type = -1;
        r.nextLine = 0;
    }
    lineCount = 0;
    sayDuration = 0.0f;
}

void CCommWindow::ClearReplies()
{
    // Resets only type and next line. Row texts and colours stay until the next ClearLines or
    // BuildReplyList.
    for (RadioReplyEntry& r : replies) {
        r.type = 0;
        r.nextLine = 0;
    }
}

void CCommWindow::Update()
{
    CUnit* player = g_PlayerObject;
    if (!player) return;
    // The hum follows the opening: its volume is 0.8 x openPercent, so 80 when the panel is fully
    // open. It starts looping while the panel is open at all and stops once it is shut.
    if (backgroundComm) {
        if (openPercent == 0.0f) {
            if (backgroundComm->IsPlaying()) backgroundComm->Stop();
        } else {
            backgroundComm->SetVolume(openPercent * 0.8f);
            if (!backgroundComm->IsPlaying()) backgroundComm->Play(SNDPLAY_LOOPING);
        }
    }
    // An idle window drops its speaker here, so Draw shows the closing fade.
    if (state == 0) speaker = nullptr;
    const float lh = font.GetTextHeight(1.0f);
    // With a 20-pixel line, 10 rows give 365. Anything above kPanelTextureHeight is capped.
    panelHeight = float(lineCount) * lh + kPanelBaseHeight;
    if (panelHeight > kPanelTextureHeight) panelHeight = kPanelTextureHeight;

    if (speaker) {
        // A dead speaker ends the talk only once its sub-state passes 1; before that, only the
        // range check applies.
        const bool dead = speaker->hull == 0.0f || speaker->orderType == ACTION_DEAD;
        if (dead && speaker->orderSubState > 1) EndTalk();
        else if (Distance(speaker, player) > player->commRange) EndTalk();
    }
    // A reply talk that lost its speaker closes without EndTalk, so the voice and lines stay until
    // later calls clear them.
    if (!speaker && state == 1) {
        g_CommMode = 0;
        state = 0;
    }
    const uint32_t now = g_GameClock.NowMs();
    if (heads.speaking && LineSpoken(now)) heads.Stop();
    if (state == 2) {
        if (voice) {
            if (!voice->IsPlaying()) {
                ReleaseVoice();
                EndTalk();
            }
        } else if (float(now - sayStart) * 0.001f >= sayDuration) {
            EndTalk();
        }
    } else if (voice && !voice->IsPlaying()) {
        ReleaseVoice();
    }
    // The panel moves 300 percent per second, so it fully opens or closes in about a third of a
    // second: a 16 ms frame moves it 4.8 points. lastTick starts at 0, so the first step is
    // clamped to 0 or 100.
    const float step = float(now - lastTick) * 0.001f * 300.0f;
    openPercent += state != 0 ? step : -step;
    if (openPercent < 0.0f) openPercent = 0.0f;
    if (openPercent > 100.0f) openPercent = 100.0f;
    lastTick = now;
}

void CCommWindow::DrawSpeakerView()
{
    DrawOrbitView(speaker, panel);
}

// A station's guards are those in unit list 1 with order ACTION_GUARD bound to it, up to
// kMaxGuards. The view then aims at the mean of the station's and guards' centres. The radius is
// the largest of the station's radius and each guard's distance from the station centre plus its
// own radius.
void DrawOrbitView(CUnit* s, const CPanelTarget& panel)
{
    GfxDevice* dev = g_D3DRender.device;
    if (!dev || !s) return;
    Vec3 centre;
    float radius = 0.0f;
    WorldSphere(s, &centre, &radius);
    const bool station = IsStation(s);
    CUnit* guards[kMaxGuards] = {};
    int guardCount = 0;
    if (station) {
        for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i) {
            CUnit* u = CObjectList::units[1][i];
            if (u && u != s && u->orderType == ACTION_GUARD && u->boundUnit == s && guardCount < kMaxGuards)
                guards[guardCount++] = u;
        }
        if (guardCount > 0) {
            Vec3 sum = centre;
            Vec3 gc[kMaxGuards];
            float gr[kMaxGuards];
            for (int i = 0; i < guardCount; ++i) {
                WorldSphere(guards[i], &gc[i], &gr[i]);
                sum = sum + gc[i];
            }
            const Vec3 mean = sum * (1.0f / float(guardCount + 1));
            float r = radius;
            for (int i = 0; i < guardCount; ++i) {
                const float d = Vec3Length(gc[i] - centre) + gr[i];
                if (d > r) r = d;
            }
            centre = mean;
            radius = r;
        }
    }
    // The unit's axes are the rows of its world matrix.
    const Vec3 right(s->worldMatrix.m[0][0], s->worldMatrix.m[0][1], s->worldMatrix.m[0][2]);
    const Vec3 up(s->worldMatrix.m[1][0], s->worldMatrix.m[1][1], s->worldMatrix.m[1][2]);
    const Vec3 forward(s->worldMatrix.m[2][0], s->worldMatrix.m[2][1], s->worldMatrix.m[2][2]);
    (void)right;
    // The eye starts 1.5 radii ahead and one radius above the centre. It circles the up axis for a
    // station, one radian per 900 ms. A ship is circled about an axis tipped back along its
    // forward, one radian per 500 ms.
    const Vec3 offset = (forward * 1.5f + up) * radius;
    const float t = float(g_GameClock.NowMs());
    const Matrix turn = station ? MatrixRotationAxis(Vec3Normalize(up), t / -900.0f)
                                : MatrixRotationAxis(Vec3Normalize(up - forward * 0.5f), t / -500.0f);
    const Vec3 eye = centre + Vec3TransformNormal(offset, turn);

    CCamera view;
    // The field of view is 1.0472 radians, that is 60 degrees.
    view.SetProjection(1.0472f, 1.0f, 5000.0f, 2.0f);
    SetViewport800x600(337.0f, 5.0f, 507.0f, 150.0f);
    view.SetMatrices(eye, centre, up);
    // Drawn with doubled modulation. The default modulation and the full-panel viewport are
    // restored afterwards for the text drawn next.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    s->Draw(1);
    for (int i = 0; i < guardCount; ++i) guards[i]->Draw(1);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetViewport800x600(0.0f, 0.0f, float(panel.width), float(panel.height));
}

void CCommWindow::DrawHeader()
{
    // Reads speaker without a check; only Draw calls this, after it has returned on a null
    // speaker.
    const CPilotData& p = speaker->pilot;
    const float lh = font.GetTextHeight(1.0f);
    CFont& text = font;
    // At half size on a small screen the block reads only as bright as the target screen
    // shows the same rows: full green, the names in the side colour.
    const unsigned label = 0x00FF00u, nameColour = p.side == 2 || p.side == 3 ? 0xFF3700u : 0xC8C800u;
    // The marker "PLAYER_NAME" is shown as the player's name. A secondText of "NONE" or an empty
    // row is skipped.
    const char* owner = std::strcmp(p.pilotMarker, "PLAYER_NAME") == 0 ? g_PlayerName : p.pilotMarker;
    struct Row {
        const char* text;
        unsigned colour;
    } rows[6] = {{p.title, label},
                 {std::strcmp(p.secondText, "NONE") != 0 ? p.secondText : "", label},
                 {"Владелец:", label},
                 {owner, nameColour},
                 {"Пилот:", label},
                 {p.pilotName, nameColour}};
    // Each row twice, a texel apart: the panel shows at half size on a small screen, where
    // strokes one texel wide fade to half their colour.
    for (int k = 0; k < 6; ++k) {
        if (!rows[k].text || !rows[k].text[0]) continue;
        const unsigned colour = FlickerColour(rows[k].colour);
        for (float dx : {0.0f, 1.0f})
            DrawPanelRow(text, 195.0f + dx, 5.0f + float(k) * lh, rows[k].text, colour, 1.0f, kHeaderRoom);
    }

    // The hull bar rises from y 148 by 141 px at full hull: half hull puts its top at 77.5. A unit
    // with no maximum shows an empty bar.
    const float hullShare = speaker->hullMax > 0.0f ? speaker->hull / speaker->hullMax : 0.0f;
    DrawScreenRectColour(0xFF006400u, 497.0f, 5.0f, 508.0f, 150.0f);
    DrawScreenQuad(0xFF009600u, 0xFF003200u, 499.0f, 148.0f - hullShare * 141.0f, 506.0f, 148.0f, 0xFF009600u,
                   0xFF003200u, nullptr);
    if (IsShip(speaker)) {
        // Each skill bar is 121 px wide times the value, so 0.5 fills 60.5 px.
        DrawScreenQuad(0xFF320000u, 0xFF320000u, 197.0f, 122.0f, 197.0f + p.skill * 121.0f, 128.0f, 0xFF640000u,
                       0xFF640000u, nullptr);
        DrawScreenRectColour(0xFF009600u, 195.0f, 120.0f, 320.0f, 130.0f);
        DrawScreenQuad(0xFF000032u, 0xFF000032u, 197.0f, 137.0f, 197.0f + p.skill2 * 121.0f, 143.0f, 0xFF000064u,
                       0xFF000064u, nullptr);
        DrawScreenRectColour(0xFF009600u, 195.0f, 135.0f, 320.0f, 145.0f);
    }
}

void CCommWindow::Draw()
{
    // Draws only on panel redraw frames, and not at all once the panel is fully shut.
    if (openPercent == 0.0f || !IsPanelRedrawFrame()) return;
    CPanelDrawState saved;
    if (!BeginPanelDraw(&panel, &saved)) return;
    if (!speaker) {
        // Closing: the old content darkens away.
        DrawScreenQuadColour(0x14000000u, 0.0f, 0.0f, float(panel.width), float(panel.height), nullptr);
        EndPanelDraw(&saved);
        return;
    }
    // Order matters: the head and the orbit view go first, and the text and header are drawn over
    // them.
    g_D3DRender.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    heads.Draw(speaker);
    DrawSpeakerView();
    const float lh = font.GetTextHeight(1.0f);
    CFont& text = font;
    for (int i = 0; i < lineCount; ++i) {
        unsigned rgb = 0x009B00u;
        // Type 0 is grey and type 1 takes the speaker's side colour; every other type is green.
        if (lines[i].type == 0) rgb = 0x373737u;
        else if (lines[i].type == 1) rgb = speaker->pilot.side == 2 ? 0x9B3700u : 0x9B9B00u;
        const unsigned colour = FlickerColour(rgb);
        // A texel bold, as the header: the panel shows at half size on a small screen.
        for (float dx : {0.0f, 1.0f}) text.DrawTextUniform(5.0f + dx, 155.0f + float(i) * lh, lines[i].text, colour, 1.0f);
    }
    DrawHeader();
    EndPanelDraw(&saved);
}

void CCommWindow::CreateRenderTarget(const char* name)
{
    // The radio menu receives a copy of the panel struct, so the copy must be refreshed whenever
    // the panel changes, as Reload does.
    if (!CreatePanelTarget(&panel, name, 1)) return;
    // The radio menu draws into the same texture.
    g_RadioMenu.panel = panel;
    DebugOutF("CCommWindow: panel %s, %dx%d", name, panel.width, panel.height);
}

void CCommWindow::ReleaseRenderTarget()
{
    ReleasePanelTarget(&panel);
    // Clears the radio menu's copied pointers so they do not outlive the released panel.
    g_RadioMenu.panel.texture = nullptr;
    g_RadioMenu.panel.depth = nullptr;
}

void CCommWindow::Reload()
{
    ReloadPanelTarget(&panel, 1);
    g_RadioMenu.panel = panel;
}

void CCommWindow::Release()
{
    // EndTalk runs first because it stops backgroundComm, which is released below.
    EndTalk();
    font.ReleaseTexture();
    heads.Release();
    if (backgroundComm) g_AudioManager.ReleaseSound(&backgroundComm);
    backgroundComm = nullptr;
    ReleaseVoice();
    if (panel.depth) panel.depth->Release();
    panel.depth = nullptr;
    panel.texture = nullptr;
}

// Depends on panelHeight, which Update sets.
int CCommWindow::ToPixels(int frames) const
{
    return PanelToPixels(openPercent, frames, panelHeight);
}

void CCommWindow::SetupQuad(MeshData* quad) const
{
    SetupPanelQuad(quad, panelHeight);
}
