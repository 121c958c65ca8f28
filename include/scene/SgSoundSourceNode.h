#pragma once
// SgSoundSourceNode: a positioned sound of the sounds server. Drawing it
// plays it; Finish moves it on to its end part. Properties 9728 … 9733 are
// its words (9732 sets the voice's volume, 9733 plays). Never picked.
#include "scene/SgNode.h"

class SgSoundSourceNode : public SgNode
{
    DECLARE_RTCLASS(SgSoundSourceNode)
public:
    SgSoundSourceNode();
    SgSoundSourceNode(const SgSoundSourceNode& other);
    ~SgSoundSourceNode() override;

    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    ResourceServer* GetServer() override;
    bool IsFinished() override;
    void Finish() override;
    void Restart() override;
    float IntersectRay(const CVector& origin, const CVector& direction, SgNode** hit, void* reserved) override;
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;
    void UpdateBoundingBox() override;

    bool Play();

    // In the order of properties 9728 … 9733.
    struct Words
    {
        int32_t looped = 1;      // "looped"
        int32_t voice = -1;      // the playing voice, -1 none
        int32_t soundWord2 = 0;
        int32_t baseVolume = 0;
        int32_t volume = 1;      // the integer 1 until a float factor is stored
        int32_t playRequest = 1;
    } m_words;
    int32_t m_part = 0;          // 0 main, 1 second part, 2 end part
    int32_t m_finishChecks = 0;
};
