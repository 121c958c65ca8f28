/*
 * Builds the inputs for the static model tests and controls when the recording device's vertex
 * locks fail. StaticModelBytes writes a stream by a fixed rule and LoadedIndices works out from
 * the same rule what a load must give, so the two have to change together. Fixtures pass through
 * FixtureText before InstallFixture writes them, and HasMessage compares whole messages as cut by
 * Messages.
 */
#include "StaticModelsTestSupport.h"

#include "GsmBuilder.h"

#include <gtest/gtest.h>

namespace test {

void* StaticDevice::LockVertexBuffer(int buffer, int count, int* first, int flags)
{
    void* memory = RecordingRenderDevice::LockVertexBuffer(buffer, count, first, flags);
    // Tested before the count drops: from 2, two locks succeed and the third finds 0 and fails.
    // The count then stays at 0, so later locks fail too.
    bool fail = failVertexLocks || vertexLocksBeforeFailure == 0;
    if (vertexLocksBeforeFailure > 0)
        --vertexLocksBeforeFailure;
    if (!fail || !memory)
        return memory;
    // The base lock succeeded, so it must be undone before reporting failure.
    UnlockBuffer(buffer);
    return nullptr;
}

float StaticDevice::GetMaxNPatchLevel()
{
    RecordingRenderDevice::GetMaxNPatchLevel();
    return maxNPatchLevel;
}

std::string StaticModelBytes(uint32_t vertices, uint32_t triangles)
{
    std::vector<GsmVertex> v(vertices);
    for (uint32_t i = 0; i < vertices; ++i)
        v[i] = {float(i), float(2 * i), float(3 * i), 0, 1, 0, float(i), -float(i)};
    std::vector<GsmTriangle> t(triangles);
    // With 4 vertices triangle 1 is (3, 0, 1); vertices must not be 0 when there are triangles.
    for (uint32_t k = 0; k < triangles; ++k)
        t[k] = {uint16_t((3 * k) % vertices), uint16_t((3 * k + 1) % vertices), uint16_t((3 * k + 2) % vertices)};
    return GsmStream(3, vertices, triangles, 0, "t.tga", GsmVertices(v), GsmTriangles(t));
}

std::vector<uint16_t> LoadedIndices(uint32_t vertices, uint32_t triangles)
{
    std::vector<uint16_t> out;
    for (uint32_t k = 0; k < triangles; ++k)
    {
        out.push_back(uint16_t((3 * k + 2) % vertices));
        out.push_back(uint16_t((3 * k + 1) % vertices));
        out.push_back(uint16_t((3 * k) % vertices));
    }
    return out;
}

std::string FixtureText(const std::string& name, const std::string& dir)
{
    std::string text = ReadFile(std::string(PV_TEST_DATA) + "/staticmodels/" + name);
    // The search resumes behind the inserted dir, so a marker inside dir is not replaced again.
    for (size_t at = text.find("@DIR@"); at != std::string::npos; at = text.find("@DIR@", at + dir.size()))
        text.replace(at, 5, dir);
    return text;
}

std::string InstallFixture(const std::string& name, const std::string& dir)
{
    std::string path = dir + "/" + name;
    WriteFile(path, FixtureText(name, dir));
    return path;
}

std::vector<std::string> Messages(const KernelLog& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log.Since())
    {
        size_t bracket = line.find(']');
        // Lines too short to reach the message are dropped.
        if (bracket != std::string::npos && bracket + 16 <= line.size())
            out.push_back(line.substr(bracket + 16));
    }
    return out;
}

bool HasMessage(const KernelLog& log, const std::string& message)
{
    for (const std::string& m : Messages(log))
        if (m == message)
            return true;
    return false;
}

}  // namespace test
