#pragma once
// Game-logic tests' fixture pieces: an application host that records what
// the game logic asks of it, a resource server of named models behind the
// client's item ids, and XML built from text.
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/SceneServers.h"
#include "scene/servers/ServerHost.h"

#include <string>
#include <vector>

namespace test {

// Names only: item i is the i-th name added.
class NamedModels : public ResourceServer
{
public:
    int AddItem(const char* fileRef, const char* name) override;
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(std::vector<ResourceItemRef, KernelAllocator<ResourceItemRef>>&) override {}
};

// Installed as the server host while it lives; the animated-models slot
// holds `models`.
class GameHost : public ServerHost
{
public:
    GameHost();
    ~GameHost() override;
    RenderDevice* GetRenderDevice() override { return nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    int GetDifficultyLevel() override
    {
        ++difficultyAsked;
        return difficulty;
    }

    NamedModels models;
    SceneServers servers;
    int difficulty = 0;
    int difficultyAsked = 0;

private:
    ServerHost* m_previous;
};

// The document parsed from text, and its first element of a name.
ref_ptr<XmlDocument> ParseXml(const std::string& text);
ref_ptr<XmlNode> FirstElement(XmlDocument* doc, const char* name);
// The document saved as bytes.
std::string SaveXml(XmlDocument* doc);

}  // namespace test
