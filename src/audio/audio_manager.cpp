/*
 * Owns the sound device, its listener and a packed list of up to AUDIO_MAX_SOUNDS loaded sounds,
 * and plays short 3D effects from fixed pools whose slots follow a moving game object. Init opens
 * the device, sets the primary format and fills the pools; LoadSound and ReleaseSound keep the
 * list packed and clear any pool slot or ambient pointer that names a freed sound. Each frame
 * UpdateAudio commits listener settings, runs the planet ambience cycle and the music player, and
 * moves bound pool sounds with their emitters. PauseAllSounds and ResumeAll pair up through the
 * paused flags, and most entry points do nothing once the audio setting is zero, which InitFailed
 * forces.
 */
#include "audio/audio_manager.h"

#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "locations/location_director.h"
#include "world/game_clock.h"
#include "world/world.h"
#include "platform/crt/rand.h"
#include "platform/win/message_box.h"
#include "world/objects/game_object.h"

CAudioManager g_AudioManager;

namespace {

struct PoolFile {
    int pool;
    const char* name;
    float minDist, maxDist;
};

// Pools 0, 1 and 3 repeat one file in all ten slots; pool 2 stays empty.
const char* const kPool4[] = {"Fire_LaserM1.wav", "Fire_LaserM2.wav", "Fire_LaserM3.wav",
                              "Fire_RocketM1.wav", "Fire_MissileM1.wav", "Fire_SeedM1.wav"};
const char* const kPool5[] = {"ImpactLaser01.wav", "ImpactLaser02.wav", "ImpactLaser03.wav",
                              "ImpactMissile01.wav", "ImpactRocket01.wav", "ImpactSeed01.wav"};
const char* const kPool6[] = {"ExplodeDebris_01.wav", "ExplodeDebris_02.wav", "ExplodeDebris_03.wav",
                              "ExplodeDebris_04.wav", "ExplodeMed01.wav",     "ExplodeMed02.wav",
                              "ExplodeMed03.wav",     "ExplodeMed04.wav"};

bool SoundOn()
{
    return g_Settings.audio != 0;
}

}  // namespace

// Reports a failed init step, then sets the audio setting to zero so every later SoundOn check
// disables sound, and drops the device; returns SND_FAIL for Init to pass on.
int CAudioManager::InitFailed(const char* text)
{
    // ShowMessage writes the text to the debug log as well.
    ShowMessage(text, "Sound error!", MB_ICONWARNING);
    g_Settings.audio = 0;
    if (device) device->Release();
    device = nullptr;
    listener = nullptr;
    return SND_FAIL;
}

int CAudioManager::Init(WindowHandle window)
{
    // With sound turned off, Init succeeds without opening anything.
    if (!SoundOn()) return SND_OK;
    if (SoundDevice::Create(&device) != SND_OK) return InitFailed("DirectSoundCreate8() failed!");
    if (device->IsSilent()) {
        // No sound device opened: the player is told once, and the game plays on, silent,
        // with its sound setting kept for the day a device is there.
        ShowMessage("DirectSoundCreate8() failed!", "Sound error!", MB_ICONWARNING);
        DebugOut("No sound device opens: the game plays on without sound");
    }
    if (device->SetCooperativeLevel(window, 2) != SND_OK) return InitFailed("SetCooperativeLevel() failed!");
    unsigned primaryFlags = SNDBUF_PRIMARY | SNDBUF_CTRL3D | SNDBUF_CTRLVOLUME;
    // A failed primary buffer creation is tried once more before giving up.
    if (device->CreatePrimaryBuffer(primaryFlags) != SND_OK && device->CreatePrimaryBuffer(primaryFlags) != SND_OK)
        return InitFailed("Creating primary buffer failed!");
    // Stereo 16-bit PCM at 22050 Hz: block align is 2 channels × 2 bytes = 4, and 22050 × 4 =
    // 88200 bytes per second.
    WaveFormatEx primary{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    if (device->SetPrimaryFormat(primary) != SND_OK) return InitFailed("Setting primary buffer format failed!");
    // The device also serves as the listener; it starts far out at (1e6, 1e6, 1e6) while CSound
    // parks new 3D sounds at (-1e6, -1e6, -1e6), so nothing is heard until positions are set.
    listener = device;
    listener->SetListenerPosition({1000000.0f, 1000000.0f, 1000000.0f});
    listener->SetListenerVelocity({0, 0, 0});
    listener->SetDopplerFactor(1.0f);

    // The sound list is cleared only after the device is ready, just before FillPools loads into
    // it.
    std::memset(sounds, 0, sizeof(sounds));
    soundCount = 0;
    failedSounds.clear();
    musicPlayer.Init();
    FillPools();
    return SND_OK;
}

// The ten slots of pools 0, 1 and 3 load one file each: the first LoadSound reads it, and each
// later call finds it by name and type and duplicates its buffer. Pools 4 and 5 fill six slots and
// pool 6 fills eight, leaving the rest null; a failed load leaves its slot null too.
void CAudioManager::FillPools()
{
    char path[256];
    auto load = [&](int pool, int slot, const char* file, float minDist, float maxDist) {
        std::snprintf(path, sizeof(path), "Data/Sounds/Space/%s", file);
        effectPools[pool][slot].sound = LoadSound(path, SOUND_3D, minDist, maxDist);
        effectPools[pool][slot].emitter = nullptr;
    };
    for (int i = 0; i < AUDIO_POOL_SLOTS; ++i) load(0, i, "ImpactShip_01.wav", 50, 500);
    for (int i = 0; i < AUDIO_POOL_SLOTS; ++i) load(1, i, "ImpactLeaf_01.wav", 50, 500);
    for (int i = 0; i < AUDIO_POOL_SLOTS; ++i) load(3, i, "DamageLeaf_01.wav", 50, 500);
    for (int i = 0; i < 6; ++i) load(4, i, kPool4[i], 30, 300);
    for (int i = 0; i < 6; ++i) load(5, i, kPool5[i], 50, 500);
    for (int i = 0; i < 8; ++i) load(6, i, kPool6[i], 100, 1000);
}

// Returns null when sound is off, the device is missing, the name is null or the list already
// holds AUDIO_MAX_SOUNDS. An earlier sound with the same name and type is duplicated so both share
// samples; otherwise the file is loaded fresh.
CSound* CAudioManager::LoadSound(const char* name, int type, float minDist, float maxDist)
{
    if (!SoundOn() || !device || !name || soundCount >= AUDIO_MAX_SOUNDS) return nullptr;
    CSound* s = new CSound();
    CSound* original = nullptr;
    for (int i = 0; i < soundCount; ++i) {
        if (StrEqual(sounds[i]->name, name) && sounds[i]->type == type) {
            original = sounds[i];
            break;
        }
    }
    // A path that failed before is not retried; the check is by exact string, so another spelling
    // of the same file is tried again.
    if (!original && failedSounds.count(name)) {
        delete s;
        return nullptr;
    }
    int hr = original ? s->Duplicate(original, type) : s->Load(name, type, minDist, maxDist);
    if (hr != SND_OK) {
        // Only a fresh load marks the name failed; a failed duplicate leaves it free to be tried
        // again.
        if (!original) failedSounds.insert(name);
        delete s;
        return nullptr;
    }
    // The list holds the only owning pointer, and it is what Release frees.
    sounds[soundCount++] = s;
    return s;
}

// When the sound is not in the list, nothing happens and *handle is left as it is.
void CAudioManager::ReleaseSound(CSound** handle)
{
    if (!handle || !*handle) return;
    CSound* s = *handle;
    for (int i = 0; i < soundCount; ++i) {
        if (sounds[i] != s) continue;
        // Shifting keeps the remaining sounds in load order, so the list stays packed at indices 0
        // to soundCount-1.
        for (int j = i; j + 1 < soundCount; ++j) sounds[j] = sounds[j + 1];
        sounds[--soundCount] = nullptr;
        // No slot may keep a sound that is gone.
        for (auto& pool : effectPools)
            for (auto& slot : pool)
                if (slot.sound == s) slot = PooledEffectSlot{};
        // Without this, ambientSound would point at freed memory the next time UpdatePlanetAmbient
        // runs.
        if (ambientSound == s) ambientSound = nullptr;
        delete s;
        *handle = nullptr;
        return;
    }
}

// Plays a pool's sound at a game object and binds the slot so UpdatePooledEffectPositions moves
// it. Returns null for pool 2 (its slot 0 is empty), when g_LocationKind differs from
// g_WorldIndex, when the emitter is farther from the camera eye than slot 0's maxDistance, or when
// every loaded slot is bound.
CSound* CAudioManager::PlayPooledEffect(CGameObject* emitter, int pool)
{
    if (!SoundOn() || !emitter || pool < 0 || pool >= AUDIO_POOL_COUNT) return nullptr;
    CSound* first = effectPools[pool][0].sound;
    if (!first) return nullptr;
    if (g_LocationKind != g_WorldIndex) return nullptr;
    if (Vec3Length(emitter->position - g_World.Camera().eye) > first->maxDistance) return nullptr;
    // The lowest free slot wins, so in pools 4 to 6, whose slots hold different files, an idle
    // pool 4 always plays Fire_LaserM1.wav and moves to the next file only while that slot is
    // bound.
    for (auto& slot : effectPools[pool]) {
        if (!slot.sound || slot.emitter) continue;
        // Stop rewinds the buffer, so the effect starts from its beginning.
        slot.sound->Stop();
        slot.emitter = emitter;
        // A location end turned 3D off; a pooled effect is always heard where it is.
        if (slot.sound->buffer3D) slot.sound->buffer3D->Set3DMode(SND3DMODE_NORMAL);
        slot.sound->SetPosition(emitter->position);
        slot.sound->SetVolume(100.0f);
        slot.sound->Play(0);
        return slot.sound;
    }
    return nullptr;
}

void CAudioManager::UnbindEmitter(const CGameObject* emitter)
{
    if (!emitter) return;
    for (auto& pool : effectPools)
        for (auto& slot : pool)
            if (slot.emitter == emitter) slot.emitter = nullptr;
}

// Rewinds every sound and disables its 3D processing; PlayPooledEffect, StopEffectPools and
// ResetSound3DModes turn 3D back on.
void CAudioManager::StopAll()
{
    if (!SoundOn()) return;
    if (musicPlayer.segment) musicPlayer.segment->Stop();
    for (int i = 0; i < soundCount; ++i) {
        sounds[i]->Stop();
        if (sounds[i]->buffer3D) sounds[i]->buffer3D->Set3DMode(SND3DMODE_DISABLED);
    }
}

void CAudioManager::ApplyVolumes()
{
    if (!SoundOn()) return;
    // Music is set to full level 100 instead of a kept level; SoundVolumeFor applies the fade and
    // settings to music and effects alike.
    if (musicPlayer.segment) musicPlayer.segment->SetVolume(100.0f);
    // Reapplying each sound's stored level makes a changed fade or volume setting take effect.
    for (int i = 0; i < soundCount; ++i) sounds[i]->SetVolume(sounds[i]->volumeLevel);
}

// Undoes PauseAllSounds: only sounds it marked paused restart.
void CAudioManager::ResumeAll()
{
    if (!SoundOn() || !paused) return;
    if (musicPlayer.segment) musicPlayer.segment->Resume();
    for (int i = 0; i < soundCount; ++i) {
        CSound* s = sounds[i];
        if (!s->paused) continue;
        // A buffer lost while paused is restored and refilled before it plays.
        s->RestoreBuffer();
        // The buffer kept its position when it was stopped: it continues from there.
        if (s->buffer) s->buffer->Play((s->playFlags & 1) ? SNDPLAY_LOOPING : 0);
        s->paused = 0;
    }
    paused = 0;
}

// Fade scales every volume through SoundVolumeFor, so it is applied to all sounds at once.
void CAudioManager::SetFade(float f)
{
    fade = f;
    ApplyVolumes();
}

void CAudioManager::SetListenerPosition(const Vec3& pos)
{
    // Listener changes are dropped while paused, and the cached position is updated only when the
    // device is told too.
    if (!SoundOn() || paused || !listener) return;
    listenerPosition = pos;
    listener->SetListenerPosition(pos);
}

void CAudioManager::SetListenerOrientation(const Vec3& front, const Vec3& top)
{
    if (!SoundOn() || paused || !listener) return;
    listener->SetListenerOrientation(front, top);
}

void CAudioManager::SetListenerVelocity(const Vec3& vel)
{
    if (!SoundOn() || paused || !listener) return;
    listener->SetListenerVelocity(vel);
}

// Tears down in order: pool sounds are stopped and released, then any sound still listed is logged
// as lost and freed, then the music segment and the device go.
void CAudioManager::Release()
{
    if (!SoundOn()) return;
    DebugOut("\nCAudioManager::Release() start...");
    // StopEffectPools also frees the ambient sound and resets the music player.
    StopEffectPools();
    for (auto& pool : effectPools)
        for (auto& slot : pool) {
            CSound* s = slot.sound;
            // The slot is cleared before ReleaseSound, so the local copy is the only handle and
            // ReleaseSound's own pool scan finds nothing.
            slot = PooledEffectSlot{};
            ReleaseSound(&s);
        }
    // Each pass frees sounds[0] and shifts the list down, so the loop ends when the list is empty.
    while (soundCount > 0) {
        DebugOutF("\tSound lost! (Name: %s)", sounds[0]->name);
        CSound* s = sounds[0];
        ReleaseSound(&s);
    }
    musicPlayer.ReleaseSegment();
    ambientSound = nullptr;
    listener = nullptr;
    if (device) device->Release();
    device = nullptr;
    DebugOut("CAudioManager::Release() done!\n");
}

// While a bound slot's sound plays where g_LocationKind equals g_WorldIndex, it follows its
// emitter; elsewhere it is stopped and unbound, and a finished sound also frees its slot.
void UpdatePooledEffectPositions()
{
    for (auto& pool : g_AudioManager.effectPools) {
        for (auto& slot : pool) {
            if (!slot.sound || !slot.emitter) continue;
            if (slot.sound->IsPlaying()) {
                if (g_LocationKind == g_WorldIndex) {
                    slot.sound->SetPosition(slot.emitter->position);
                } else {
                    slot.sound->Stop();
                    slot.emitter = nullptr;
                }
            } else {
                slot.emitter = nullptr;
            }
        }
    }
}

// Runs only in world 0 at locations 110 and 111, alternating a random ambient file with a silent
// gap.
void UpdatePlanetAmbient()
{
    CAudioManager& a = g_AudioManager;
    if (g_WorldIndex != 0 || !SoundOn()) return;
    int id = g_LocationDirector.locationId;
    if (id != 110 && id != 111) return;
    unsigned now = g_GameClock.NowMs();
    if (!a.ambientSound) {
        // The seconds elapsed since ambientStart must exceed ambientPause: after a gap of 2, the
        // next file starts once more than 2000 ms have passed.
        if ((float)(now - a.ambientStart) / 1000.0f > (float)a.ambientPause) {
            char name[64];
            // Picks one of 01.wav to 07.wav.
            std::snprintf(name, sizeof(name), "Data/Sounds/Planet/Ambient/%02d.wav", GameRand() % 7 + 1);
            a.ambientSound = a.LoadSound(name, SOUND_EFFECT, 1.0f, 10.0f);
            if (a.ambientSound) {
                // The volume is a random level from 0 to 100.
                a.ambientSound->SetVolume((float)(GameRand() % 101));
                a.ambientSound->Play(0);
            }
            // The gap is zeroed even when the load failed, so with no sound loaded the next run
            // tries again with a fresh random file.
            a.ambientPause = 0;
        }
        return;
    }
    if (a.ambientSound->IsPlaying()) return;
    if (a.ambientPause == 0) {
        // A finished file is freed, the timer restarts and the next gap is 0 to 3 whole seconds.
        a.ReleaseSound(&a.ambientSound);
        a.ambientStart = now;
        a.ambientPause = GameRand() % 4;
    }
}

// Per-frame update; nothing runs while sound is off, while paused, or on a frame with zero real
// time.
void UpdateAudio()
{
    CAudioManager& a = g_AudioManager;
    if (!SoundOn() || a.paused || g_GameClock.realFrameSeconds == 0.0f) return;
    // Pending listener settings are committed before the ambience, music and pool positions are
    // updated.
    if (a.listener) a.listener->CommitDeferredSettings();
    UpdatePlanetAmbient();
    a.musicPlayer.Update();
    UpdatePooledEffectPositions();
}

// Stops the raw buffer instead of calling CSound::Stop, which would rewind it, so ResumeAll can
// continue from the same place; sounds that are not playing are not marked and stay silent on
// resume.
void PauseAllSounds()
{
    CAudioManager& a = g_AudioManager;
    if (!SoundOn() || a.paused) return;
    if (a.musicPlayer.segment) a.musicPlayer.segment->Pause();
    for (int i = 0; i < a.soundCount; ++i) {
        CSound* s = a.sounds[i];
        if (!s->IsPlaying()) continue;
        s->buffer->Stop();
        s->paused = 1;
    }
    a.paused = 1;
}

void StopPlanetAmbient()
{
    // ambientPause is zero while a file plays, so after this UpdatePlanetAmbient starts a new file
    // on its next run.
    if (SoundOn()) g_AudioManager.ReleaseSound(&g_AudioManager.ambientSound);
}

// Re-enables 3D on every listed sound after StopAll disabled it.
void ResetSound3DModes()
{
    CAudioManager& a = g_AudioManager;
    for (int i = 0; i < a.soundCount; ++i)
        if (a.sounds[i]->buffer3D) a.sounds[i]->buffer3D->Set3DMode(SND3DMODE_NORMAL);
}

void StopAmbientAndMusic()
{
    CAudioManager& a = g_AudioManager;
    a.ReleaseSound(&a.ambientSound);
    // The music player is reset only when music is enabled.
    if (g_Settings.music) a.musicPlayer.StopAndReset();
}

// Stops the pool sounds with 3D restored, then frees the ambient sound and resets music; bound
// emitters stay in their slots until UpdatePooledEffectPositions sees the sounds stopped.
void StopEffectPools()
{
    for (auto& pool : g_AudioManager.effectPools)
        for (auto& slot : pool)
            if (slot.sound) {
                slot.sound->Stop();
                if (slot.sound->buffer3D) slot.sound->buffer3D->Set3DMode(SND3DMODE_NORMAL);
            }
    StopAmbientAndMusic();
}
