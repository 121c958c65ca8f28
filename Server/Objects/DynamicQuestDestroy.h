#pragma once
// DynamicQuestDestroy: kill a named enemy vehicle of the hirer. The
// target's death completes a taken quest whoever killed it, and forgets an
// offered one; a hirer that is no longer alive, a target that is gone or a
// hirer and target that stop being enemies forget it at the next update.
//
// The class keeps one pool of names for the vehicles its targets are given;
// the scene file carries it ("TargetNamesForDestroy", attribute "Names")
// through TargetNames(), the pool's IDestroyQuestNames.
#include "Server/Objects/DynamicQuest.h"

#include <vector>

class DynamicQuestDestroyPrototypeInfo : public DynamicQuestPrototypeInfo
{
public:
    // "MinReward", then "TargetSchwarzPart".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_targetSchwarzPart = 0.0f;  // share of the target's worth paid; default 0
};

class DynamicQuestDestroy : public DynamicQuest
{
    DECLARE_RTCLASS(DynamicQuestDestroy)
public:
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;

    explicit DynamicQuestDestroy(const DynamicQuestDestroyPrototypeInfo* info);

    DynamicQuestDestroyPrototypeInfo* GetPrototypeInfo() const override;
    // GE_OBJECT_DIE of the target.
    int ProcessEvent(const GameEventRecord& event) override;
    // Obj's, then the target watch.
    void Update(float frameTime, int updateMode) override;
    int GetKind() const override { return DYNAMIC_QUEST_DESTROY; }
    // Subscribes to the target's death once the target is known.
    void SetUp() override;
    // max(MinReward, trunc(TargetSchwarzPart x the target's worth)); 0
    // without a player vehicle.
    int ComputeReward() override;

    // ---- the class's name pool
    // Empties the pool and, with a node, fills it from "Names" (split at
    // spaces; empty pieces are dropped).
    static void LoadTargetNames(XmlDocument* doc, XmlNode* element);
    static void SaveTargetNames(XmlDocument* doc, XmlNode* element);
    static bool HasTargetNames();
    // Draws a name out of the pool; from an empty pool a made-up one,
    // "DynamicQuestDestroyTarget" + a random number.
    static CStr TakeTargetName();
    static NameList& GetTargetNames();
    // The pool as the scene file reads and writes it.
    static IDestroyQuestNames& TargetNames();
};
