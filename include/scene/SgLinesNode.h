#pragma once
// SgLinesNode: a line icon of the marker icons server drawn on the ground.
// Properties 9984 (colour) and 9985 (half size, also the box).
#include "scene/SgNode.h"

class SgLinesNode : public SgNode
{
    DECLARE_RTCLASS(SgLinesNode)
public:
    SgLinesNode() {}
    SgLinesNode(const SgLinesNode& other) : SgNode(other), m_words(other.m_words) {}

    Object* Clone() override;
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    ResourceServer* GetServer() override;
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;
    void UpdateBoundingBox() override;

    struct Words
    {
        int32_t colour = -1;
        int32_t size = 5;
    } m_words;
};
