#pragma once
// SgSpriteNode: a ground sprite of the sprites server, turned, tinted and
// animated. Properties 9216 … 9221 are its six words; the world file
// carries them as unsigned decimals.
#include "scene/SgNode.h"

class SgSpriteNode : public SgNode
{
    DECLARE_RTCLASS(SgSpriteNode)
public:
    SgSpriteNode() {}
    SgSpriteNode(const SgSpriteNode& other) : SgNode(other), m_words(other.m_words) {}

    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    ResourceServer* GetServer() override;
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;
    void UpdateBoundingBox() override;

    // Animation cycles since the start at scene time now (0 for a period
    // that is not positive); at most 1 unless looped.
    float Phase(uint32_t now) const;
    // The angle drawn at now, radians.
    float Angle(uint32_t now) const;

    // In the order of properties 9216 … 9221.
    struct Words
    {
        int32_t mode = 0;          // "sprMode"
        int32_t colour = -1;       // "sprColor"
        int32_t timeStarted = 0;   // "sprTimeStarted", scene ms
        int32_t period = 1500;     // "sprIfps", ms of one cycle
        int32_t spinPeriod = 0;    // "sprAngularSpeed", ms of a turn; 0 the rotation's angle
        int32_t looped = 1;        // "sprLooped"
    } m_words;
};
