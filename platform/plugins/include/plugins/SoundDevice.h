#pragma once
// The sound plug-in's interface ("sound.dll", factory "createISound").
//
// Sounds and music pieces are loaded into the device and named by integer
// ids; a playing sound is a voice, named by a voice handle. Failures answer
// -1 (a load that cannot read its file, a voice that cannot start); an id
// stays valid until it is released, and calls with -1 or a stale handle
// are ignored. The application may hold no sound device at all (no
// library), so callers test for null. Lifetime as every plug-in interface
// (plugins/PluginTypes.h). Positions, velocities and directions are world
// vectors.
//
// One operation, several callers: the user interface's "play a sound" and
// the sound-source nodes' "play without position" are PlaySound; the
// nodes' "stop a voice" is StopSound. The interface's sounds load with
// (file, 0, null group, flags, 255): they have no sound group.

#include "core/CVector.h"
#include "plugins/PluginTypes.h"

class SoundDevice
{
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;

    // Output format and the number of voices; the sound groups file names
    // the groups that LoadSound refers to. False when the device cannot run.
    virtual bool Init(PluginLogFn log, int sampleRate, int bitsPerSample, int maxSounds,
                      const char* soundGroupsFile) = 0;
    // Once a frame with the kernel timer's total time in seconds.
    virtual void Update(double seconds) = 0;
    // Bytes the device holds, for the memory overlay.
    virtual int GetMemoryUsed() = 0;

    // Sounds. mode, flags and volume are the device's codes; group may be
    // null (the device's default group).
    virtual int LoadSound(const char* fileName, int mode, const char* group, int flags, int volume) = 0;
    virtual void ReleaseSound(int sound) = 0;
    // A voice without position; flags bit 0 loops it. -1 when none started.
    virtual int PlaySound(int sound, int flags) = 0;
    virtual int PlayVoice3D(int sound, const CVector& position, const CVector& velocity, bool loop) = 0;
    virtual bool IsVoicePlaying(int voice) = 0;
    // A voice that no longer plays is ignored.
    virtual void StopSound(int voice) = 0;
    virtual void SetVoiceLoop(int voice, bool loop) = 0;
    virtual int GetVoiceVolume(int voice) = 0;
    virtual void SetVoiceVolume(int voice, int volume) = 0;
    virtual void SetVoicePosition(int voice, const CVector& position, const CVector& velocity) = 0;
    virtual void SetListener(const CVector& position, const CVector& velocity, const CVector& forward,
                             const CVector& up) = 0;

    // Music pieces, streamed from their files.
    virtual int LoadMusic(const char* fileName, int mode, int a, int b, int volume) = 0;
    // Answers a value the caller keeps.
    virtual int PlayMusic(int music, unsigned char flagA, unsigned char flagB) = 0;
    // Hands a caller's value to a piece; its meaning is the device's.
    virtual void ControlMusic(int music, const void* value) = 0;
    virtual void StopMusic(int mode) = 0;

protected:
    ~SoundDevice() {}
};
