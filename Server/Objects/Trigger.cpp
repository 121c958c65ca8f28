// Trigger: the class record, the definition with its script, activation,
// the subscription list and the per-frame update.
#include "Server/Objects/Trigger.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"

#include <algorithm>

namespace {

// Turns a trigger's XML definition into a list of event entries and a compiled Lua function, then
// runs that function when an event has fired the trigger. Activate walks m_events and posts timers
// to the trigger itself and subscription requests to the named objects, all through
// g_ProcessManager. An arriving event moves m_state from TS_EVENTWAIT to TS_ACTION, and Update
// moves it back and calls the function. The definition must therefore be loaded before activation,
// and changes to m_events alone subscribe to nothing.
const char kTriggerErrorBanner[] = "***************** TRIGGER ERROR *******************";

// The body runs as the function's code; the first line takes the trigger
// argument, so the body's own lines count from 2, as scripters expect.
const char kScriptPrologue[] = "local trigger = ...\n";

Object* CreateTriggerDirectly()
{
    // A negated string literal is false, so the assertion fails whenever it is reached and shows
    // the text; null is the answer if execution continues.
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* TriggerBase()
{
    return Obj::GetStaticClass();
}

// Without a process manager every name counts as unknown, so AddEvent, DelEvent and DelEventObj
// then return without a change.
int TriggerEventIdOf(const CStr& name)
{
    return g_ProcessManager ? g_ProcessManager->GetEventId(name) : GE_UNKNOWN;
}

CStr TriggerEventNameOf(int id)
{
    return g_ProcessManager ? g_ProcessManager->GetEventName(id) : CStr("Unknown");
}

AIParam TriggerIdParam(int id)
{
    AIParam param;
    param.SetId(id);
    return param;
}

ScriptServer* TriggerScripts()
{
    return g_Kernel ? g_Kernel->GetScriptServer() : nullptr;
}

}  // namespace

Obj* TriggerPrototypeInfo::CreateObject()
{
    return new Trigger(this);
}

// The base class is given as a function, so it is asked for when needed and not while statics are
// being initialised.
rtClass Trigger::s_rtClass = {"Trigger", sizeof(Trigger), &CreateTriggerDirectly, &TriggerBase, -1,
                              Trigger::s_scriptMethods, 0};

PropertyTable Trigger::s_properties(&Obj::s_properties);

Trigger::Trigger(const PrototypeInfo* info) : Obj(info) {}

Object* Trigger::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

void Trigger::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Belong", OBJ_PROPERTY_BELONG, PROPERTY_SAVE_NEVER);
    s_properties.RegisterProperty("PrototypeId", OBJ_PROPERTY_PROTOTYPE_ID, PROPERTY_SAVE_NEVER);
}

bool Trigger::CanHaveChild(const rtClass*) const
{
    return false;
}

// ---- definition

void Trigger::LoadDefinition(XmlDocument* doc, XmlNode* element)
{
    if (!element)
        return;
    const char* active = element->GetAttribute("active");
    // Only the exact text "0" switches the trigger off; a missing attribute or any other text
    // leaves the state alone.
    if (!m_stateLoaded && active && CStr(active) == "0")
        m_state = TS_OFF;
    ForEachChildElement(doc, element, "event", [this](XmlNode* event) { ReadEventElement(event); });
    CompileScript(doc, element);
    // The name is empty only when there was no script element. A script that fails to compile has
    // its name already, so such a trigger is not switched off here.
    if (m_functionName.empty())
        m_state = TS_OFF;
}

// The period and the frame count belong to the trigger, not to the entry, so the last element read
// wins. Two period events with timeouts 5 and 2 give two entries, and Activate arms both timers
// with 2 seconds.
void Trigger::ReadEventElement(XmlNode* element)
{
    const int code = TriggerEventIdOf(CStr(XmlAttributeText(element, "eventid")));
    switch (code)
    {
    case GE_TIME_PERIOD: ReadFloatAttribute(m_period, element, "timeout"); break;
    case GE_FRAMES_PASSED: ReadUIntAttribute(m_framesToPass, element, "numframes"); break;
    case GE_START_CINEMATIC_MSG: ReadIntAttribute(m_idForCinema, element, "msgid"); break;
    case GE_START_CINEMATIC_FLY: XmlGetAttributeString(m_flyPath, element, "flypath"); break;
    default: break;
    }
    // These limits run after every event element, whatever its kind: a timeout of -3 becomes 0,
    // and a frame count that is zero or was not given becomes 1.
    if (m_period < 0.0f)
        m_period = 0.0f;
    if (m_framesToPass == 0)
        m_framesToPass = 1;
    if (code != GE_UNKNOWN)
        m_events.push_back({code, CStr(XmlAttributeText(element, "ObjName"))});
}

void Trigger::CompileScript(XmlDocument* doc, XmlNode* element)
{
    ref_ptr<XmlNode> script = FirstChildElement(doc, element, "script");
    if (!script)
        return;
    // Set before the body is looked at, so HasScript is true even for an empty script element. A
    // trigger named Gate gets the global "triggerGate".
    m_functionName = CStr("trigger") + GetName();
    ref_ptr<XmlNode> body(doc->CreateNode(XML_NODE_NONE, nullptr));
    // With no body, m_scriptCompiled stays false and Update never makes the call.
    if (!body || !script->FirstChild(body.get(), nullptr))
        return;
    ScriptServer* scripts = TriggerScripts();
    if (!scripts)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: no script server; the script of trigger " + GetName() + " is not compiled");
        return;
    }
    const char* text = body->GetValue();
    const CStr source = CStr(kScriptPrologue) + (text ? text : "");
    const int status = scripts->CompileToGlobal(source.c_str(), m_functionName.c_str());
    m_scriptCompiled = status == SCRIPT_ERROR_SUCCESS;
    if (!m_scriptCompiled)
        KLOG(LOG_LEVEL_ERROR, scripts->FormatError(status));
}

// ---- activation

void Trigger::PostTimer(int eventId)
{
    if (!g_ProcessManager)
        return;
    if (eventId == GE_TIME_PERIOD)
        g_ProcessManager->PostEvent(GE_TIME_PERIOD, GetId(), GetId(), m_period, AIParam(), AIParam(), 1);
    else
        g_ProcessManager->PostEvent(GE_FRAMES_PASSED, GetId(), GetId(), -1.0f, AIParam(), AIParam(),
                                    int(m_framesToPass));
}

void Trigger::Activate()
{
    m_count = 0;
    m_state = TS_EVENTWAIT;
    for (const EventEntry& entry : m_events)
    {
        if (entry.m_eventId == GE_TIME_PERIOD || entry.m_eventId == GE_FRAMES_PASSED)
        {
            // Timers need no named object, so they skip the lookup below.
            PostTimer(entry.m_eventId);
            continue;
        }
        Obj* object = theObjects ? theObjects->GetEntityByObjName(entry.m_objName) : nullptr;
        if (!object)
        {
            KLOG(LOG_LEVEL_ERROR, kTriggerErrorBanner);
            KLOG(LOG_LEVEL_ERROR, "Error: object " + entry.m_objName + " not found. Trigger " + GetName() +
                                      " can't subscribe for " + TriggerEventNameOf(entry.m_eventId));
            continue;
        }
        // The request goes to the object in the trigger's name, with the wanted event's code as
        // the first parameter.
        if (g_ProcessManager)
            g_ProcessManager->PostEvent(GE_SUBSCRIBE, object->GetId(), GetId(), 0.0f, TriggerIdParam(entry.m_eventId),
                                        AIParam(), 1);
    }
    SendEvent(GE_OBJECT_ACTIVATED, 0.0f, AIParam(), AIParam());
}

void Trigger::UnsubscribeFrom(int eventId, const CStr& objName)
{
    Obj* object = theObjects ? theObjects->GetEntityByObjName(objName) : nullptr;
    if (object && g_ProcessManager)
        g_ProcessManager->PostEvent(GE_UNSUBSCRIBE, object->GetId(), GetId(), 0.0f, TriggerIdParam(eventId), AIParam(), 1);
}

void Trigger::Deactivate()
{
    m_state = TS_OFF;
    for (const EventEntry& entry : m_events)
        if (entry.m_eventId != GE_TIME_PERIOD)
            UnsubscribeFrom(entry.m_eventId, entry.m_objName);
    SendEvent(GE_OBJECT_DEACTIVATED, 0.0f, AIParam(), AIParam());
}

void Trigger::AddEvent(const CStr& eventName, const CStr& objName)
{
    const int code = TriggerEventIdOf(eventName);
    if (code == GE_UNKNOWN)
        return;
    if (code == GE_TIME_PERIOD)
    {
        // For the period event the second argument is the time as text: "2.5" sets m_period to
        // 2.5. A timer already running picks up the new value when it next re-arms, since
        // PostTimer reads the member each time.
        AIParam period;
        period.SetString(objName);
        m_period = period.AsFloat();
    }
    m_events.push_back({code, objName});
}

void Trigger::DelEvent(const CStr& eventName)
{
    const int code = TriggerEventIdOf(eventName);
    if (code == GE_UNKNOWN)
        return;
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [code](const EventEntry& entry) { return entry.m_eventId == code; }),
                   m_events.end());
}

// Posts the unsubscription itself, because Deactivate walks m_events and can no longer find an
// entry that has been erased.
void Trigger::DelEventObj(const CStr& eventName, const CStr& objName)
{
    const int code = TriggerEventIdOf(eventName);
    if (code == GE_UNKNOWN)
        return;
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [&](const EventEntry& entry) {
                                      // The period event has no object to compare, so its code
                                      // alone decides.
                                      return entry.m_eventId == code &&
                                             (code == GE_TIME_PERIOD || entry.m_objName == objName);
                                  }),
                   m_events.end());
    UnsubscribeFrom(code, objName);
}

int Trigger::GetTriggeredObjectID(int index) const
{
    // With the ids 7 and 9 in the list, index 1 gives 9, while 2 and -1 both give -1. The size is
    // cast to int so that a negative index compares as negative.
    return index >= 0 && index < int(m_objectIds.size()) ? m_objectIds[size_t(index)] : -1;
}

// ---- update

void Trigger::Update(float frameTime, int updateMode)
{
    Obj::Update(frameTime, updateMode);
    // Once set, the flag stays set. A trigger fired during updates of zero length keeps TS_ACTION,
    // and its script runs in the first update that is long enough.
    if (frameTime > 0.001f)
        m_canUpdate = true;
    if (!m_canUpdate || m_state != TS_ACTION || !m_scriptCompiled)
        return;
    // Events that arrive during the call may fire the trigger again.
    m_state = TS_EVENTWAIT;
    ScriptServer* scripts = TriggerScripts();
    FuncStack stack;
    // This one argument is what the first line of the compiled source takes as its local trigger.
    stack.AddInArg().SetObject(this);
    const int status = scripts ? scripts->CallFunction(m_functionName.c_str(), stack, 0) : SCRIPT_ERROR_NOT_INITIALIZED;
    if (status != SCRIPT_ERROR_SUCCESS)
    {
        KLOG(LOG_LEVEL_ERROR, kTriggerErrorBanner);
        KLOG(LOG_LEVEL_ERROR, scripts ? scripts->FormatError(status) : CStr(ScriptServer::GetStatusText(status)));
        // Stops a failing script from being called, and logged, at every later firing.
        m_scriptCompiled = false;
    }
    // Emptied only after the call, because the script reads these ids through the trigger's
    // methods while it runs.
    m_objectIds.clear();
}
