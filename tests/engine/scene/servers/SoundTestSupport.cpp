/*
 * Gives the sound tests their surroundings: a node with six recorded properties, a fixture that
 * swaps in its own host and console settings, and readers for assertions and log lines. Host,
 * console variables and assertion hook are global, so what a constructor sets, its destructor puts
 * back.
 */
#include "SoundTestSupport.h"

#include <cstring>

namespace test {

bool VoiceNode::GetPropertyRaw(int id, void* value)
{
    // Word() does not check its index, so this range keeps it inside the six words: 9728 is
    // words[0] and 9733 is words[5]. Other ids go to the base node.
    if (id < 9728 || id > 9733)
        return SgNode::GetPropertyRaw(id, value);
    std::memcpy(value, &Word(id), sizeof(int32_t));
    return true;
}

bool VoiceNode::SetPropertyRaw(int id, const void* value)
{
    if (id < 9728 || id > 9733)
        return SgNode::SetPropertyRaw(id, value);
    std::memcpy(&Word(id), value, sizeof(int32_t));
    writes.push_back(std::to_string(id) + "=" + std::to_string(Word(id)));
    return true;
}

SoundServerTest::SoundServerTest()
{
    m_previous = SetServerHost(&host);
    SetSwitch(client().snd_Enable, true);
    SetSwitch(client().mus_Enable, true);
    client().snd_pathToMusic.SetFromString(SoundFile("music.xml").c_str(), true);
    client().snd_pathToSounds.SetFromString(SoundFile("sounds.xml").c_str(), true);
}

SoundServerTest::~SoundServerTest()
{
    Client& c = client();
    // Goes back to the declared defaults, not to the values found at construction.
    c.snd_Enable.SetFromString(c.snd_Enable.GetDefault(), true);
    c.mus_Enable.SetFromString(c.mus_Enable.GetDefault(), true);
    c.snd_pathToMusic.SetFromString(c.snd_pathToMusic.GetDefault(), true);
    c.snd_pathToSounds.SetFromString(c.snd_pathToSounds.GetDefault(), true);
    SetServerHost(m_previous);
}

std::string SoundServerTest::SoundFile(const std::string& name) const
{
    return std::string(PV_TEST_DATA) + "/sounds/" + name;
}

// Static because the hook is a plain function with no object to write to; two recorders alive
// together would share this list.
std::vector<std::pair<std::string, std::string>> HookRecorder::s_seen;

namespace {
void RecordHook(const CStr& location, const CStr& expression)
{
    HookRecorder::s_seen.emplace_back(location.c_str(), expression.c_str());
}
}  // namespace

HookRecorder::HookRecorder()
{
    s_seen.clear();
    g_Kernel->m_appAssertHandler = RecordHook;
}

HookRecorder::~HookRecorder()
{
    g_Kernel->m_appAssertHandler = nullptr;
}

bool HookRecorder::Saw(const std::string& expression) const
{
    for (const auto& seen : s_seen)
        if (seen.second == expression)
            return true;
    return false;
}

// The tag is the line's first two characters, so a line starting "E " gives "E ".
std::string LevelOf(const KernelLog& log, const std::string& text)
{
    for (const std::string& line : log.Since())
        if (line.find(text) != std::string::npos)
            return line.substr(0, 2);
    return "";
}

}  // namespace test
