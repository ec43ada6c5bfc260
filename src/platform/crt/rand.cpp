/*
 * Two linear congruential generators share one step function, each with its own state word, so
 * drawing from the local one never advances the shared sequence.
 */
#include "platform/crt/rand.h"

namespace {
unsigned g_randState = 1;
unsigned g_localRandState = 1;

int Next(unsigned* state)
{
    *state = *state * 214013u + 2531011u;
    return int((*state >> 16) & 0x7FFF);
}
}

void GameSrand(unsigned seed)
{
    g_randState = seed;
}

int GameRand()
{
    return Next(&g_randState);
}

unsigned GameRandState()
{
    return g_randState;
}

void GameLocalSrand(unsigned seed)
{
    g_localRandState = seed;
}

int GameLocalRand()
{
    return Next(&g_localRandState);
}
