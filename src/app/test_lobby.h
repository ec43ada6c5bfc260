// The network test switch (KORVANE_NET_LOBBY): a network game played without the mouse.
#pragma once

// Called by the network step of every frame while the switch is set: the network page's
// steps (with the game menu up, on the page itself, which then starts the map as after
// clicks); then, in the map, a chat line every 2 s in the name of the player's home station,
// the host's shots at the first client's ships, and the end of the program once the others
// have answered.
void TestLobbyStep();
