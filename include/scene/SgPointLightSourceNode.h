#pragma once
// SgPointLightSourceNode: a point light of the lights server. Properties
// 8448 and 8450 are words kept for the server, 8449 the radius (a float);
// the box is ±radius as the server answers it.
#include "scene/SgNode.h"

class SgPointLightSourceNode : public SgNode
{
    DECLARE_RTCLASS(SgPointLightSourceNode)
public:
    SgPointLightSourceNode();
    SgPointLightSourceNode(const SgPointLightSourceNode& other);
    ~SgPointLightSourceNode() override;

    Object* Clone() override;
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    ResourceServer* GetServer() override;
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;
    void UpdateBoundingBox() override;

    // In the order of properties 8448 … 8450.
    struct Words
    {
        int32_t lightWord0 = -1;
        float radius = 10.0f;
        int32_t lightWord2 = -1;
    } m_words;
};
