#pragma once
// Npc: a non-player character standing in a town's building, the person
// the player talks to. It carries what the dialogue interface shows (model,
// skin, configuration, kind, its greeting replies, how often it was spoken
// to) and answers the dialogue scripts whether its town has dynamic quests
// to offer (barmen only).
//
// The npc the player talks to is published to the scripts as the kernel's
// named object "g_CurrentNpc"; an npc that goes away while it is the
// current one takes the name with it, so no script reaches a freed npc.
// Made only through the prototype info.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"

#include <vector>

enum NpcType
{
    NPC_BARMAN = 0,
    NPC_CLIENT = 1,
};

class NpcPrototypeInfo : public PrototypeInfo
{
public:
    // Npcs are not updated unless the prototype asks for it.
    NpcPrototypeInfo();
    Obj* CreateObject() override;
};

class Npc : public Obj
{
    DECLARE_RTCLASS(Npc)
public:
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;

    static const ScriptMethodBinding s_scriptMethods[];

    // The model name from the global property "BarmenModelName".
    explicit Npc(const NpcPrototypeInfo* info);
    ~Npc() override;

    Object* Clone() override;
    NpcPrototypeInfo* GetPrototypeInfo() const override;

    // "ModelName" 44, "skin" 45, "cfg" 46, "helloReplyNames" 47, "NpcType"
    // 48, saved when they differ from "mask1", "0", "0", "", "CLIENT".
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    // Obj's, then "SpokenCount" (always written; read when present).
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    void PostLoadStep1() override {}

    // A barman asks the first town among his ancestors whether it hires
    // any dynamic quest; a client never has any.
    bool HasDynamicQuests() const;
    // A barman: whether a town among his ancestors hires a live quest that
    // is still NOT_TAKEN.
    bool HasNotTakenDynamicQuests() const;

    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    const CStr& GetModelName() const { return m_modelName; }
    int GetSkin() const { return m_skin; }
    int GetCfg() const { return m_cfg; }
    const NameList& GetHelloReplyNames() const { return m_helloReplyNames; }
    int GetSpokenCount() const { return m_spokenCount; }
    void SetSpokenCount(int count) { m_spokenCount = count; }

    // The npc in conversation; null for none. Keeps "g_CurrentNpc" in step.
    static void SetCurrentNpc(Npc* npc);
    static Npc* GetCurrentNpc();

private:
    int m_type = NPC_CLIENT;
    CStr m_modelName;
    int m_skin = 0;
    int m_cfg = 0;
    NameList m_helloReplyNames;
    int m_spokenCount = 0;
};

extern Npc* g_CurrentNpc;
