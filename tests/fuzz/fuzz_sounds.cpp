// The music and sounds servers on arbitrary files: the input is cut at the
// first two "\n====\n" into a sounds file, a music list and a servers file,
// which is loaded through the data server with both servers on a recording
// sound device, loaded a second time (the reconciling path), played and
// released.
#include "FuzzSupport.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/RecordingRenderDevice.h"
#include "plugins/RecordingSoundDevice.h"
#include "scene/servers/DataServer.h"
#include "scene/servers/MusicServer.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/SoundsServer.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Each input becomes three temporary files: the client's settings are pointed at the first two,
// and a DataServer loads the third through this host. The host only borrows the servers: its slots
// hold raw pointers, while unique_ptrs in the entry point own them. The settings are written
// before the servers are created, and the previous host returns only after both servers are
// destroyed.
class FuzzHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &render; }
    SoundDevice* GetSoundDevice() override { return &sound; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }

    RecordingRenderDevice render;
    RecordingSoundDevice sound;
    SceneServers servers;
};

// Returns the text from at up to the next cut and moves at past it. With no cut left it takes the
// rest and sets at to the input's size, so later pieces are empty.
std::string Piece(const std::string& input, size_t& at)
{
    static const char kCut[] = "\n====\n";
    size_t end = input.find(kCut, at);
    std::string piece = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // sizeof counts the closing zero, hence the - 1: the cut is 6 characters long, so one found at
    // 1 moves at to 7.
    at = end == std::string::npos ? input.size() : end + sizeof kCut - 1;
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    const std::string& soundsPath = FuzzFile("sounds");
    const std::string& musicPath = FuzzFile("music");
    const std::string& serversPath = FuzzFile("servers");
    WriteFuzzFile(soundsPath, Piece(input, at));
    WriteFuzzFile(musicPath, Piece(input, at));
    // The last file takes all that remains, further cuts included.
    WriteFuzzFile(serversPath, input.substr(at));

    Client* client = g_Kernel->GetClient();
    client->snd_Enable.SetFromString("yes", true);
    client->mus_Enable.SetFromString("yes", true);
    client->snd_pathToSounds.SetFromString(soundsPath.c_str(), true);
    client->snd_pathToMusic.SetFromString(musicPath.c_str(), true);

    FuzzHost host;
    // Nothing here reads back the recorded calls, so both devices run with recording off.
    host.sound.SetRecording(false);
    host.render.SetRecording(false);
    ServerHost* previous = SetServerHost(&host);
    {
        std::unique_ptr<ResourceServer> music(CreateMusicServer());
        std::unique_ptr<ResourceServer> sounds(CreateSoundsServer());
        if (music && sounds)
        {
            music->Init();
            host.servers.music = music.get();
            host.servers.sounds = sounds.get();
            DataServer loader(host);
            loader.LoadServers(serversPath.c_str(), false);
            loader.LoadServers(serversPath.c_str(), false);
            // Goes one id past each end: with two items it plays -1, 0, 1 and 2.
            for (int id = -1; id <= music->GetItemCount(); ++id)
            {
                MusicPlayParams play;
                music->RenderItem(id, &play);
            }
            for (int id = 0; id < sounds->GetItemCount(); ++id)
            {
                int32_t first = 0;
                sounds->QueryItem(id, SOUND_QUERY_FIRST_SOUND, &first);
            }
            sounds->RenderItem(-3, nullptr);
        }
        // Empties the slots while the servers still exist; the unique_ptrs destroy them at the end
        // of this block.
        host.servers = SceneServers();
    }
    SetServerHost(previous);
    return 0;
}
