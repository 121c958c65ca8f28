#pragma once
// The animated models server's drawing tests: a model node that answers
// the properties the passes read, a server whose items the test makes in
// memory, and a world whose colours, shadow intensity and impostor flag the
// test sets.
#include "../SceneTestSupport.h"
#include "models/AnimatedModelInstance.h"
#include "../../models/ModelRenderFixture.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/MeshMaterialManager.h"
#include "scene/servers/StatGroup.h"

#include <memory>
#include <string>
#include <vector>

namespace test {

class PassNode : public SgNode
{
public:
    bool GetPropertyRaw(int id, void* value) override
    {
        switch (id)
        {
        case 0x1108:
            std::memcpy(value, &m_itemId, sizeof m_itemId);
            return true;
        case 0x2202:
            std::memcpy(value, &skin, sizeof skin);
            return true;
        case 0x2203:
        {
            SkinSelection* p = &selection;
            std::memcpy(value, &p, sizeof p);
            return true;
        }
        case 0x2210:
            std::memcpy(value, &impostorAllowed, 1);
            return true;
        default:
            return SgNode::GetPropertyRaw(id, value);
        }
    }
    // Puts the node at p with no rotation.
    void Place(const CVector& p, float scale = 1.0f)
    {
        m_worldMatrix = CMatrix::Identity();
        m_worldMatrix.m[0][0] = m_worldMatrix.m[1][1] = m_worldMatrix.m[2][2] = scale;
        m_worldMatrix.m[3][0] = p.x, m_worldMatrix.m[3][1] = p.y, m_worldMatrix.m[3][2] = p.z;
        m_worldPosition = p;
        m_boundCentre = p;
        m_scale = CVector(scale, scale, scale);
    }

    int32_t skin = 0;
    uint8_t impostorAllowed = 1;
    SkinSelection selection;
};

class PassWorld : public FakeWorld
{
public:
    uint32_t GetDiffuseColor() override { return 0x336699; }
    uint32_t GetAmbientColor() override { return 0xFF0000; }
    uint32_t GetPlantColor() override { return 0x00FF00; }
    uint32_t GetSpecularColor() override { return 0x0000FF; }
    float GetShadowIntensity() override { return shadowIntensity; }
    bool AreImpostorsValid() override { return impostorsValid; }
    void SetImpostorsValid(bool valid) override { impostorsValid = valid; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }

    float shadowIntensity = 1.0f;
    bool impostorsValid = true;
};

class PassHost : public FakeHost
{
public:
    StatGroupRegistry* GetStatGroups() override { return &groups; }
    void SelectUIFont(const CStr& face, float height, int, int codePage) override
    {
        fonts.push_back(std::string(face.c_str()) + " " + std::to_string(int(height)) + " " + std::to_string(codePage));
    }
    int DrawText(float, float, uint32_t, const CStr& text, int, int) override
    {
        texts.push_back(text.c_str());
        return 1;
    }
    void DrawLine(const CVector&, const CVector&, uint32_t colour) override { lineColours.push_back(colour); }
    void DrawTriangle(const CVector&, const CVector&, const CVector&, uint32_t) override { ++triangles; }
    void DrawBox(const CVector& lo, const CVector& hi, uint32_t) override { boxes.push_back({lo, hi}); }

    StatGroupRegistry groups;
    std::vector<std::string> fonts;
    std::vector<std::string> texts;
    std::vector<uint32_t> lineColours;
    int triangles = 0;
    std::vector<std::pair<CVector, CVector>> boxes;
};

class PassServer : public AnimatedModelsServer
{
public:
    int Add(AnimatedModelItem* item, const char* name)
    {
        m_items.push_back(ResourceItem(item, CStr(""), CStr(""), CStr(name)));
        return static_cast<int>(m_items.size()) - 1;
    }
};

class ModelPassTest : public SceneTest
{
protected:
    ModelPassTest();
    ~ModelPassTest() override;

    // A model of the given meshes with one set of `materials` plain
    // materials; owned by the item it goes into.
    AnimatedModel* NewModel(const std::vector<MeshSpec>& meshes, int materials = 1);
    // An item of `levels` models, each a copy of the meshes.
    int NewItem(const std::vector<MeshSpec>& meshes, int levels = 1, int materials = 1, const char* name = "unit");
    // A node of item id at p, drawing its level-0 model's meshes.
    PassNode* NewNode(int id, const CVector& p, float scale = 1.0f);
    std::vector<std::string> Lines() const;
    RecordingRenderDevice& device() { return passHost.device; }

    PassHost passHost;
    PassWorld passWorld;
    std::unique_ptr<PassServer> server;
    std::vector<std::unique_ptr<PassNode>> nodes;
    RenderDevice* previousModelDevice = nullptr;
};

}  // namespace test
