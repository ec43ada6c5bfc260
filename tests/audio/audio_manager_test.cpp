// The audio manager, its sounds and effect pools, rendered through the loopback device.
#include "audio_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/crt/rand.h"
#include "world/objects/game_object.h"

namespace {

TEST_F(AudioTest, InitFillsThePools)
{
    // Pools 0, 1 and 3 are filled in all ten slots and pool 2 in none; pool 4 stops after slot 5,
    // pool 6 reaches at least slot 7, and the list then holds 50 sounds.
    auto& p = g_AudioManager.effectPools;
    for (int pool : {0, 1, 3})
        for (int i = 0; i < 10; ++i) ASSERT_NE(p[pool][i].sound, nullptr) << pool << " " << i;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[2][i].sound, nullptr);
    EXPECT_NE(p[4][5].sound, nullptr);
    EXPECT_EQ(p[4][6].sound, nullptr);
    EXPECT_NE(p[6][7].sound, nullptr);
    EXPECT_EQ(g_AudioManager.soundCount, 50);
    // One file read, nine duplicates of it.
    EXPECT_NE(p[0][0].sound->reader, nullptr);
    // A duplicate has no reader of its own but still carries its pool's distances: a range of 500
    // for pool 0 and a minimum of 100 for pool 6.
    EXPECT_EQ(p[0][9].sound->reader, nullptr);
    EXPECT_EQ(p[0][9].sound->maxDistance, 500.0f);
    EXPECT_EQ(p[6][0].sound->minDistance, 100.0f);
    EXPECT_STREQ(p[4][3].sound->name, "Data/Sounds/Space/Fire_RocketM1.wav");
}

TEST_F(AudioTest, LoadSoundSharesByNameAndType)
{
    CSound* a = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_EFFECT, 1, 10);
    // Same name and type as a, so b duplicates a: the 5 and 50 asked for here are ignored and b
    // keeps a's distances.
    CSound* b = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_EFFECT, 5, 50);
    // Another type does not share: the file is read again and c gets its own reader.
    CSound* c = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_VOICE, 1, 10);
    CSound* d = g_AudioManager.LoadSound("Data/Sounds/long.wav", SOUND_EFFECT, 1, 10);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(d, nullptr);  // another letter case is another (missing) file
    EXPECT_EQ(b->reader, nullptr);
    EXPECT_EQ(b->maxDistance, 10.0f);  // from the sound it duplicates
    EXPECT_NE(c->reader, nullptr);
    // Long.wav at 22050 Hz gives a buffer of 22050 * 8 = 176400.
    EXPECT_EQ(a->bufferSize, 22050u * 8);
    EXPECT_EQ(a->frequency, 22050u);
    EXPECT_EQ(g_AudioManager.LoadSound("Data/Sounds/Nothing.wav", SOUND_EFFECT, 1, 10), nullptr);
    // A file that failed is not read again by its next user, even once it is there.
    wavtest::WriteFile("Data/Sounds/Nothing.wav", wavtest::PcmWav(2000));
    // Asking again under SOUND_3D is refused too, so the remembered failure is not tied to the
    // type it was first asked for with.
    EXPECT_EQ(g_AudioManager.LoadSound("Data/Sounds/Nothing.wav", SOUND_3D, 1, 10), nullptr);

    int before = g_AudioManager.soundCount;
    // ReleaseSound takes the handle's address so it can null the caller's pointer; the list
    // shrinks by one.
    g_AudioManager.ReleaseSound(&b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(g_AudioManager.soundCount, before - 1);
    g_AudioManager.ReleaseSound(&b);  // a null handle does nothing
    g_AudioManager.ReleaseSound(nullptr);
    // A sound that never went through LoadSound is not in the list, so neither it nor the count
    // changes.
    CSound stranger;
    CSound* s = &stranger;
    g_AudioManager.ReleaseSound(&s);  // not in the list: untouched
    EXPECT_EQ(s, &stranger);
    EXPECT_EQ(g_AudioManager.soundCount, before - 1);
}

TEST_F(AudioTest, ListHoldsAtMost1024Sounds)
{
    // Each load after the first duplicates Short.wav, filling the list up to AUDIO_MAX_SOUNDS.
    while (g_AudioManager.soundCount < AUDIO_MAX_SOUNDS)
        ASSERT_NE(g_AudioManager.LoadSound("Data/Sounds/Short.wav", SOUND_3D, 1, 10), nullptr);
    // One past the limit the load fails rather than growing the list.
    EXPECT_EQ(g_AudioManager.LoadSound("Data/Sounds/Short.wav", SOUND_3D, 1, 10), nullptr);
}

TEST_F(AudioTest, VolumeRule)
{
    // The rule maps a 0..100 volume to (100 - v) * -50: full is 0, silence -5000, and an unknown
    // type (7) is silent.
    EXPECT_EQ(SoundVolumeFor(100, SOUND_EFFECT), 0);
    EXPECT_EQ(SoundVolumeFor(0, SOUND_EFFECT), -5000);
    EXPECT_EQ(SoundVolumeFor(100, 7), -5000);
    g_Settings.effectsVolume = 90;
    EXPECT_EQ(SoundVolumeFor(33, SOUND_3D), -3515);  // (100 - 29.7) * -50, truncated
    g_Settings.voicesVolume = 0;
    EXPECT_EQ(SoundVolumeFor(100, SOUND_VOICE), -5000);
    g_AudioManager.fade = 50;
    // A fade of 50 halves a full music sound: (100 - 50) * -50 = -2500.
    EXPECT_EQ(SoundVolumeFor(100, SOUND_MUSIC), -2500);
}

TEST_F(AudioTest, FadeAndSettingsScaleTheOutput)
{
    CSound* s = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_EFFECT, 1, 10);
    ASSERT_NE(s, nullptr);
    s->Play(1);
    // full is the level at the default fade and settings; every later reading is a ratio to it.
    double full = Measure().Sum();
    ASSERT_GT(full, 5000);
    g_AudioManager.SetFade(80);  // (100 - 80) * -50 = -1000: gain 10^(-1/2)
    Measure(2048, 0);
    EXPECT_NEAR(Measure().Sum() / full, 0.3162, 0.01);
    g_Settings.effectsVolume = 50;
    g_AudioManager.ApplyVolumes();  // (100 - 40) * -50 = -3000
    Measure(2048, 0);
    // 50 % effects volume times the fade of 80 is 40: -3000, an amplitude of 10^(-1.5) ≈ 0.0316.
    EXPECT_NEAR(Measure().Sum() / full, 0.0316, 0.003);
    g_AudioManager.SetFade(0);
    Measure(2048, 0);
    // With fade 0 the sound sits at -5000, an amplitude of 10^(-2.5) ≈ 0.00316.
    EXPECT_NEAR(Measure().Sum() / full, 0.00316, 0.001);  // -5000
}

TEST_F(AudioTest, PooledEffectIsHeardFromItsEmitter)
{
    CGameObject ship;
    ship.position = {100, 0, 0};  // to the right of a listener looking along +z
    // PlayPooledEffect binds pool 0's first slot to the ship and returns that slot's sound.
    CSound* s = g_AudioManager.PlayPooledEffect(&ship, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_AudioManager.effectPools[0][0].emitter, &ship);
    Frame(16);
    Levels l = Measure();
    // A source at +x must be at least twice as loud on the right channel.
    EXPECT_GT(l.right, 2 * l.left);
    EXPECT_GT(l.Sum(), 500);
    // The slot follows the emitter.
    ship.position = {-100, 0, 0};
    Frame(16);
    Frame(16);
    Measure(2048, 0);
    l = Measure();
    EXPECT_GT(l.left, 2 * l.right);
}

TEST_F(AudioTest, PooledEffectLimits)
{
    CGameObject far;
    far.position = {0, 0, 500.5f};
    // Pool 0's range is 500: at 500.5 the play is refused, and exactly 500 is still accepted.
    EXPECT_EQ(g_AudioManager.PlayPooledEffect(&far, 0), nullptr);
    far.position = {0, 0, 500};  // exactly at the hearing range
    EXPECT_NE(g_AudioManager.PlayPooledEffect(&far, 0), nullptr);
    EXPECT_EQ(g_AudioManager.PlayPooledEffect(&far, 2), nullptr);   // empty pool
    EXPECT_EQ(g_AudioManager.PlayPooledEffect(&far, 7), nullptr);   // no such pool
    EXPECT_EQ(g_AudioManager.PlayPooledEffect(&far, -1), nullptr);
    CGameObject near[9];
    // The emitter at 500 holds one slot, and these nine take the rest of pool 0's ten, so an
    // eleventh finds none free.
    for (auto& o : near) EXPECT_NE(g_AudioManager.PlayPooledEffect(&o, 0), nullptr);
    CGameObject eleventh;
    EXPECT_EQ(g_AudioManager.PlayPooledEffect(&eleventh, 0), nullptr);
    // A location with both worlds plays none.
    g_LocationKind = 2;
    EXPECT_EQ(g_AudioManager.PlayPooledEffect(&eleventh, 1), nullptr);
}

TEST_F(AudioTest, SlotsLetGoOfEmitters)
{
    auto* ship = new CGameObject();
    ASSERT_NE(g_AudioManager.PlayPooledEffect(ship, 5), nullptr);
    // UnbindEmitter clears the slot's pointer to the object before it is deleted; the Frame after
    // the delete runs with that slot unbound.
    g_AudioManager.UnbindEmitter(ship);
    delete ship;
    EXPECT_EQ(g_AudioManager.effectPools[5][0].emitter, nullptr);
    Frame(16);  // must not touch the freed object

    CGameObject other;
    ASSERT_NE(g_AudioManager.PlayPooledEffect(&other, 5), nullptr);
    // Updating the other world of a both-worlds location stops and frees the slot.
    g_WorldIndex = 0;
    g_LocationKind = 2;
    UpdatePooledEffectPositions();
    EXPECT_EQ(g_AudioManager.effectPools[5][0].emitter, nullptr);
    EXPECT_FALSE(g_AudioManager.effectPools[5][0].sound->IsPlaying());
}

TEST_F(AudioTest, StopAllDisables3DUntilReset)
{
    // A 3D sound with a minimum of 10 and a maximum of 100, placed 5000 away, must be inaudible.
    CSound* s = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_3D, 10, 100);
    ASSERT_NE(s, nullptr);
    s->SetPosition({0, 0, 5000});  // beyond max: silent
    s->Play(1);
    Frame(16);
    EXPECT_LT(Measure().Sum(), 5);
    // StopAll stops the sound and also leaves 3D off, so the same far sound replayed is heard at
    // full.
    g_AudioManager.StopAll();
    EXPECT_FALSE(s->IsPlaying());
    s->Play(1);
    Frame(16);
    Measure(2048, 0);
    EXPECT_GT(Measure().Sum(), 1000);  // disabled: heard at the listener
    // ResetSound3DModes turns 3D back on, and the far sound is silent again.
    ResetSound3DModes();
    Frame(16);
    Measure(2048, 0);
    EXPECT_LT(Measure().Sum(), 5);
}

TEST_F(AudioTest, PoolSoundsAreBack3DAfterALocationEnd)
{
    // Pool sounds must come out of StopAll placed in 3D once more: the right channel still leads
    // for an emitter at +x.
    g_AudioManager.StopAll();
    CGameObject ship;
    ship.position = {100, 0, 0};
    ASSERT_NE(g_AudioManager.PlayPooledEffect(&ship, 0), nullptr);
    Frame(16);
    Levels l = Measure();
    EXPECT_GT(l.right, 2 * l.left);
}

TEST_F(AudioTest, PausedSoundResumesWhereItWas)
{
    CSound* s = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_EFFECT, 1, 10);
    ASSERT_NE(s, nullptr);
    s->Play(0);
    Measure(8192, 0);
    // PauseAllSounds marks the manager and the playing sound paused and keeps the buffer's
    // position, already past 8192 after the first reading.
    PauseAllSounds();
    EXPECT_EQ(g_AudioManager.paused, 1);
    EXPECT_EQ(s->paused, 1);
    unsigned at = 0;
    s->buffer->GetCurrentPosition(&at);
    EXPECT_GT(at, 8192u);
    EXPECT_LT(Measure().Sum(), 5);
    // While paused the listener does not move.
    g_AudioManager.SetListenerPosition({5, 5, 5});
    EXPECT_EQ(g_AudioManager.listenerPosition, Vec3(0, 0, 0));
    // ResumeAll clears both flags and plays on from the kept position, less than 2048 past it.
    g_AudioManager.ResumeAll();
    EXPECT_EQ(g_AudioManager.paused, 0);
    EXPECT_EQ(s->paused, 0);
    unsigned now = 0;
    s->buffer->GetCurrentPosition(&now);
    EXPECT_GE(now, at);
    EXPECT_LT(now, at + 2048);
    EXPECT_GT(Measure().Sum(), 5000);
}

TEST_F(AudioTest, DuplicatePlaysOnAfterItsOriginalIsReleased)
{
    CSound* a = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_EFFECT, 1, 10);
    CSound* b = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_EFFECT, 1, 10);
    ASSERT_TRUE(a && b);
    // b duplicates a; releasing a must not cut b, whose level stays within 2 % of before.
    b->Play(1);
    double before = Measure().Sum();
    g_AudioManager.ReleaseSound(&a);
    Measure(2048, 0);
    EXPECT_NEAR(Measure().Sum(), before, before * 0.02);
    // A new load of the name now duplicates the survivor.
    CSound* c = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_EFFECT, 1, 10);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->reader, nullptr);
}

TEST_F(AudioTest, NoPlayWhileTheSpaceWorldOfABothWorldsLocationIsCurrent)
{
    CSound* s = g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_EFFECT, 1, 10);
    // In a kind-2 location with world 1 current, Play is refused; the same call plays once world 0
    // is current.
    g_LocationKind = 2;
    g_WorldIndex = 1;
    s->Play(0);
    EXPECT_FALSE(s->IsPlaying());
    g_WorldIndex = 0;
    s->Play(0);
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(AudioTest, PlanetAmbienceComesAndGoes)
{
    g_WorldIndex = 0;
    g_LocationKind = 0;
    g_LocationDirector.locationId = 5;
    Frame(2000);
    // Location 5 gets no ambience, even after Frame(2000).
    EXPECT_EQ(g_AudioManager.ambientSound, nullptr);
    g_LocationDirector.locationId = 110;
    // Seeding the game's generator makes the ambient pick and its pause the same on every run.
    GameSrand(0);
    Frame(16);
    ASSERT_NE(g_AudioManager.ambientSound, nullptr);
    EXPECT_TRUE(g_AudioManager.ambientSound->IsPlaying());
    EXPECT_EQ(std::string(g_AudioManager.ambientSound->name).substr(0, 27), "Data/Sounds/Planet/Ambient/");
    Measure(4096, 0);  // 3000 frames: it has ended
    int count = g_AudioManager.soundCount;
    Frame(16);
    // One frame after the ambient sound ends it is released, the list one shorter, and a pause of
    // at most 3 is set before the next one.
    EXPECT_EQ(g_AudioManager.ambientSound, nullptr);
    EXPECT_EQ(g_AudioManager.soundCount, count - 1);
    EXPECT_LE(g_AudioManager.ambientPause, 3);
    // Frame(4100) runs past that pause, and a new ambient sound starts.
    Frame(4100);
    EXPECT_NE(g_AudioManager.ambientSound, nullptr);
    // StopPlanetAmbient clears the ambient sound at once.
    StopPlanetAmbient();
    EXPECT_EQ(g_AudioManager.ambientSound, nullptr);
}

// Reads debug.txt whole and splits it at each newline; text after the last newline is dropped, and
// a missing file gives no lines.
std::vector<std::string> DebugLines()
{
    std::vector<std::string> lines;
    FILE* f = std::fopen("debug.txt", "rb");
    if (!f) return lines;
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    size_t at = 0, nl;
    while ((nl = text.find('\n', at)) != std::string::npos) {
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

TEST_F(AudioTest, FailuresAndLostSoundsAreLoggedOnce)
{
    g_Settings.debugOut = 1;
    // debug.txt is started afresh before each group, so each comparison below sees only that
    // group's lines.
    DebugOut(nullptr);
    // A stereo file cannot make a 3D buffer: the box text and the load failure, one line each.
    wavtest::WriteFile("Data/Sounds/Stereo.wav", wavtest::PcmWav(1000, 2));
    EXPECT_EQ(g_AudioManager.LoadSound("Data/Sounds/Stereo.wav", SOUND_3D, 1, 10), nullptr);
    // A missing file: no box, only the load failure.
    EXPECT_EQ(g_AudioManager.LoadSound("Data/Sounds/Nothing.wav", SOUND_EFFECT, 1, 10), nullptr);
    // A file that failed is not read again by its next user, even once it is there.
    wavtest::WriteFile("Data/Sounds/Nothing.wav", wavtest::PcmWav(2000));
    EXPECT_EQ(g_AudioManager.LoadSound("Data/Sounds/Nothing.wav", SOUND_3D, 1, 10), nullptr);
    // The stereo file logs two lines, the buffer failure and then the load failure; Nothing.wav
    // logs once, its second, refused request adding no line.
    std::vector<std::string> expected = {"CreateSoundBuffer(...) failed!", "Couldn't load sound: Data/Sounds/Stereo.wav",
                                         "Couldn't load sound: Data/Sounds/Nothing.wav"};
    EXPECT_EQ(DebugLines(), expected);

    DebugOut(nullptr);
    ASSERT_NE(g_AudioManager.LoadSound("Data/Sounds/Short.wav", SOUND_VOICE, 1, 10), nullptr);
    g_AudioManager.Release();
    // Release logs its start and end between blank lines, with a "Sound lost!" line for Short.wav,
    // which is still loaded.
    expected = {"", "CAudioManager::Release() start...", "\tSound lost! (Name: Data/Sounds/Short.wav)",
                "CAudioManager::Release() done!", ""};
    EXPECT_EQ(DebugLines(), expected);
    EXPECT_EQ(g_AudioManager.soundCount, 0);
    g_Settings.debugOut = 0;
}

TEST(AudioOff, EverythingIsSilentAndNull)
{
    g_Settings.audio = 0;
    // With audio off, Init succeeds but opens no device; loads and pooled plays then return null,
    // and pausing leaves paused at 0.
    EXPECT_EQ(g_AudioManager.Init(nullptr), SND_OK);
    EXPECT_EQ(g_AudioManager.device, nullptr);
    EXPECT_EQ(g_AudioManager.LoadSound("Data/Sounds/Long.wav", SOUND_EFFECT, 1, 10), nullptr);
    CGameObject o;
    EXPECT_EQ(g_AudioManager.PlayPooledEffect(&o, 0), nullptr);
    UpdateAudio();
    PauseAllSounds();
    EXPECT_EQ(g_AudioManager.paused, 0);
    g_AudioManager.Release();
    // audio is set back to 1 for the tests that follow.
    g_Settings.audio = 1;
}

}  // namespace

// 16-bit PCM in the extensible header (what many tools write today) plays like plain PCM;
// another sub-format is still refused.
TEST_F(AudioTest, ExtensiblePcmWavPlays)
{
    using namespace wavtest;
    for (bool pcm : {true, false}) {
        SCOPED_TRACE(pcm);
        auto fmt = Fmt(0xFFFE, 1, 22050, 16);
        // The extensible header adds 22 bytes to the basic fmt fields: the valid bits, the channel
        // mask and a 16-byte sub-format.
        Put16(fmt, 22);
        Put16(fmt, 16);            // valid bits
        Put32(fmt, 4);             // channel mask: front centre
        // The two passes differ only in the first byte: 1 when pcm, 3 otherwise.
        const uint8_t sub[16] = {uint8_t(pcm ? 1 : 3), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), sub, sub + 16);
        const std::string name = pcm ? "Data/Sounds/Ext.wav" : "Data/Sounds/Float.wav";
        WriteFile(name, Riff({Chunk("fmt ", fmt), Chunk("data", Sine(22050, 1, 441))}));
        CSound* s = g_AudioManager.LoadSound(name.c_str(), SOUND_EFFECT, 1, 10);
        // The non-PCM sub-format must be refused by LoadSound.
        if (!pcm) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        s->Play(0);
        EXPECT_GT(Measure().Sum(), 5000);
    }
}

// A machine with no sound device: the player is told once in the sound error box (its text
// in the log too), the game goes on silent, and its sounds still start and end.
TEST_F(AudioTest, NoSoundDeviceFallsBackToSilentOutput)
{
    // The manager is released so that Init runs again, now with loopback off and the device made
    // to fail.
    g_AudioManager.Release();
    SoundDevice::UseLoopback(false);
    SoundDevice::SimulateNoDevice(true);
    g_Settings.debugOut = 1;
    DebugOut(nullptr);
    // The error box text is captured from stderr so the test can count how often "Sound error!"
    // appears.
    testing::internal::CaptureStderr();
    const int started = g_AudioManager.Init(nullptr);
    const std::string boxes = testing::internal::GetCapturedStderr();
    SoundDevice::SimulateNoDevice(false);
    size_t told = 0;
    // Counts each occurrence by searching on from one past the last hit.
    for (size_t at = boxes.find("Sound error!"); at != std::string::npos; at = boxes.find("Sound error!", at + 1)) ++told;
    EXPECT_EQ(told, 1u) << boxes;
    EXPECT_NE(boxes.find("DirectSoundCreate8() failed!"), std::string::npos) << boxes;
    ASSERT_EQ(started, SND_OK);
    ASSERT_NE(g_AudioManager.device, nullptr);
    EXPECT_TRUE(g_AudioManager.device->IsSilent());
    // audio stays 1: the game keeps running its sound calls on a silent device rather than
    // switching sound off.
    EXPECT_EQ(g_Settings.audio, 1);
    std::ifstream in("debug.txt");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, "DirectSoundCreate8() failed!\nNo sound device opens: the game plays on without sound\n");
    g_Settings.debugOut = 0;

    CSound* s = g_AudioManager.LoadSound("Data/Sounds/Short.wav", SOUND_EFFECT, 1, 10);
    ASSERT_NE(s, nullptr);
    s->Play(0);
    // 4096 frames of interleaved 16-bit samples, two per frame.
    std::vector<int16_t> mix(2 * 4096);
    g_AudioManager.device->Render(mix.data(), 4096);
    // Rendering on the silent device still runs Short.wav to its end, so it is no longer playing.
    EXPECT_EQ(s->IsPlaying(), 0);
}
