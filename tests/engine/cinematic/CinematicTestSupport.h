#pragma once
// Cinematic tests' helpers: a recording application host (zooms, lines,
// crosses, fonts, texts, path copies through a player of the test's own), a
// small table of physical objects behind the player's id lookup, the
// registered class record, and the console's lines since a mark.
#include "Cinematic/Cinematic.h"
#include "Cinematic/CinematicObjects.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/servers/SceneServers.h"
#include "scene/servers/ServerHost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace test {

// "%.3f" joined by spaces, for recorded calls.
std::string Numbers(std::initializer_list<float> values);
std::string Colour(uint32_t colour);

class CinematicHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return withDevice ? &device : nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }

    void SetZoom(float zoom) override { zooms.push_back(zoom); }
    bool CopyCameraPath(const CStr& name, CameraPath& out) override
    {
        return player ? player->CopyPath(name, out) : false;
    }
    // "line x y z  x y z colour"
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override;
    // "cross x y z half colour"
    void DrawCross(const CVector& point, float halfSize, uint32_t colour) override;
    // "font face height style codePage"
    void SelectUIFont(const CStr& face, float height, int style, int codePage) override;
    // "text x y colour text flags font"
    int DrawText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) override;

    SceneServers servers;
    RecordingRenderDevice device;
    bool withDevice = false;
    Cinematic* player = nullptr;
    std::vector<float> zooms;
    std::vector<std::string> calls;
};

// Physical objects by id: each id answers its pose until removed.
class ObjectTable : public CinematicObjects
{
public:
    struct Pose
    {
        CVector position;
        Quaternion rotation;
    };
    bool GetPhysicObjPose(int id, CVector& position, Quaternion& rotation) override;

    std::map<int, Pose> objects;
    std::vector<int> asked;  // every id looked up, in order
};

// Sets the host and the object table while a test runs; registers the
// class record once.
class CinematicTest : public ::testing::Test
{
protected:
    CinematicTest();
    ~CinematicTest() override;

    // The fixture file's absolute path.
    static std::string Data(const std::string& name);
    // Lines the console printed since the fixture started (or the last
    // call), the unfinished line included.
    std::vector<std::string> ConsoleLines();

    CinematicHost host;
    ObjectTable objects;
    Cinematic player;

private:
    ServerHost* m_previousHost;
    CinematicObjects* m_previousObjects;
    int m_consoleMark;
};

// Components within 1e-4; q and -q are the same rotation.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b);
::testing::AssertionResult SameVector(const CVector& a, const CVector& b, float tolerance = 1e-4f);

}  // namespace test
