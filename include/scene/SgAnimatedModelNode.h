#pragma once
// SgAnimatedModelNode: draws and animates an item of the animated models
// server.
//
// The node registers with its server for its whole life (OnNodeAdded in
// both constructors, OnNodeRemoved in the destructor); the server keeps the
// node's model instance in user word 1. The node plays the actions of
// m_sequences; each change of them is handed to the server through
// SetItemParam with a SequenceParamRecord.
//
// Properties 8704-8721 (see the .cpp's table); 8707 reads a pointer to the
// skin selection, not the number. The obstacle of 8717 is a counted
// collision proxy made by the server host; the node holds one reference
// while it exists, and 8718 reads it as a GeomUserData*.
#include "models/AnimatedModelInstance.h"
#include "scene/NodeRecords.h"
#include "scene/SgNode.h"

class AnimatedModel;
class GeomUserData;

enum AnimatedNodeProperty
{
    ANODE_PROP_ACTION = 8704,
    ANODE_PROP_SKIN = 8706,
    ANODE_PROP_SKIN_CONFIG = 8707,
    ANODE_PROP_SEQUENCE = 8708,
    ANODE_PROP_ACTION_ONLY = 8709,
    ANODE_PROP_SEQUENCES = 8710,
    ANODE_PROP_ADD_SEQUENCE = 8711,
    ANODE_PROP_REMOVE_SEQUENCE = 8712,
    ANODE_PROP_FORWARD = 8713,
    ANODE_PROP_USER_OBJECT = 8714,
    ANODE_PROP_REPLAY = 8715,
    ANODE_PROP_WHEEL = 8716,
    ANODE_PROP_PASSABLE = 8717,
    ANODE_PROP_OBSTACLE = 8718,
    ANODE_PROP_LAST_UPDATE = 8719,
    ANODE_PROP_UPRIGHT = 8720,
    ANODE_PROP_CAST_SHADOW = 8721,
};

class SgAnimatedModelNode : public SgNode
{
    DECLARE_RTCLASS(SgAnimatedModelNode)
public:
    SgAnimatedModelNode();
    SgAnimatedModelNode(const SgAnimatedModelNode& other);
    ~SgAnimatedModelNode() override;

    Object* Clone() override;
    // "skin" and "cfg" through 8706 and 8707, then "CastShadow".
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    // The item, then "ndmAction", the model's passable default overridden
    // by "passable", and 8704 with the action.
    bool Link(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    ResourceServer* GetServer() override;
    int UpdateXForms(bool checkChanged, bool force) override;
    // Animates the item at a rate chosen by the node's size on screen.
    int Update(int elapsed, int now) override;
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;
    void UpdateBoundingBox() override;

    // The item's model (server query 16394), null without item or model.
    AnimatedModel* GetModel();

    int32_t m_action = 0;                // "ndmAction"
    SequenceList m_sequences = SequenceList(1, 0);// the actions the server plays
    void* m_userObject = nullptr;        // 8714: bones that get no effect
    int32_t m_skin = 0;                  // "skin"
    SkinSelection m_skinState;           // "cfg" is its skinNumber
    bool m_wheelModel = false;
    bool m_castShadow = true;            // "CastShadow"
    int32_t m_lastUpdateFrame = -100;
    int32_t m_lastUpdateTime = -1000;
    int32_t m_updateInterval = -1;       // frames between animation updates
    bool m_passable = false;             // "passable"
    GeomUserData* m_obstacle = nullptr;  // one reference held
    bool m_upright = true;               // may be drawn as an impostor

private:
    void Register();
    void CallServer(int code, int32_t action, const SequenceList* list);
    void SetPassable(bool passable);
    bool SetSkinConfig(int32_t value);
};
