/*
 * Flies a physical object along a copied camera path frame by frame, and holds the helpers that
 * read and write such a flight in a save. SetObjAndPath resets the flight, takes a copy from the
 * shared path source and anchors it at the object's pose; Update then evaluates the copy at the
 * time flown and removes the mover at the end. The source must be set through SetFlyPaths before a
 * flight starts or a saved path is read, since both get their path objects from it. The static
 * helpers work on their arguments alone, so other flying objects can use them.
 */
#include "Server/Objects/CinematicMover.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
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

// The reference lets SetFlyPaths write the one pointer that GetFlyPaths reads. The source is not
// owned here: nothing in this code deletes it.
CinematicFlyPaths*& MoverFlyPaths()
{
    static CinematicFlyPaths* paths = nullptr;
    return paths;
}

// ---- script methods

bool ScriptSetObjAndPath(IScriptContext& context)
{
    CinematicMover* self = static_cast<CinematicMover*>(context.GetObject(0, "CinematicMover"));
    const int id = context.GetInt(1);
    const char* name = context.GetString(2);
    const float totalTime = context.GetFloat(3);
    // A null name leaves the current flight as it is, whereas an unknown name reaches
    // SetObjAndPath and ends it.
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

// Only failures are remembered. A known name gives a new copy at each call, and the caller must
// delete it.
CinematicFlyPath* CinematicFlyPaths::CopyPathOnce(const CStr& name, const CStr& who)
{
    if (m_unknownNames.count(name))
        return nullptr;
    CinematicFlyPath* copy = CopyPath(name);
    if (!copy)
    {
        m_unknownNames.insert(name);
        KLOG(LOG_LEVEL_ERROR, "Error: unknown fly path '" + name + "' for " + who);
    }
    return copy;
}

CinematicFlyPaths* CinematicMover::SetFlyPaths(CinematicFlyPaths* paths)
{
    CinematicFlyPaths* previous = MoverFlyPaths();
    MoverFlyPaths() = paths;
    // Setting a source clears its unknown names even if it was the current one already, so names
    // that failed before are asked for again.
    if (paths)
        paths->ForgetUnknownPaths();
    return previous;
}

CinematicFlyPaths* CinematicMover::GetFlyPaths()
{
    return MoverFlyPaths();
}

void CinematicMover::SetObjAndPath(int controlledObjId, const CStr& pathName, float totalTime)
{
    // The old path goes first, so each early return below leaves m_path null, which Update takes
    // as nothing to fly.
    m_path.reset();
    m_controlledObjId = controlledObjId;
    m_currentFlyTime = 0.0f;
    m_flyPathName = pathName;
    // Looked up as a plain Obj, not a PhysicObj, so that a missing object (a silent return) can be
    // told from one of the wrong kind (an assertion).
    Obj* controlled = ObjectOfClass<Obj>(controlledObjId);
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
        // Until m_path takes it over, the copy is a raw pointer owned here. It may be null, which
        // delete accepts.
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
    PhysicObj* controlled = ObjectOfClass<PhysicObj>(m_controlledObjId);
    // The time does not advance on this return and the mover is not removed: it waits until
    // SetObjAndPath gives it a new flight.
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
        // The path places the object; its body must not gather the fall
        // that each physics step adds between placements, or the object
        // leaves the flight at the speed of all of them.
        if (controlled->GetBody())
            controlled->SetLinearVelocity(CVector(0, 0, 0));
    }
    // The time advances after the pose is set, so the first frame shows time 0. With a total of
    // 1.0 and frames of 0.4 the poses are those at 0, 0.4 and 0.8; the time then becomes 1.2 and
    // the flight ends.
    m_currentFlyTime += frameTime;
    // A total time that is no finite number would never be reached.
    const float total = m_path->GetTotalTime();
    // Written as a negated "less than" so that a flown time that is not a number ends the flight
    // too. A total of 0 ends it in the first update.
    if (!std::isfinite(total) || !(m_currentFlyTime < total))
        Remove();
}

// Without the attribute the name keeps the value the caller passed in.
void CinematicMover::ReadFlightKeys(XmlNode* element, const CStr& who, CStr& name, float& time)
{
    if (const char* saved = element->GetAttribute("FlyPathName"))
        name = saved;
    ReadFlyTime(element, who, time);
}

void CinematicMover::ReadFlyTime(XmlNode* element, const CStr& who, float& time)
{
    // Read into a local first, so a value that is refused never reaches the caller's time.
    float flyTime = time;
    if (ReadFloatAttribute(flyTime, element, "CurrentFlyTime"))
    {
        if (std::isfinite(flyTime))
            time = flyTime;
        else
            KLOG(LOG_LEVEL_ERROR, "Error: invalid CurrentFlyTime in saved " + who);
    }
}

CinematicFlyPath* CinematicMover::ReadSavedPath(XmlDocument* doc, XmlNode* element, const CStr& who,
                                                const CStr& name, bool& found)
{
    ref_ptr<XmlNode> saved = FirstChildElement(doc, element, "CurrentFlyPath");
    // Set before anything can fail, so the caller can tell a save without a path from one whose
    // path is unreadable. A path returned below belongs to the caller.
    found = bool(saved);
    if (!saved)
        return nullptr;
    CinematicFlyPaths* paths = GetFlyPaths();
    CinematicFlyPath* path = paths ? paths->NewPath() : nullptr;
    // The order matters: a null path must not be loaded, and emptiness says something only after
    // the load.
    if (!path || !path->LoadFromXml(saved.get()) || path->IsEmpty())
    {
        delete path;
        KLOG(LOG_LEVEL_ERROR, "Error: the saved flight of " + who + " along '" + name + "' has no path to fly");
        return nullptr;
    }
    return path;
}

void CinematicMover::WriteFlightKeys(XmlNode* element, const CStr& name, float time)
{
    WriteStringAttribute(element, "FlyPathName", name);
    WriteFloatAttribute(element, "CurrentFlyTime", time);
}

bool CinematicMover::WriteSavedPath(XmlDocument* doc, XmlNode* element, const CinematicFlyPath* path)
{
    // Having no path counts as success, and the missing child makes ReadSavedPath answer found as
    // false.
    if (!path)
        return true;
    ref_ptr<XmlNode> saved(doc->CreateNode(XML_NODE_ELEMENT, "CurrentFlyPath"));
    // The node is created, attached, then filled; the first step that fails makes the whole save
    // report failure.
    return saved && element->AppendChild(saved.get()) && path->SaveToXml(doc, saved.get());
}

bool CinematicMover::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    const CStr who = Describe();
    // The name is read before the path because ReadSavedPath puts it in its error message.
    ReadFlightKeys(element, who, m_flyPathName, m_currentFlyTime);
    ReadObjectId(m_controlledObjId, element, "ControlledObjId", "CinematicMover");
    bool found = false;
    CinematicFlyPath* path = ReadSavedPath(doc, element, who, m_flyPathName, found);
    // A saved flight that cannot be read leaves the mover without a path.
    if (found)
        m_path.reset(path);
    return true;
}

bool CinematicMover::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    WriteFlightKeys(element, m_flyPathName, m_currentFlyTime);
    WriteIntAttribute(element, "ControlledObjId", m_controlledObjId);
    return WriteSavedPath(doc, element, m_path.get());
}
