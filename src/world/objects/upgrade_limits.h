// How far the station menu upgrades a ship: each part's step and the value it stops at. The
// menu, the upgraded ships of the mercenaries and of the locations, and the network's checks
// of another player's upgrades all read them here.
#pragma once

constexpr float kUpgradeHullTop = 250.0f, kUpgradeHullStep = 5.0f;
constexpr float kUpgradeEngineTop = 150.0f, kUpgradeEngineStep = 5.0f;
constexpr float kUpgradeManoeuvringFloor = 2.0f, kUpgradeManoeuvringStep = 0.25f;
constexpr float kUpgradeCargoTop = 1000.0f, kUpgradeCargoStep = 25.0f;
// Reload times fall towards a floor; the menu takes a step while one lies a hundredth above it.
constexpr float kUpgradeLaserReloadFloor = 0.2f, kUpgradeLaserReloadStop = 0.21f, kUpgradeLaserReloadStep = 0.025f;
constexpr float kUpgradeLauncherReloadFloor = 1.0f, kUpgradeLauncherReloadStop = 1.01f, kUpgradeLauncherReloadStep = 0.1f;
