/*
 * Plays background music one whole piece at a time, each decoded from a wave file into a single
 * sound buffer. CMusicSegment wraps that buffer with play, stop, pause and resume that keep a play
 * position, and OpenMusicSegment builds one from a file. CMusicPlayer holds calm and battle name
 * lists for worlds 0 and 1, read by LoadNameLists. On each Update it fades out over two seconds
 * after RequestKind, then starts a random piece of the current kind whenever none is playing.
 */
#include "audio/music_player.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/settings.h"
#include "locations/location_director.h"
#include "world/game_clock.h"
#include "world/world.h"
#include "audio/audio_manager.h"
#include "audio/sound.h"
#include "audio/wave_file.h"
#include "files/file_manager.h"
#include "platform/win/message_box.h"
#include "platform/win/timer.h"

// ---------------------------------------------------------------- CMusicSegment

CMusicSegment::CMusicSegment(SoundBuffer* buffer) : segment(buffer)
{
    // The volume is set at once, so the buffer matches the current settings and fade.
    SetVolume(100.0f);
}

CMusicSegment::~CMusicSegment()
{
    // Destroying a segment stops and frees its buffer.
    Release();
}

void CMusicSegment::Play()
{
    paused = 0;
    if (!segment) return;
    // Play always restarts from the beginning.
    segment->Stop();
    segment->SetCurrentPosition(0);
    segment->Play(0);
    segmentState = 1;
    // startTime lets Pause and CMusicPlayer::Update ignore the buffer's status for the first 250
    // of real time after starting.
    startTime = float(g_GameClock.realTime);
}

void CMusicSegment::Stop()
{
    if (!segment) return;
    segment->Stop();
    segment->SetCurrentPosition(0);
    segmentState = 0;
}

void CMusicSegment::Pause()
{
    if (paused || !segment) return;
    // Past that grace period, a segment that has already ended is not paused, so Resume will not
    // replay it.
    if (float(g_GameClock.realTime) - startTime > 250.0f && !IsPlaying()) return;
    // The current play position is kept so Resume continues from it.
    resumePosition = GetResumeTime();
    segment->Stop();
    segmentState = 0;
    paused = 1;
}

void CMusicSegment::Resume()
{
    if (!paused || !segment) return;
    paused = 0;
    segment->SetCurrentPosition((unsigned)resumePosition);
    segment->Play(0);
    segmentState = 1;
    startTime = float(g_GameClock.realTime);
}

void CMusicSegment::SetVolume(float level)
{
    volumeLevel = level;
    if (segment) segment->SetVolume(SoundVolumeFor(level, SOUND_MUSIC));
}

int CMusicSegment::GetResumeTime()
{
    if (!segment) return 0;
    unsigned pos = 0;
    segment->GetCurrentPosition(&pos);
    // Positions beyond INT_MAX are clamped.
    return pos > (unsigned)INT_MAX ? INT_MAX : (int)pos;
}

int CMusicSegment::IsPlaying()
{
    if (!segment) return 0;
    unsigned status = 0;
    segment->GetStatus(&status);
    return (status & SNDSTATUS_PLAYING) ? 1 : 0;
}

void CMusicSegment::Release()
{
    if (!segment) return;
    Stop();
    segment->Release();
    segment = nullptr;
}

CMusicSegment* OpenMusicSegment(const char* name)
{
    // Returns null when audio is off, the name is null, no device exists, the file is in neither
    // the plain nor the sounds store, or it cannot be read whole, parsed or decoded.
    if (!g_Settings.audio || !name) return nullptr;
    SoundDevice* dev = g_AudioManager.device;
    if (!dev) return nullptr;
    uint32_t size = 0;
    int h = CFileManager::Open(name, FILE_KIND_PLAIN, &size);
    if (h == -1) h = CFileManager::Open(name, FILE_KIND_SOUNDS, &size);
    if (h == -1) return nullptr;
    // The spare byte keeps data() valid for an empty file.
    std::vector<uint8_t> image(size_t(size) + 1);
    size_t got = size ? CFileManager::Read(image.data(), 1, size, h) : 0;
    CFileManager::Close(h);
    if (got != size) return nullptr;

    CWaveFile wave;
    if (wave.OpenMemory(image.data(), size) != SND_OK || wave.ResetFile() != SND_OK) {
        DebugOutF("Couldn't load music: %s", name);
        return nullptr;
    }
    SoundBuffer* buffer = nullptr;
    // The buffer takes the wave's own format and data size, with volume and frequency control but
    // no 3D.
    if (dev->CreateSoundBuffer(*wave.GetFormat(), wave.GetSize(), SNDBUF_CTRLVOLUME | SNDBUF_CTRLFREQUENCY, &buffer) !=
        SND_OK) {
        DebugOutF("Couldn't load music: %s", name);
        return nullptr;
    }
    void* p = nullptr;
    unsigned locked = 0;
    uint32_t read = 0;
    // The whole buffer is locked and filled in one read.
    const bool decoded = buffer->Lock(0, buffer->GetSize(), &p, &locked) == SND_OK &&
                         wave.ReadData(locked, static_cast<uint8_t*>(p), &read) == SND_OK;
    // The file's image goes before the mixer takes its copy: a piece is megabytes.
    wave.Close(0);
    std::vector<uint8_t>().swap(image);
    // On any failure the buffer is freed here; on success the new segment takes it over.
    if (!decoded || buffer->Unlock() != SND_OK) {
        buffer->Release();
        return nullptr;
    }
    return new CMusicSegment(buffer);
}

// ---------------------------------------------------------------- CMusicPlayer

void CMusicPlayer::Init()
{
    // Nothing is reset when audio is off.
    if (!g_Settings.audio) return;
    segment = nullptr;
    kind = 0;
    // -1 means no kind change is pending.
    requestedKind = -1;
    startTime = 0;
    requestTime = 0;
    randState = timeGetTime();
}

int CMusicPlayer::NextRandom()
{
    // A linear congruential step; the result is bits 16 to 30, in the range 0 to 32767.
    randState = randState * 214013u + 2531011u;
    return int((randState >> 16) & 0x7FFF);
}

// Reads a header line, which must have at least two characters, then a count line and that many
// names. Returns 0 on a short header and leaves *count untouched; a negative count becomes 0, and
// with a count above MUSIC_NAME_COUNT only the first MUSIC_NAME_COUNT names are stored.
int CMusicPlayer::ReadList(int fileHandle, char names[MUSIC_NAME_COUNT][MUSIC_NAME_SIZE], int* count)
{
    char line[MUSIC_NAME_SIZE + 1] = {};
    line[0] = 0;
    CFileManager::ReadLine(line, MUSIC_NAME_SIZE, fileHandle);
    if (std::strlen(line) < 2) {
        ShowMessage("Prepare music error!", "Couldn't load music file name data!", MB_OK);
        return 0;
    }
    line[0] = 0;
    CFileManager::ReadLine(line, MUSIC_NAME_SIZE, fileHandle);
    int n = std::atoi(line);
    if (n < 0) n = 0;
    int kept = n > MUSIC_NAME_COUNT ? MUSIC_NAME_COUNT : n;
    if (n > MUSIC_NAME_COUNT) DebugOutF("Too many music names (%d), %d kept", n, MUSIC_NAME_COUNT);
    for (int i = 0; i < kept; ++i) {
        names[i][0] = 0;
        CFileManager::ReadLine(names[i], MUSIC_NAME_SIZE, fileHandle);
    }
    *count = kept;
    // Names past the last slot are read and dropped so that the file stays in step.
    for (int i = kept; i < n; ++i)
        if (CFileManager::ReadLine(line, MUSIC_NAME_SIZE, fileHandle) <= 0) break;
    return 1;
}

// Fills only the current world's lists, zeroing both counts first, so a failed header leaves that
// list and the one after it empty.
void CMusicPlayer::LoadNameLists(int fileHandle)
{
    int w = g_WorldIndex;
    if (w < 0 || w > 1) return;
    std::memset(calmNames[w], 0, sizeof(calmNames[w]));
    std::memset(battleNames[w], 0, sizeof(battleNames[w]));
    calmCounts[w] = 0;
    battleCounts[w] = 0;
    if (!ReadList(fileHandle, calmNames[w], &calmCounts[w])) return;
    if (!ReadList(fileHandle, battleNames[w], &battleCounts[w])) return;
    char line[MUSIC_NAME_SIZE + 1];
    // Three lines follow the two lists and are read and dropped.
    for (int i = 0; i < 3; ++i) CFileManager::ReadLine(line, MUSIC_NAME_SIZE, fileHandle);
}

void CMusicPlayer::Update()
{
    float now = float(g_GameClock.gameTime);
    if (requestedKind != -1) {
        // t is the seconds since RequestKind; the volume falls as 100 - 50·t, so it is 50 after
        // one second and nears 0 at two.
        float t = (now - (float)requestTime) / 1000.0f;
        if (t < 2.0f) {
            if (segment) segment->SetVolume(100.0f - 50.0f * t);
        } else {
            // After two seconds the piece is dropped only if the kind really changes, and the
            // requested kind takes over.
            if (segment && requestedKind != kind) ReleaseSegment();
            kind = requestedKind;
            requestedKind = -1;
        }
    }
    // With music off the fade still runs, but nothing new starts.
    if (!g_Settings.music) return;
    if (segment) {
        // A just-started buffer may not yet report playing, so the end check waits 250 of real
        // time.
        if (float(g_GameClock.realTime) - segment->startTime < 250.0f) return;
        if (!segment->IsPlaying()) ReleaseSegment();
        return;
    }
    // The generator is reseeded from the timer before every pick.
    randState = timeGetTime();
    int w = g_WorldIndex;
    if (w < 0 || w > 1) return;
    const char* name = nullptr;
    // Kind 0 picks from the calm list and kind 1 from the battle list; an empty list plays
    // nothing.
    if (kind == 0 && calmCounts[w] > 0)
        name = calmNames[w][NextRandom() % calmCounts[w]];
    else if (kind == 1 && battleCounts[w] > 0)
        name = battleNames[w][NextRandom() % battleCounts[w]];
    if (!name) return;
    segment = OpenMusicSegment(name);
    if (!segment) return;
    startTime = g_GameClock.NowMs();
    segment->SetVolume(100.0f);
    segment->Play();
}

void CMusicPlayer::RequestKind(int k)
{
    // Ignored after the mission ends, for the kind already in effect, or while another change is
    // still fading.
    if (g_LocationDirector.missionOver || k == kind || requestedKind != -1) return;
    requestedKind = k;
    requestTime = g_GameClock.NowMs();
}

// Plays a named piece now and cancels any pending fade; kind returns to 0, so the next automatic
// piece is calm.
void CMusicPlayer::Play(const char* name)
{
    if (g_Settings.music) {
        ReleaseSegment();
        segment = OpenMusicSegment(name);
        if (segment) {
            startTime = g_GameClock.NowMs();
            segment->SetVolume(100.0f);
            segment->Play();
        }
    }
    kind = 0;
    requestedKind = -1;
}

void CMusicPlayer::SetVolume(float level)
{
    if (segment) segment->SetVolume(level);
}

void CMusicPlayer::ReleaseSegment()
{
    // Deleting the segment stops and frees its buffer.
    delete segment;
    segment = nullptr;
}

void CMusicPlayer::StopAndReset()
{
    // With music off nothing is reset, the kind included.
    if (!g_Settings.music) return;
    ReleaseSegment();
    kind = 0;
    requestedKind = -1;
    startTime = 0;
    requestTime = 0;
}
