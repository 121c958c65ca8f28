#pragma once
// Level tests' helpers: the class record registered while a test runs, a
// recording application host for the loading progress, and a description
// file read back as its (section, key, value) entries in file order.
#include "level/Level.h"
#include "scene/servers/SceneServers.h"
#include "scene/servers/ServerHost.h"

#include <string>
#include <vector>

namespace test {

// Records the progress display and the UI strings asked for.
class ProgressHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    CStr GetString(const char* id) override
    {
        strings.push_back(id);
        return CStr("<") + id + ">";
    }
    void Progress(int percent, const char* text) override
    {
        progress.push_back(std::to_string(percent) + " " + text);
    }

    SceneServers servers;
    std::vector<std::string> strings;
    std::vector<std::string> progress;
};

// "SECTION/KEY=value" for every key of an options file, in file order; a
// key without text has an empty value. Empty when the file does not parse.
std::vector<std::string> DescriptionEntries(const std::string& path);

std::string LevelData(const std::string& name);

}  // namespace test
