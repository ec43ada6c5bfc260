// Globals of the space flight: the far drawing limit and the player's steering state.
#pragma once

#include "platform/math/math3d.h"

// Far drawing limit of the space world; distant bodies are drawn at it, scaled down.
extern float g_ViewDistance;  // kept by the world container
// Mouse steering accumulated by the flight step; decays every step.
extern float g_MouseYawInput;
extern float g_MousePitchInput;
// The player's turn rates of this frame (the cockpit's steering indicator reads them).
extern float g_YawRate;
extern float g_PitchRate;
extern float g_RollRate;

class CUnit;

// Moves a ship's centre by the step without letting it through the hull of a station: it
// stops the nose's length before the hull and slides along it, and a ship not the player's
// bounces off. Other units, and ships that do not collide, simply move.
void MoveHeldByHulls(CUnit& unit, const Vec3& step);
// Off only to measure what the guard costs: ships then move as the collision test alone lets them.
extern bool g_HullGuardOn;

// True when the point lies closed in by the unit's hull (its faces, parts and hit box): every
// way out of it meets the hull. A point in the open middle of a ring, or in a bay's mouth, is
// out, though it lies within the unit's box.
bool HullEncloses(CUnit& hull, const Vec3& point);

// The largest frame time the turn damping works with: a longer step would flip the
// damping divisor's sign and make the turn grow instead of decay.
constexpr float kMaxDampingStep = 0.15f;
// Boundary of the flight area (a network game has a wider one).
constexpr float kFlightLimit = 11000.0f;
constexpr float kFlightLimitNetwork = 15000.0f;
