#pragma once
// RecordingSoundDevice: a sound device that plays nothing and records every
// call (plugins/CallLog.h), for the tests of the sound code.
//
// Sounds and music pieces get ids (from 1), voices get handles (from 1); a
// voice plays until it is stopped or a test finishes it, and a looped voice
// is only ended by a stop. Calls on ids and handles the device never gave,
// or gave and took back, are noted as errors in the log, except stopping a
// voice that no longer plays, which the interface allows. The owner creates
// and destroys it; the null sound plug-in is this device with recording off.

#include "plugins/CallLog.h"
#include "plugins/SoundDevice.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

class RecordingSoundDevice : public SoundDevice
{
public:
    RecordingSoundDevice() = default;
    RecordingSoundDevice(const RecordingSoundDevice&) = delete;
    RecordingSoundDevice& operator=(const RecordingSoundDevice&) = delete;
    virtual ~RecordingSoundDevice() = default;

    CallLog& Log() { return m_log; }
    const CallLog& Log() const { return m_log; }
    void SetRecording(bool on) { m_log.SetEnabled(on); }

    // Loads of this file (sound or music) answer -1.
    void FailLoad(const char* fileName) { m_failingLoads.insert(fileName ? fileName : ""); }
    void SetInitWorks(bool works) { m_initWorks = works; }
    // The voice stops as if it had played to its end (a looped one too).
    void FinishVoice(int voice);

    int GetRefCount() const { return m_refs; }
    size_t GetLiveSoundCount() const { return m_sounds.size(); }
    size_t GetPlayingVoiceCount() const;
    // The voice's volume, position and loop flag as last set.
    struct Voice
    {
        int sound = -1;
        bool playing = false;
        bool loop = false;
        int volume = 0;
        CVector position{0, 0, 0};
        bool positioned = false;
    };
    const Voice* GetVoice(int voice) const;

    int AddRef() override;
    int Release() override;
    bool Init(PluginLogFn log, int sampleRate, int bitsPerSample, int maxSounds, const char* soundGroupsFile) override;
    void Update(double seconds) override;
    int GetMemoryUsed() override;
    int LoadSound(const char* fileName, int mode, const char* group, int flags, int volume) override;
    void ReleaseSound(int sound) override;
    int PlaySound(int sound, int flags) override;
    int PlayVoice3D(int sound, const CVector& position, const CVector& velocity, bool loop) override;
    bool IsVoicePlaying(int voice) override;
    void StopSound(int voice) override;
    void SetVoiceLoop(int voice, bool loop) override;
    int GetVoiceVolume(int voice) override;
    void SetVoiceVolume(int voice, int volume) override;
    void SetVoicePosition(int voice, const CVector& position, const CVector& velocity) override;
    void SetListener(const CVector& position, const CVector& velocity, const CVector& forward,
                     const CVector& up) override;
    int LoadMusic(const char* fileName, int mode, int a, int b, int volume) override;
    int PlayMusic(int music, unsigned char flagA, unsigned char flagB) override;
    void ControlMusic(int music, const void* value) override;
    void StopMusic(int mode) override;

protected:
    PluginLogFn GetPluginLog() const { return m_pluginLog; }

private:
    struct Sound
    {
        std::string file;
        int volume = 0;
    };

    CallLog::Entry Rec(const char* name) { return m_log.Add(name); }
    Voice* FindVoice(int voice, const char* op);
    int StartVoice(int sound, bool loop, const CVector* position, const char* op);
    bool LoadFails(const char* fileName) const;

    CallLog m_log;
    int m_refs = 0;
    bool m_initWorks = true;
    PluginLogFn m_pluginLog = nullptr;
    std::set<std::string, std::less<>> m_failingLoads;  // found by a file name without a copy of it
    int m_nextId = 1;
    int m_nextVoice = 1;
    // Looked up by id on every load and play: a hash keeps that flat when a
    // level loads tens of thousands of sounds.
    std::unordered_map<int, Sound> m_sounds;
    std::map<int, std::string> m_music;
    std::map<int, Voice> m_voices;
};
