/*
 * Implements the menu's buttons: a shared base that hit-tests the pointer, plays hover and press
 * sounds and latches presses, plus text buttons, pilot-name lines and ring buttons that differ in
 * hit area, layout and drawing. OnMouseDown latches a press with a clock stamp, and WasClicked
 * reports it once after 0.1 s. SetPressed writes a press with a zero stamp that is never reported,
 * which list pages use as a selection mark. IsMouseOver also updates hover and may play the
 * mouse-in sound, so drawing a button changes its hover state too.
 */
#include "menus/buttons.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/wndproc.h"
#include "audio/sound.h"
#include "menus/game_menu.h"
#include "platform/win/timer.h"
#include "render/d3d_render.h"
#include "render/font.h"
#include "world/game_clock.h"

CSound* g_ButtonMouseInSound = nullptr;
CSound* g_ButtonPressSound = nullptr;
CSound* g_MainButtonMouseInSound = nullptr;
CSound* g_MainButtonPressSound = nullptr;

namespace {

constexpr unsigned kCaptionPlate = 0xF0000000u;
constexpr unsigned kDisabledText = 0x968CA5u;   // a disabled caption: grey, but still read
constexpr unsigned kDisabledGlow = 0x003C3C50u;

// A glow as bright as its letters blurs them into it: the caption read as disabled.
unsigned HalfGlow(unsigned glow)
{
    // Shifting halves every channel; the mask drops the bit each channel pushed into its neighbour
    // and zeroes alpha. Example: 0x0064C8FA (100, 200, 250) becomes 0x0032647D (50, 100, 125).
    return (glow >> 1) & 0x007F7F7Fu;
}

unsigned Argb(unsigned alpha, unsigned r, unsigned g, unsigned b)
{
    return (alpha & 255u) << 24 | (r & 255u) << 16 | (g & 255u) << 8 | (b & 255u);
}

void PlaySound(CSound* sound)
{
    if (!sound)
        return;
    sound->Stop();
    sound->Play(0);
}

} // namespace

std::uint32_t ButtonClockMs()
{
    // Cut to 32 bits; WasClicked subtracts stamps as unsigned values, so a wrap between press and
    // check still gives the elapsed time.
    return std::uint32_t(g_GameClock.realTime);
}

// ---- CButton -----------------------------------------------------------------

int CButton::MouseDownWith(CSound* press)
{
    // IsMouseOver is virtual, so each subclass's hit area decides here.
    if (!enabled || !IsMouseOver())
        return 0;
    PlaySound(press);
    pressTime = ButtonClockMs();
    // A press stamped 0 would read as a selection mark and never be reported.
    if (pressTime == 0)
        pressTime = 1;
    pressed = 1;
    return 1;
}

int CButton::HoverWith(int over, CSound* mouseIn)
{
    if (over) {
        if (mouseIn && !hover) {
            hover = 1;
            PlaySound(mouseIn);
        }
    } else {
        hover = 0;
    }
    return over;
}

int CButton::OnMouseDown()
{
    return MouseDownWith(g_ButtonPressSound);
}

int CButton::IsMouseOver()
{
    int over = g_MouseX > left && g_MouseX < right && g_MouseY > top && g_MouseY < bottom;
    // Outside the strict box, an oval with both radii positive is tried. Example: radii 40 and 20,
    // pointer 20 right and 10 below centre gives 0.25 + 0.25 = 0.5, inside.
    if (!over && ovalRX > 0.0f && ovalRY > 0.0f) {
        const float dx = (g_MouseX - ovalX) / ovalRX, dy = (g_MouseY - ovalY) / ovalRY;
        over = dx * dx + dy * dy < 1.0f;
    }
    return HoverWith(over, g_ButtonMouseInSound);
}

int CButton::WasClicked()
{
    // Needs more than 100 ms since the stamp, then clears pressed so each press reports once.
    // Example: pressed at 5000, checked at 5080 gives 0, at 5101 gives 1.
    if (pressed && pressTime != 0 && float(ButtonClockMs() - pressTime) * 0.001f > 0.1f) {
        pressed = 0;
        return 1;
    }
    return 0;
}

void CButton::SetPressed(int value)
{
    pressed = value;
    pressTime = 0;
}

// ---- CMenuButton -------------------------------------------------------------

void CMenuButton::Place(float x, float y)
{
    const float w = font ? font->GetTextWidth(scale, caption) : 0.0f;
    switch (alignment) {
    case 0: left = x, right = x + w; break;
    case 1: left = x - w, right = x; break;
    case 2: left = x - w * 0.5f, right = x + w * 0.5f; break;
    default: break;
    }
    top = y;
    bottom = y + (font ? font->GetTextHeight(scale) : 0.0f);
}

void CMenuButton::Create(float x, float y, const char* text, int align, std::uint32_t text_, std::uint32_t glow,
                         CFont* f, int enable, float textScale)
{
    font = f;
    std::snprintf(caption, sizeof(caption), "%s", text ? text : "");
    alignment = align;
    textColour = text_;
    glowColour = glow;
    scale = textScale;
    enabled = enable;
    hover = pressed = 0;
    pressTime = 0;
    Place(x, y);
}

void CMenuButton::SetText(const char* text)
{
    // The anchor comes back from the current box so a new caption keeps its edge or centre.
    // Example: centred box 350..450 gives 400; a 60-wide caption then spans 370..430.
    float anchor = left;
    if (alignment == 1)
        anchor = right;
    else if (alignment == 2)
        anchor = left + (right - left) * 0.5f;
    std::snprintf(caption, sizeof(caption), "%s", text ? text : "");
    Place(anchor, top);
}

void CMenuButton::SetPosition(float x, float y)
{
    Place(x, y);
}

void CMenuButton::Draw(float drawScale)
{
    if (!font)
        return;
    const float s = drawScale == 1.0f ? scale : drawScale;
    // Pressed adds 100, hover 50, to red and green modulo 256; blue stays. Hover is tested only
    // when not pressed.
    unsigned bonus = 0;
    if (enabled && pressed)
        bonus = 100;
    else if (enabled && IsMouseOver())
        bonus = 50;
    unsigned text = Argb(255, ((textColour >> 16) + bonus) % 256, (((textColour >> 8) & 255) + bonus) % 256, textColour & 255);
    unsigned glow = HalfGlow(Argb(0, ((glowColour >> 16) + bonus) % 256, (((glowColour >> 8) & 255) + bonus) % 256,
                                  glowColour & 255));
    if (!enabled)
        // Greyed, yet legible: the dark violet of a disabled caption vanished on the violet panels.
        text = Argb(255, kDisabledText >> 16, kDisabledText >> 8, kDisabledText), glow = kDisabledGlow;
    font->DrawTextSparkle(left, top, caption, text, glow, kMenuSparkleSpread, s);
}

// ---- CPlayerNameButton -------------------------------------------------------

void CPlayerNameButton::Create(float x, float y, const char* name, CFont* f, float textScale)
{
    font = f;
    scale = textScale;
    std::snprintf(caption, sizeof(caption), "%s", name ? name : "");
    left = x;
    top = y;
    right = x + 140.0f;
    bottom = y + (f ? f->GetTextHeight(textScale) : 0.0f);
    hover = pressed = enabled = 0;
    pressTime = 0;
    InitSprite(&unselectedIcon, 512.0f, 448.0f, 187.0f, 32.0f, 32.0f, g_MenuResources.mainAtlas);
    InitSprite(&selectedIcon, 512.0f, 480.0f, 187.0f, 32.0f, 32.0f, g_MenuResources.mainAtlas);
}

void CPlayerNameButton::SetText(char* name, int enable)
{
    if (name && font) {
        const int index = font->CharIndexAtX(130.0f, scale, name);
        if (index < int(std::strlen(name)))
            name[index + 1] = 0;
    }
    std::snprintf(caption, sizeof(caption), "%s", name ? name : "");
    enabled = enable;
}

void CPlayerNameButton::Draw()
{
    if (!font)
        return;
    unsigned r = 150, g = 50, b = 150;
    if (!enabled)
        r = 0, g = 50, b = 100;
    else if (pressed)
        r = 250, g = 200, b = 250;
    else if (IsMouseOver())
        r = 200, g = 100, b = 200;
    // The caption starts 18 in, clear of the icon drawn from left - 1 to left + 16.
    font->DrawText(left + 18.0f, top, caption, Argb(255, r, g, b), Argb(50, r, g, b), scale);
    if (enabled)
        DrawSpriteRect(pressed ? &selectedIcon : &unselectedIcon, left - 1.0f, top - 4.0f, left + 16.0f, top + 15.0f,
                       0xFFFFFFFFu);
}

// ---- CMainMenuButton ---------------------------------------------------------

int CMainMenuButton::OnMouseDown()
{
    return MouseDownWith(g_MainButtonPressSound);
}

int CMainMenuButton::IsMouseOver()
{
    // The hit area is the idle ring's box in scaled screen units, so the pointer is scaled first;
    // the caption's box is not used.
    const int over = std::fabs(idleRing.centreX - g_MouseX * g_ScreenScaleX) < idleRing.halfWidth &&
                     std::fabs(idleRing.centreY - g_MouseY * g_ScreenScaleY) < idleRing.halfHeight;
    return HoverWith(over, g_MainButtonMouseInSound);
}

void CMainMenuButton::Create(float x, float y, const char* text, CFont* f, int enable)
{
    font = f;
    std::snprintf(caption, sizeof(caption), "%s", text ? text : "");
    hover = pressed = 0;
    pressTime = 0;
    left = x;
    top = y;
    right = x + (f ? f->GetTextWidth(1.0f, caption) : 0.0f);
    bottom = y + (f ? f->GetTextHeight(1.0f) : 0.0f);
    enabled = enable;
}

float CMainMenuButton::SpinAngle(std::uint32_t nowMs) const
{
    // The speed factor 1 + (t mod 501) / 500 lies between 1 and 2, so rings at different heights
    // spin apart. Example: top 230 gives 1.46 radians per 1200 ms.
    const std::uint32_t t = top > 0.0f ? std::uint32_t(top) : 0u;
    // Reduced to one turn in double: as a float the angle of days of uptime moves in steps.
    const double a = double(nowMs) * (1.0 + double(t % 501) / 500.0) / 1200.0;
    return float(std::fmod(a, 6.283185307179586));
}

void CMainMenuButton::Draw(int active)
{
    const float a = SpinAngle(timeGetTime());
    // The first flag lights the ring fully, the second adds the glow behind it.
    auto ring = [a](const ScreenSprite* sprite, int lit, int glow) {
        DrawRotatingSprite(sprite, a, lit ? 0xFFFFFFFFu : 0xD0FFFFFFu, 0x8032A0FAu, glow);
    };
    // Hover is tested only when active. Only a hovered ring shows its caption.
    if (active && IsMouseOver()) {
        ring(&hoverRing, 1, pressed);
        unsigned text = Argb(255, 50, 150, 250), glow = HalfGlow(Argb(0, 50, 150, 250));
        if (pressed)
            text = Argb(255, 150, 200, 250);
        else if (!enabled)
            text = Argb(255, kDisabledText >> 16, kDisabledText >> 8, kDisabledText), glow = kDisabledGlow;
        if (font) {
            // The caption starts over its ring's bright rim: a dark plate keeps it apart.
            const float x0 = left - 4.0f, x1 = right + 6.0f, y0 = top, y1 = bottom;
            // The plate fades in over 10 units on each side of a solid middle.
            DrawScreenQuad(0x00000000u, 0x00000000u, x0 - 10.0f, y0, x0, y1, kCaptionPlate, kCaptionPlate, nullptr);
            DrawScreenQuadColour(kCaptionPlate, x0, y0, x1, y1, nullptr);
            DrawScreenQuad(kCaptionPlate, kCaptionPlate, x1, y0, x1 + 10.0f, y1, 0x00000000u, 0x00000000u, nullptr);
            font->DrawTextSparkle(left, top, caption, text, glow, kMenuSparkleSpread, 1.0f);
        }
    } else {
        ring(&idleRing, pressed, 0);
    }
}
