#pragma once
// Trigger: an invisible game object that ties game events of named objects
// to a piece of level script. It subscribes to the events its definition
// (an element of the level's triggers file) names; an event that arrives
// while it waits notes who caused it, and the next update calls the
// trigger's Lua function with the trigger as its one argument. Scripts keep
// counters and named variables in it and change its subscriptions.
//
// The script body is compiled once, at load, into a Lua function stored as
// the global "trigger" + object name; the name is never part of the Lua
// source, so any name works and loading runs nothing of the body. A body
// that does not compile, or fails while running, is logged and never runs
// again; the trigger still takes events.
//
// Made only through its prototype (the class record's create function and
// Clone refuse with an assertion).
//
// Sections: Trigger.cpp (definition, script, activation, update),
// Trigger_events.cpp (event handling), Trigger_xml.cpp (object and runtime
// XML), Trigger_script.cpp (script methods).

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"

#include <map>
#include <vector>

class TriggerPrototypeInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override;
};

enum TriggerState
{
    TS_EVENTWAIT = 0,  // waiting for an event
    TS_ACTION = 1,     // an event arrived; the script runs at the next update
    TS_OFF = 2,        // switched off
};

class Trigger : public Obj, public ITrigger
{
    DECLARE_RTCLASS(Trigger)
public:
    // One subscription: the event code and the object whose event is
    // wanted (for GE_TIME_PERIOD, what was passed as the object name).
    struct EventEntry
    {
        int m_eventId;
        CStr m_objName;
    };
    typedef std::map<CStr, AIParam, std::less<CStr>, KernelAllocator<std::pair<const CStr, AIParam>>> VarMap;
    typedef std::vector<int, KernelAllocator<int>> IdList;
    typedef std::vector<EventEntry, KernelAllocator<EventEntry>> EventList;

    static const ScriptMethodBinding s_scriptMethods[];

    explicit Trigger(const PrototypeInfo* info);

    Object* Clone() override;
    int ProcessEvent(const GameEventRecord& event) override;
    bool IsUpdatedInCinematic() const override { return true; }
    void Update(float frameTime, int updateMode) override;
    bool CanHaveChild(const rtClass* childClass) const override;

    // "Belong" and "PrototypeId" again, never saved.
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }

    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // ---- ITrigger
    // Unless a saved state was loaded, "active" = "0" switches it off; then
    // the "event" children in order and the "script" child. Without a
    // script the trigger is switched off.
    void LoadDefinition(XmlDocument* doc, XmlNode* element) override;
    int GetTriggerState() const override { return m_state; }
    bool HasScript() const override { return !m_functionName.empty(); }
    // Zeroes the count, waits, arms the two timers, subscribes to the
    // events of the named objects (a missing object is logged and
    // skipped) and tells its own subscribers GE_OBJECT_ACTIVATED.
    void Activate() override;

    // Switches off, unsubscribes from the named objects and tells its own
    // subscribers GE_OBJECT_DEACTIVATED.
    void Deactivate();
    // Unregistered event names are ignored. Nothing is posted: the entry
    // takes effect at the next Activate.
    void AddEvent(const CStr& eventName, const CStr& objName);
    // Removes every entry of the event; the subscriptions stay.
    void DelEvent(const CStr& eventName);
    // Removes the entries of the event for the object (every entry for
    // GE_TIME_PERIOD) and unsubscribes from that object.
    void DelEventObj(const CStr& eventName, const CStr& objName);
    void AddTriggeredObjectID(int objId) { m_objectIds.push_back(objId); }
    // -1 outside the list.
    int GetTriggeredObjectID(int index) const;
    int GetTriggeredObjectAmount() const { return int(m_objectIds.size()); }
    void RecordCallEvent(const GameEventRecord& event);
    // Find-or-insert: a missing name is inserted undefined.
    AIParam& Var(const CStr& name) { return m_vars[name]; }
    void SetVar(const CStr& name, const AIParam& value) { m_vars[name] = value; }

    int GetCount() const { return m_count; }
    int IncCount() { return ++m_count; }
    void SetState(int state) { m_state = state; }
    int GetCallEventId() const { return m_callEventId; }
    const CStr& GetCallObjName() const { return m_callObjName; }
    int GetCallObjId() const { return m_callObjId; }
    const CStr& GetFunctionName() const { return m_functionName; }
    bool IsScriptCompiled() const { return m_scriptCompiled; }
    const EventList& GetEvents() const { return m_events; }
    const IdList& GetTriggeredObjects() const { return m_objectIds; }
    const VarMap& GetVars() const { return m_vars; }
    float GetPeriod() const { return m_period; }
    unsigned GetFramesToPass() const { return m_framesToPass; }

private:
    void CompileScript(XmlDocument* doc, XmlNode* element);
    void ReadEventElement(XmlNode* element);
    // GE_UNSUBSCRIBE of the event to the object of the name, when it exists.
    void UnsubscribeFrom(int eventId, const CStr& objName);
    void PostTimer(int eventId);
    // The firing step: in TS_EVENTWAIT, TS_ACTION and the cause noted.
    void Fire(const GameEventRecord& event);
    void AppendUnique(int id);

    VarMap m_vars;
    int m_state = TS_EVENTWAIT;
    bool m_stateLoaded = false;
    int m_count = 0;
    float m_period = 1.0f;        // seconds of the GE_TIME_PERIOD timer
    unsigned m_framesToPass = 0;  // frames of the GE_FRAMES_PASSED timer
    CStr m_flyPath;               // what a GE_START_CINEMATIC_FLY must carry
    int m_idForCinema = -1;       // what a GE_START_CINEMATIC_MSG must carry
    bool m_scriptCompiled = false;
    CStr m_functionName;  // the Lua global of the compiled script
    IdList m_objectIds;   // who triggered it since the script last ran
    EventList m_events;
    int m_callEventId = 0;
    CStr m_callObjName;
    int m_callObjId = -1;
    bool m_canUpdate = false;  // set by the first update above 0.001 s
};
