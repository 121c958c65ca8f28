#pragma once
// The sound servers' test fixture: a host with a recording sound device and
// a recording render device, the sound console variables pointed at the
// fixture files, and a node answering the sound-source properties.
#include "ServerTestSupport.h"
#include "core/Client.h"
#include "plugins/RecordingRenderDevice.h"
#include "plugins/RecordingSoundDevice.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// Keeps the value pointer ControlMusic was handed.
class ControlSoundDevice : public RecordingSoundDevice
{
public:
    void ControlMusic(int music, const void* value) override
    {
        lastControlValue = value;
        RecordingSoundDevice::ControlMusic(music, value);
    }
    const void* lastControlValue = nullptr;
};

class SoundHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &render; }
    SoundDevice* GetSoundDevice() override { return soundOn ? &sound : nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }

    RecordingRenderDevice render;
    ControlSoundDevice sound;
    bool soundOn = true;
    SceneServers servers;
};

// Properties 9728-9733 as plain words, with the defaults of a sound-source
// node: looped 1, no voice, positioned, play request 1.
class VoiceNode : public SgNode
{
public:
    bool GetPropertyRaw(int id, void* value) override;
    bool SetPropertyRaw(int id, const void* value) override;
    int32_t& Word(int id) { return words[id - 9728]; }

    int32_t words[6] = {1, -1, 0, 0, 1, 1};
    std::vector<std::string> writes;  // "id=value"
};

// Installs the host and sets "snd_Enable", "mus_Enable" and the two paths;
// restores them afterwards.
class SoundServerTest : public ::testing::Test
{
protected:
    SoundServerTest();
    ~SoundServerTest() override;

    static void SetSwitch(ConsoleVar& var, bool on) { var.SetFromString(on ? "yes" : "no", true); }
    Client& client() { return *g_Kernel->GetClient(); }
    std::string SoundFile(const std::string& name) const;
    const CallLog& calls() const { return host.sound.Log(); }

    SoundHost host;
    ServerHost* m_previous = nullptr;
};

// Records what reaches the kernel's assertion hook (location, expression)
// while it lives.
class HookRecorder
{
public:
    HookRecorder();
    ~HookRecorder();
    bool Saw(const std::string& expression) const;
    static std::vector<std::pair<std::string, std::string>> s_seen;
};

// The level tag ("I " 18, "E " 24) of the first line since the mark that
// holds text; "" when none does.
std::string LevelOf(const KernelLog& log, const std::string& text);

}  // namespace test
