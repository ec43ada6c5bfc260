/*
 * Wraps one sound buffer as a CSound, either loaded from a wave file or duplicated from another
 * CSound so both share samples. 3D sounds also get distance limits and start parked far away.
 * SoundVolumeFor turns a 0 to 100 level, the settings volume for the sound's type and the
 * manager's fade into the buffer's volume value. A lost buffer is restored and refilled from its
 * file before it plays.
 */
#include "audio/sound.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "locations/location_director.h"
#include "world/game_clock.h"
#include "world/world.h"
#include "audio/audio_manager.h"
#include "audio/wave_file.h"
#include "platform/win/message_box.h"

// Full level, setting and fade give 100/10000·100·100 = 100, so (100-100)·-50 = 0; level 50 gives
// (100-50)·-50 = -2500; level 0 gives -5000, the same value an unknown type returns.
int SoundVolumeFor(float level, int type)
{
    int setting;
    switch (type) {
    case SOUND_EFFECT:
    case SOUND_3D: setting = g_Settings.effectsVolume; break;
    case SOUND_VOICE: setting = g_Settings.voicesVolume; break;
    case SOUND_MUSIC: setting = g_Settings.musicVolume; break;
    default: return -5000;
    }
    return (int)((100.0f - level / 10000.0f * (float)setting * g_AudioManager.fade) * -50.0f);
}

namespace {

// ShowMessage writes the text to the debug log as well.
int Fail(const char* text)
{
    ShowMessage(text, "Sound error!", MB_ICONWARNING);
    return SND_FAIL;
}

}  // namespace

CSound::CSound() = default;

CSound::~CSound()
{
    Release();
}

void CSound::Release()
{
    delete reader;
    reader = nullptr;
    if (buffer) buffer->Release();
    buffer = nullptr;
    buffer3D = nullptr;
    bufferSize = 0;
}

int CSound::Load(const char* soundName, int soundType, float minDist, float maxDist)
{
    // A name longer than the buffer is cut, and the cut name is what the manager later matches and
    // reopens.
    std::strncpy(name, soundName ? soundName : "", sizeof(name) - 1);
    name[sizeof(name) - 1] = 0;
    type = soundType;
    minDistance = minDist;
    maxDistance = maxDist;
    int hr = CreateFromWave();
    if (hr != SND_OK) DebugOutF("Couldn't load sound: %s", name);
    return hr;
}

int CSound::Finish3DAndVolume()
{
    if (type == SOUND_3D) {
        // A 3D sound whose buffer lacks 3D support fails here.
        buffer3D = buffer->Is3D() ? buffer : nullptr;
        if (!buffer3D) return Fail("QueryInterface (IID_IDirectSound3DBuffer) failed!");
        // Parked opposite the listener's starting point, so it stays inaudible until SetPosition.
        buffer3D->Set3DPosition({-1000000.0f, -1000000.0f, -1000000.0f});
        buffer3D->Set3DVelocity({0, 0, 0});
        buffer3D->SetMinDistance(minDistance);
        buffer3D->SetMaxDistance(maxDistance);
    }
    return SND_OK;
}

int CSound::CreateFromWave()
{
    // Any earlier buffer and reader are freed first.
    Release();
    SoundDevice* dev = g_AudioManager.device;
    if (!dev) return SND_FAIL;
    reader = new CWaveFile();
    if (reader->Open(name) != SND_OK) return SND_FAIL;
    reader->Close(1);
    const WaveFormatEx* fmt = reader->GetFormat();
    bufferSize = reader->GetSize();
    // 3D buffers are muted at their max distance.
    unsigned flags = type == SOUND_3D
        ? SNDBUF_CTRL3D | SNDBUF_CTRLFREQUENCY | SNDBUF_CTRLVOLUME | SNDBUF_MUTE3DATMAXDISTANCE
        : SNDBUF_CTRLFREQUENCY | SNDBUF_CTRLVOLUME;
    int hr = dev->CreateSoundBuffer(*fmt, bufferSize, flags, &buffer);
    // SND_NO_VIRTUALIZATION still gives a usable buffer and counts as success.
    if (hr != SND_OK && hr != SND_NO_VIRTUALIZATION) {
        buffer = nullptr;
        return Fail("CreateSoundBuffer(...) failed!");
    }
    if (Finish3DAndVolume() != SND_OK) return SND_FAIL;
    if (FillBuffer() != SND_OK) return SND_FAIL;
    SetVolume(100.0f);
    // frequency keeps the buffer's native rate.
    buffer->GetFrequency(&frequency);
    return SND_OK;
}

int CSound::Duplicate(CSound* source, int soundType)
{
    // The copy gets no reader, so restoring it never refills from a file.
    Release();
    if (!source) return SND_FAIL;
    type = soundType;
    std::memcpy(name, source->name, sizeof(name));
    minDistance = source->minDistance;
    maxDistance = source->maxDistance;
    SoundDevice* dev = g_AudioManager.device;
    // Fails when there is no device or no source buffer.
    int hr = dev && source->buffer ? dev->DuplicateSoundBuffer(source->buffer, &buffer) : SND_FAIL;
    if (hr != SND_OK) {
        buffer = nullptr;
        Fail("DuplicateSoundBuffer(...) failed!");
        return hr;
    }
    bufferSize = source->bufferSize;
    if (Finish3DAndVolume() != SND_OK) return SND_FAIL;
    SetVolume(100.0f);
    buffer->GetFrequency(&frequency);
    return SND_OK;
}

int CSound::FillBuffer()
{
    // A duplicate shares its samples with the sound it was made from.
    if (!buffer || !reader) return buffer ? SND_OK : SND_FAIL;
    if (reader->Open(name) != SND_OK) return SND_FAIL;
    // All the data is read into memory, then at most the locked size is copied, so bytes past a
    // short read keep whatever the buffer held.
    std::vector<uint8_t> data(reader->GetSize());
    uint32_t got = 0;
    int hr = reader->ReadData((uint32_t)data.size(), data.data(), &got);
    reader->ResetFile();
    if (hr == SND_OK) {
        void* p = nullptr;
        unsigned locked = 0;
        hr = buffer->Lock(0, bufferSize, &p, &locked);
        if (hr == SND_OK) {
            std::memcpy(p, data.data(), std::min<size_t>(locked, got));
            hr = buffer->Unlock();
        }
    }
    reader->Close(1);
    return hr;
}

int CSound::RestoreBuffer()
{
    if (!buffer) return SND_FAIL;
    unsigned status = 0;
    buffer->GetStatus(&status);
    // A buffer that is not lost is left alone.
    if (!(status & SNDSTATUS_BUFFERLOST)) return SND_OK;
    while (buffer->Restore() == SND_BUFFERLOST) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return FillBuffer();
}

void CSound::Play(int flags)
{
    if (!buffer) return;
    // No sound starts while g_LocationKind is 2 in world 1.
    if (g_LocationKind == 2 && g_WorldIndex == 1) return;
    buffer->Stop();
    buffer->SetCurrentPosition(0);
    // Bit 1 of the flags selects looping; it is kept so ResumeAll restarts a looping sound
    // looping.
    playFlags = flags;
    RestoreBuffer();
    buffer->Play((flags & 1) ? SNDPLAY_LOOPING : 0);
}

void CSound::Stop()
{
    if (!buffer) return;
    buffer->Stop();
    buffer->SetCurrentPosition(0);
}

void CSound::SetVolume(float level)
{
    // The level is stored so ApplyVolumes can reapply it after a fade or settings change.
    volumeLevel = level;
    if (buffer) buffer->SetVolume(SoundVolumeFor(level, type));
}

void CSound::SetFrequency(unsigned hz)
{
    if (buffer) buffer->SetFrequency(hz);
}

void CSound::SetPosition(const Vec3& pos)
{
    if (buffer3D) buffer3D->Set3DPosition(pos);
}

void CSound::SetVelocity(const Vec3& vel)
{
    if (buffer3D) buffer3D->Set3DVelocity(vel);
}

void CSound::SetMinMaxDistance(float minDist, float maxDist)
{
    if (!buffer3D) return;
    buffer3D->SetMinDistance(minDist);
    buffer3D->SetMaxDistance(maxDist);
}

// Unlike SetMinMaxDistance, this also stores the distances, and maxDistance is what
// PlayPooledEffect compares with the camera distance.
void SetSoundDistances(CSound* sound, float minDist, float maxDist)
{
    sound->minDistance = minDist;
    sound->maxDistance = maxDist;
    sound->SetMinMaxDistance(minDist, maxDist);
}

int CSound::IsPlaying()
{
    if (!buffer) return 0;
    unsigned status = 0;
    buffer->GetStatus(&status);
    return (status & SNDSTATUS_PLAYING) ? 1 : 0;
}
