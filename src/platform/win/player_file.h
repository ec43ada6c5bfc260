// The one way a player's files (the sector pairs, Player.cfg, Game.ini) are written: the
// bytes go to "<path>.tmp" and reach the disk, and a checked rename puts them in place, so
// a failure or a kill leaves either the old file or the new one. Refusals that pass (an
// interrupted call, descriptors or the kernel's file table used up, a lock) are tried again
// before they count. Reads tell a missing file from one that may not be read.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

constexpr int kPlayerFileTries = 5;

bool IsPassingFileError(int error);
// A short wait, longer with each attempt.
void PauseBeforeRetry(int attempt);

// Called before (after 0) and after (1) each file step (a temporary file written, a rename,
// a removal) with the file it touches; null in the game. Tests end the process there to see
// what a kill leaves, or fill the disk under the file.
extern void (*g_PlayerFileStep)(const char* path, int after);
// Tests only: asked at each attempt of a step ("open", "sync", "rename", "remove", "folder
// sync", "lock") with the file or folder it touches; an error number returned fails that attempt
// with it, as the call itself would. Null in the game.
extern int (*g_PlayerFileFault)(const char* step, const char* path, int attempt);

enum PlayerFileRead { PLAYER_FILE_READ = 0, PLAYER_FILE_MISSING = 1, PLAYER_FILE_REFUSED = 2 };
// The whole file into *bytes (at most limit bytes, else refused). Missing only when the path
// does not exist; an open or read that fails for any other reason is refused.
PlayerFileRead ReadPlayerFile(const char* path, std::string* bytes, size_t limit = 1u << 20);
// False only when the path is known not to exist: a refused look counts as there.
bool PlayerFileMayExist(const char* path);

// Writes "<path>.tmp" whole and on the disk; a failed write, flush or close removes it.
bool WritePlayerTempFile(const char* path, const void* data, size_t size);
// Renames, tried again while the refusal passes; a rename done is synced with its folder.
bool RenamePlayerFile(const char* from, const char* to);
// True when the file is gone (or never was).
bool RemovePlayerFile(const char* path);
// The temporary file, then the rename over the file: the old file stays when anything fails.
bool WritePlayerFile(const char* path, const void* data, size_t size);
// Flushes, syncs and closes a stream that was written; false when any byte did not arrive.
bool CloseWrittenFile(std::FILE* f, int attempt = 0);

// Every copy of the game running in a folder holds its lock file, shared, for as long as it
// runs; the kernel drops it when the process ends, however it ends. A start that finds no
// other holder (ALONE: the lock is its alone until ShareRunLock) may clear what earlier runs
// left of the player files; beside another copy (SHARED) that may be its write in progress.
// NONE: the lock file cannot be made, and nobody can tell.
constexpr char kRunLockFile[] = "Korvane.lock";
enum RunLock { RUN_LOCK_ALONE = 0, RUN_LOCK_SHARED = 1, RUN_LOCK_NONE = 2 };
RunLock TakeRunLock();
// The lock shared, waiting a few seconds at most for a copy in its start; false (said by
// PlayerFileError) when that copy kept it.
bool ShareRunLock();
void ReleaseRunLock();

// Copies of the game running in one folder take turns at a folder of player files: the
// folder itself is locked while a group of its files is read and changed (a sector's pair, a
// profile's sums), so neither copy meets the other's write half done, nor writes over it
// unseen. Holds of one folder nest within a process (player files are written from the main
// thread alone); the kernel drops them with the process.
class PlayerFolderLock {
public:
    // Locks the folder that holds the file, waiting while another copy has it.
    explicit PlayerFolderLock(const char* file);
    ~PlayerFolderLock();
    PlayerFolderLock(const PlayerFolderLock&) = delete;
    PlayerFolderLock& operator=(const PlayerFolderLock&) = delete;
    // False when another copy kept the folder past a wait of a few seconds, or at once when
    // one kept a folder so within the last seconds (PlayerFileError says so):
    // its files must not be touched. A folder not there, or a file system without locks,
    // counts as held.
    bool Held() const { return held_; }

private:
    unsigned long long dev_ = 0, ino_ = 0;
    bool held_ = true, entered_ = false;
};

// What the last failed step of this module was and why, for the caller's log line.
const char* PlayerFileError();
