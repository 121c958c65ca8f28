/*
 * Stands in for a sound device without playing anything: calls are written to a log, and small
 * tables of sounds, music and voices supply the answers. Loading gives an id, PlaySound or
 * PlayVoice3D turns a sound id into a voice handle through StartVoice, and the voice methods then
 * read or change that entry. No time passes for a voice; it plays until StopSound, FinishVoice or
 * the release of its sound clears its flag. Ids that were never handed out are mostly logged as
 * errors, and the call still returns a harmless answer.
 */
#include "plugins/RecordingSoundDevice.h"

namespace {

const int kPlaying = 1;

}  // namespace

// A load fails for a null or empty name, or for one listed in m_failingLoads. The null test has to
// come first, as the later ones read the string.
bool RecordingSoundDevice::LoadFails(const char* fileName) const
{
    return !fileName || !*fileName || m_failingLoads.count(fileName) != 0;
}

// Looks a voice up for a caller that needs it to exist. An unknown handle logs an error under the
// caller's op name and gives null, so callers must test the result.
RecordingSoundDevice::Voice* RecordingSoundDevice::FindVoice(int voice, const char* op)
{
    auto it = m_voices.find(voice);
    if (it == m_voices.end())
    {
        m_log.Error(std::string(op) + " of unknown voice " + std::to_string(voice));
        return nullptr;
    }
    return &it->second;
}

// Ends a voice as if it had run out. An unknown handle is ignored without an error, and the entry
// stays, so GetVoice still finds it.
void RecordingSoundDevice::FinishVoice(int voice)
{
    auto it = m_voices.find(voice);
    if (it != m_voices.end())
        it->second.playing = false;
}

size_t RecordingSoundDevice::GetPlayingVoiceCount() const
{
    size_t n = 0;
    for (const auto& v : m_voices)
        n += v.second.playing;
    return n;
}

const RecordingSoundDevice::Voice* RecordingSoundDevice::GetVoice(int voice) const
{
    auto it = m_voices.find(voice);
    return it == m_voices.end() ? nullptr : &it->second;
}

int RecordingSoundDevice::AddRef()
{
    Rec("AddRef");
    return ++m_refs;
}

int RecordingSoundDevice::Release()
{
    Rec("Release");
    // Keeps the count from going below zero: releasing at 1 returns 0, and a further release logs
    // an error and returns 0 again. The object is not deleted here.
    if (m_refs <= 0)
    {
        m_log.Error("Release without a reference");
        return 0;
    }
    return --m_refs;
}

bool RecordingSoundDevice::Init(PluginLogFn log, int sampleRate, int bitsPerSample, int maxSounds,
                                const char* soundGroupsFile)
{
    // The log function is recorded as present or absent, not as an address, which would differ
    // from run to run.
    Rec("Init").I(log != nullptr).I(sampleRate).I(bitsPerSample).I(maxSounds).T(soundGroupsFile).Result(m_initWorks);
    // The callback is kept only when the start is set to succeed, so a failed Init leaves the
    // earlier one in place.
    if (m_initWorks)
        m_pluginLog = log;
    return m_initWorks;
}

void RecordingSoundDevice::Update(double seconds) { Rec("Update").F(seconds); }

int RecordingSoundDevice::GetMemoryUsed()
{
    Rec("GetMemoryUsed").Result(0);
    return 0;
}

int RecordingSoundDevice::LoadSound(const char* fileName, int mode, const char* group, int flags, int volume)
{
    // Stays -1 when the load fails, and no id is used up. Sounds and music draw on the same
    // counter: if it stands at 4, a sound gets 4 and the next music 5.
    int id = -1;
    if (!LoadFails(fileName))
    {
        id = m_nextId++;
        m_sounds[id] = Sound{fileName, volume};
    }
    Rec("LoadSound").T(fileName).I(mode).T(group).I(flags).I(volume).Result(id);
    return id;
}

void RecordingSoundDevice::ReleaseSound(int sound)
{
    Rec("ReleaseSound").I(sound);
    // A failed LoadSound returns -1, so releasing that answer is accepted quietly.
    if (sound < 0)
        return;
    if (!m_sounds.erase(sound))
        m_log.Error("ReleaseSound of unknown sound " + std::to_string(sound));
    // Its voices end with it.
    for (auto& v : m_voices)
        if (v.second.sound == sound)
            v.second.playing = false;
}

// Makes the voice for both play methods and returns its handle, or -1 if the sound is unknown. A
// null position leaves the voice unpositioned.
int RecordingSoundDevice::StartVoice(int sound, bool loop, const CVector* position, const char* op)
{
    auto it = m_sounds.find(sound);
    if (it == m_sounds.end())
    {
        // A negative id, such as the -1 of a failed load, gives -1 without an error; other unknown
        // ids are logged under the caller's op name.
        if (sound >= 0)
            m_log.Error(std::string(op) + " of unknown sound " + std::to_string(sound));
        return -1;
    }
    int handle = m_nextVoice++;
    Voice v;
    v.sound = sound;
    v.playing = true;
    v.loop = loop;
    // Copied from the sound at the start, so SetVoiceVolume later changes this voice and not the
    // sound.
    v.volume = it->second.volume;
    if (position)
    {
        v.position = *position;
        v.positioned = true;
    }
    m_voices[handle] = v;
    return handle;
}

int RecordingSoundDevice::PlaySound(int sound, int flags)
{
    // The entry is held open across StartVoice so that the new handle can be added as its result.
    auto entry = Rec("PlaySound");
    entry.I(sound).I(flags);
    // Bit 0 of flags asks for looping: 1 and 3 loop, 2 does not.
    int voice = StartVoice(sound, (flags & 1) != 0, nullptr, "PlaySound");
    entry.Result(voice);
    return voice;
}

// The position is stored with the voice, while the velocity is just recorded.
int RecordingSoundDevice::PlayVoice3D(int sound, const CVector& position, const CVector& velocity, bool loop)
{
    auto entry = Rec("PlayVoice3D");
    entry.I(sound).V(position.x, position.y, position.z).V(velocity.x, velocity.y, velocity.z).I(loop);
    int voice = StartVoice(sound, loop, &position, "PlayVoice3D");
    entry.Result(voice);
    return voice;
}

// Asks the table directly rather than through FindVoice, so an unknown handle is simply not
// playing and logs no error.
bool RecordingSoundDevice::IsVoicePlaying(int voice)
{
    auto it = m_voices.find(voice);
    bool playing = it != m_voices.end() && it->second.playing;
    Rec("IsVoicePlaying").I(voice).Result(playing);
    return playing;
}

void RecordingSoundDevice::StopSound(int voice)
{
    Rec("StopSound").I(voice);
    // A play that failed returned -1; stopping that handle is not an error.
    if (voice < 0)
        return;
    if (Voice* v = FindVoice(voice, "StopSound"))
        v->playing = false;
}

void RecordingSoundDevice::SetVoiceLoop(int voice, bool loop)
{
    Rec("SetVoiceLoop").I(voice).I(loop);
    if (Voice* v = FindVoice(voice, "SetVoiceLoop"))
        v->loop = loop;
}

// An unknown voice logs an error and answers 0, which is also what a silent voice would answer.
int RecordingSoundDevice::GetVoiceVolume(int voice)
{
    Voice* v = FindVoice(voice, "GetVoiceVolume");
    int volume = v ? v->volume : 0;
    Rec("GetVoiceVolume").I(voice).Result(volume);
    return volume;
}

void RecordingSoundDevice::SetVoiceVolume(int voice, int volume)
{
    Rec("SetVoiceVolume").I(voice).I(volume);
    if (Voice* v = FindVoice(voice, "SetVoiceVolume"))
        v->volume = volume;
}

void RecordingSoundDevice::SetVoicePosition(int voice, const CVector& position, const CVector& velocity)
{
    Rec("SetVoicePosition").I(voice).V(position.x, position.y, position.z).V(velocity.x, velocity.y, velocity.z);
    if (Voice* v = FindVoice(voice, "SetVoicePosition"))
    {
        v->position = position;
        // Marks the voice as positioned even if PlaySound started it without a position.
        v->positioned = true;
    }
}

void RecordingSoundDevice::SetListener(const CVector& position, const CVector& velocity, const CVector& forward,
                                       const CVector& up)
{
    Rec("SetListener")
        .V(position.x, position.y, position.z)
        .V(velocity.x, velocity.y, velocity.z)
        .V(forward.x, forward.y, forward.z)
        .V(up.x, up.y, up.z);
}

int RecordingSoundDevice::LoadMusic(const char* fileName, int mode, int a, int b, int volume)
{
    int id = -1;
    if (!LoadFails(fileName))
    {
        id = m_nextId++;
        m_music[id] = fileName;
    }
    Rec("LoadMusic").T(fileName).I(mode).I(a).I(b).I(volume).Result(id);
    return id;
}

// Answers 1 for loaded music and 0 otherwise. No playing state is kept, so StopMusic has nothing
// to clear.
int RecordingSoundDevice::PlayMusic(int music, unsigned char flagA, unsigned char flagB)
{
    bool known = m_music.count(music) != 0;
    if (!known)
        m_log.Error("PlayMusic of unknown music " + std::to_string(music));
    int answer = known ? kPlaying : 0;
    Rec("PlayMusic").I(music).I(flagA).I(flagB).Result(answer);
    return answer;
}

void RecordingSoundDevice::ControlMusic(int music, const void* value)
{
    // Records whether a value was given; what it points to is not read.
    Rec("ControlMusic").I(music).I(value != nullptr);
    if (!m_music.count(music))
        m_log.Error("ControlMusic of unknown music " + std::to_string(music));
}

void RecordingSoundDevice::StopMusic(int mode)
{
    Rec("StopMusic").I(mode);
}
