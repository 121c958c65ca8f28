#pragma once
// Game-logic tests' fixture pieces: an application host that records what
// the game logic asks of it, a resource server of named models behind the
// client's item ids, and XML built from text.
#include "core/ClientItemsHost.h"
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

// The client's item ids of the animated models in `models` (game units),
// as the game client answers them.
class ModelItems : public ClientItemsHost
{
public:
    explicit ModelItems(ResourceServer* models) : m_models(models) {}
    int GetItemId(const CStr& name) override;
    CStr GetItemName(int id) override;
    float GetGroundHeight(float, float) override { return 0; }
    float GetUnitProperty3008(int, int) override { return 0; }
    float GetUnitProperty3009(int, int) override { return -1; }

private:
    ResourceServer* m_models;
};

// Installed as the server host (and its models as the client's items) while
// it lives; the animated-models slot holds `models`.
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
    ModelItems m_items{&models};
    ServerHost* m_previous;
    ClientItemsHost* m_previousItems;
};

// The document parsed from text, and its first element of a name.
ref_ptr<XmlDocument> ParseXml(const std::string& text);
ref_ptr<XmlNode> FirstElement(XmlDocument* doc, const char* name);
// The document saved as bytes.
std::string SaveXml(XmlDocument* doc);

}  // namespace test
