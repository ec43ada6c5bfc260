// The C runtime's random numbers as the game knows them: the classic LCG
// (state = state * 214013 + 2531011), results 0..32767, never the host C library's rand.
//
// Two generators of that kind. GameRand is the one the copies of a network game share: they
// seed it alike, so only what every copy draws in step may take from it (the world's objects,
// their orders, scripts and effects). GameLocalRand is for what one copy draws on its own,
// frame by frame or by its player's clicks: the flicker of its interface and the people of the
// planet world and the station interiors; those draws must not move the shared sequence.
#pragma once

constexpr int GAME_RAND_MAX = 32767;

void GameSrand(unsigned seed);
int GameRand();
unsigned GameRandState();  // GameSrand(GameRandState()) goes back to this point of the sequence

void GameLocalSrand(unsigned seed);
int GameLocalRand();
