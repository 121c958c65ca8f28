#include "Server/Objects/CinematicMover.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "script/ScriptContext.h"

#include <cmath>

namespace {

Object* CreateCinematicMoverDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* CinematicMoverBase()
{
    return Obj::GetStaticClass();
}

CinematicFlyPaths*& MoverFlyPaths()
{
    static CinematicFlyPaths* paths = nullptr;
    return paths;
}

Obj* MoverLive(int id)
{
    return theObjects && id >= 0 ? theObjects->GetEntityByObjId(id) : nullptr;
}

// ---- script methods

bool ScriptSetObjAndPath(IScriptContext& context)
{
    CinematicMover* self = static_cast<CinematicMover*>(context.GetObject(0, "CinematicMover"));
    const int id = context.GetInt(1);
    const char* name = context.GetString(2);
    const float totalTime = context.GetFloat(3);
    if (self && name)
        self->SetObjAndPath(id, CStr(name), totalTime);
    return true;
}

}  // namespace

const ScriptMethodBinding CinematicMover::s_scriptMethods[] = {
    ScriptMethodBinding("SetObjAndPath", ScriptSetObjAndPath, "void",
                        "int controlledObjId, string pathName, float totalTime",
                        "Makes given object fly by given path"),
    ScriptMethodBinding(),
};

Obj* CinematicMoverPrototypeInfo::CreateObject()
{
    return new CinematicMover(this);
}

rtClass CinematicMover::s_rtClass = {"CinematicMover", sizeof(CinematicMover), &CreateCinematicMoverDirectly,
                                     &CinematicMoverBase, -1, CinematicMover::s_scriptMethods, 0};

CinematicMover::CinematicMover(const PrototypeInfo* info) : Obj(info) {}

CinematicMover::~CinematicMover() {}

Object* CinematicMover::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

CinematicMoverPrototypeInfo* CinematicMover::GetPrototypeInfo() const
{
    return dynamic_cast<CinematicMoverPrototypeInfo*>(Obj::GetPrototypeInfo());
}

CinematicFlyPaths* CinematicMover::SetFlyPaths(CinematicFlyPaths* paths)
{
    CinematicFlyPaths* previous = MoverFlyPaths();
    MoverFlyPaths() = paths;
    return previous;
}

CinematicFlyPaths* CinematicMover::GetFlyPaths()
{
    return MoverFlyPaths();
}

void CinematicMover::SetObjAndPath(int controlledObjId, const CStr& pathName, float totalTime)
{
    m_path.reset();
    m_controlledObjId = controlledObjId;
    m_currentFlyTime = 0.0f;
    m_flyPathName = pathName;
    Obj* controlled = MoverLive(controlledObjId);
    if (!controlled)
        return;
    PhysicObj* physic = dynamic_cast<PhysicObj*>(controlled);
    if (!physic)
    {
        AssertFailed("IS_KIND_OF( controlledObj, PhysicObj )", __FILE__, __LINE__);
        return;
    }
    CinematicFlyPaths* paths = GetFlyPaths();
    CinematicFlyPath* copy = paths ? paths->CopyPath(pathName) : nullptr;
    // An empty path would fly the object to the world's origin every frame.
    if (!copy || copy->IsEmpty())
    {
        delete copy;
        KLOG(LOG_LEVEL_ERROR, "Error: no camera path '" + pathName + "' to fly " + controlled->Describe() + " by");
        return;
    }
    m_path.reset(copy);
    m_path->StartFrom(physic->GetPosition(), physic->GetRotation(), totalTime);
}

void CinematicMover::Update(float frameTime, int updateMode)
{
    Obj::Update(frameTime, updateMode);
    PhysicObj* controlled = dynamic_cast<PhysicObj*>(MoverLive(m_controlledObjId));
    if (!controlled || !m_path)
        return;
    // A flight of no time stays at its start, the object's own pose: a
    // camera path of no time would answer its end.
    if (m_path->GetTotalTime() > 0.0f)
    {
        CVector position = controlled->GetPosition();
        Quaternion rotation = controlled->GetRotation();
        m_path->Evaluate(m_currentFlyTime, position, rotation);
        controlled->SetPosition(position);
        controlled->SetRotation(rotation);
    }
    m_currentFlyTime += frameTime;
    if (m_currentFlyTime >= m_path->GetTotalTime())
        Remove();
}

bool CinematicMover::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    if (const char* name = element->GetAttribute("FlyPathName"))
        m_flyPathName = name;
    float flyTime = m_currentFlyTime;
    if (ReadFloatAttribute(flyTime, element, "CurrentFlyTime"))
    {
        // A time that is not a number would never end the flight.
        if (std::isfinite(flyTime))
            m_currentFlyTime = flyTime;
        else
            KLOG(LOG_LEVEL_ERROR, "Error: invalid CurrentFlyTime in saved " + Describe());
    }
    ReadIntAttribute(m_controlledObjId, element, "ControlledObjId");
    ref_ptr<XmlNode> saved = FirstChildElement(doc, element, "CurrentFlyPath");
    if (!saved)
        return true;
    m_path.reset();
    CinematicFlyPaths* paths = GetFlyPaths();
    CinematicFlyPath* path = paths ? paths->NewPath() : nullptr;
    if (!path || !path->LoadFromXml(saved.get()) || path->IsEmpty())
    {
        delete path;
        KLOG(LOG_LEVEL_ERROR, "Error: the saved flight of " + Describe() + " along '" + m_flyPathName +
                                  "' has no path to fly");
        return true;
    }
    m_path.reset(path);
    return true;
}

bool CinematicMover::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    WriteStringAttribute(element, "FlyPathName", m_flyPathName);
    WriteFloatAttribute(element, "CurrentFlyTime", m_currentFlyTime);
    WriteIntAttribute(element, "ControlledObjId", m_controlledObjId);
    if (!m_path)
        return true;
    ref_ptr<XmlNode> saved(doc->CreateNode(XML_NODE_ELEMENT, "CurrentFlyPath"));
    return saved && element->AppendChild(saved.get()) && m_path->SaveToXml(doc, saved.get());
}
