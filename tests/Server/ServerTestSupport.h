#pragma once
// Game-logic tests' fixture pieces: an application host that records what
// the game logic asks of it, and elements of XML documents (documents to
// and from text come from the core tests' XmlTestSupport.h).
#include "core/XmlTestSupport.h"
#include "scene/servers/SceneServers.h"
#include "scene/servers/ServerHost.h"

#include <string>

namespace test {

// Installed as the server host while it lives.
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

    SceneServers servers;
    int difficulty = 0;
    int difficultyAsked = 0;

private:
    ServerHost* m_previous;
};

// The document's first element of a name (a cursor that is null when
// there is none).
ref_ptr<XmlNode> FirstElement(XmlDocument* doc, const char* name);

}  // namespace test
