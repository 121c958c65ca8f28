#pragma once
// DynamicQuest: the base of the generated jobs a hirer (as a rule a town)
// offers the player about a target: destroy it, reach it, escort a caravan
// to it, buy peace with its side, or hunt the hirer's enemies for a season.
// Each quest is a game object of the container, saved with the others; it
// watches its target through events and its update and pays the player
// when it completes.
//
// Statuses change with their effects only through SetStatus: a finished
// quest (COMPLETE, FAILED, FORGOTTEN) never changes again, so nothing is
// paid twice. The property "status" sets the field directly, without
// effects (a saved quest is not paid again when it loads).
//
// Rewards are computed in 64 bits and clamped to the int range, so a large
// worth never turns into a negative payment.
//
// Made only through the prototype info of a kind (DynamicQuestDestroy,
// ...Reach, ...Convoy, ...Peace, ...Hunt).
#include "Server/DynamicQuestManager.h"
#include "Server/GameTime.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"

#include <cstdint>

enum DynamicQuestStatus
{
    DQ_NOT_TAKEN = 0,
    DQ_PROCESSING = 1,
    DQ_COMPLETE = 2,
    DQ_FAILED = 3,
    DQ_FORGOTTEN = 4,
};

// The first parameter of APPMSG_DYNAMIC_QUEST_NOTICE.
enum DynamicQuestNotice
{
    DQ_NOTICE_CONVOY_LOST = 0,
    DQ_NOTICE_HUNT_COMPLETE = 1,
    DQ_NOTICE_COMPLETE = 2,
    DQ_NOTICE_PEACE_OFFERED = 3,
};

class DynamicQuestPrototypeInfo : public PrototypeInfo
{
public:
    // The base keys (false when they fail), then "MinReward".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override = 0;

    int m_minReward = 0;  // lower bound of every computed reward; default 0
};

class Player;

class DynamicQuest : public Obj, public DynamicQuestObject, public IDynamicQuest
{
    DECLARE_RTCLASS(DynamicQuest)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    explicit DynamicQuest(const DynamicQuestPrototypeInfo* info);

    Object* Clone() override;
    DynamicQuestPrototypeInfo* GetPrototypeInfo() const override;
    bool CanHaveChild(const rtClass*) const override { return false; }

    // "PrototypeId", "Belong" (never saved), "targetName" 57, "hirerName"
    // 58, "status" 59, "reward" 60 (saved when they differ from the
    // defaults: empty, empty, "NOT_TAKEN", 0).
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    // "TakeGameTime" element, "HirerObjId", "TargetObjId".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // SetUp, then the changed message (66547, queued).
    void PostLoadStep1() override;

    // ---- DynamicQuestGameObject, for both bases
    int GetId() const override { return m_id; }
    CStr GetName() const override { return m_name; }
    int GetBelong() const override { return m_belong; }
    CStr Describe() const override { return Obj::Describe(); }

    // ---- DynamicQuestObject
    void SetTargetId(int id) override { m_targetId = id; }
    void SetHirerId(int id) override { m_hirerId = id; }
    void SetTargetName(const CStr& name) override { m_targetName = name; }
    void SetHirerName(const CStr& name) override { m_hirerName = name; }
    void SetReward(int reward) override { m_reward = reward; }
    CStr GetTargetName() const override { return m_targetName; }
    CStr GetHirerName() const override { return m_hirerName; }
    int GetReward() const override { return m_reward; }
    // The kind's formula; 0 without a player vehicle.
    int ComputeReward() override = 0;
    // Completes the set-up once hirer and target are known; runs first
    // with both ids still -1 and must then do nothing harmful.
    void SetUp() override = 0;

    // ---- IDynamicQuest
    // A quest in PROCESSING is forgotten.
    void OnLeaveMap() override;
    int GetStatus() const override { return m_status; }
    int GetHirerId() const override { return m_hirerId; }

    virtual void RefreshReward() {}
    virtual int GetKind() const = 0;
    // Stores the take time; kinds do this first and add their own steps.
    virtual void OnTake();

    // The one change of status with effects (see the header banner).
    void SetStatus(int status);
    void Take() { SetStatus(DQ_PROCESSING); }
    int GetTargetId() const { return m_targetId; }
    const GameTime& GetTakeGameTime() const { return m_takeGameTime; }
    int GetNotificationCode() const { return m_notificationCode; }

    // The status of the name (exact case); an unknown name is logged and
    // answers FORGOTTEN.
    static int GetStatusByName(const CStr& name);
    // "0" outside the table.
    static CStr GetStatusName(int status);

    // A 64-bit amount clamped to the int range.
    static int ClampToInt(int64_t amount);
    // trunc(x) clamped to the int range (NaN gives 0).
    static int TruncToInt(double x);
    // max(minimum, value) as the reward formulas take it.
    int AtLeastMinReward(int value) const;

protected:
    // The player object; null when there is none.
    static Player* GetPlayerObject();
    // Its vehicle; null without player or vehicle.
    static Obj* GetPlayerVehicle();
    // GE_SUBSCRIBE / GE_UNSUBSCRIBE of the event to the object, after one
    // frame.
    void SubscribeTo(int objectId, int eventId) const;
    void UnsubscribeFrom(int objectId, int eventId) const;
    // An object's worth, read as unsigned.
    static uint32_t WorthOf(Obj* object);
    // The straight distance between the hirer's and the target's positions.
    double HirerToTargetDistance() const;

    int m_reward = 0;
    GameTime m_takeGameTime;
    int m_notificationCode = DQ_NOTICE_COMPLETE;
    int m_status = DQ_NOT_TAKEN;
    int m_hirerId = -1;
    int m_targetId = -1;
    CStr m_hirerName;
    CStr m_targetName;

private:
    // Events to the player at once (no frame wait).
    void PostToPlayer(int eventId) const;
};
