#pragma once
// SgProjectorNode: a projected light of the projectors server. Properties
// 10240 (a word kept for the server) and 10241 (the range, a float); the
// box is ±range as the server answers it.
#include "scene/SgNode.h"

class SgProjectorNode : public SgNode
{
    DECLARE_RTCLASS(SgProjectorNode)
public:
    SgProjectorNode();
    SgProjectorNode(const SgProjectorNode& other);
    ~SgProjectorNode() override;

    Object* Clone() override;
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    ResourceServer* GetServer() override;
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;
    void UpdateBoundingBox() override;

    // In the order of properties 10240, 10241.
    struct Words
    {
        int32_t projectorWord = 0;
        float range = 10.0f;
    } m_words;
};
