// CompositeObj: the run-time state of a saved game, the rebuild after a
// load, and the class records of the composite family.
#include "Server/Objects/Base/CompositeObj.h"

#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/JointedObj.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/MatrixTransform.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>

bool CompositeObj::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    WriteBoolAttribute(element, "DeadTimeActive", m_deadTimeActive);
    // The timer and the visibility flag are stored only while the dead time runs, and the load
    // below reads them under the same condition.
    if (m_deadTimeActive)
    {
        WriteFloatAttribute(element, "DeadTimer", m_deadTimer);
        WriteBoolAttribute(element, "TestVisibility", m_testVisibility);
    }
    WriteIntAttribute(element, "Enabled", m_enabled ? 1 : 0);
    WriteStringAttribute(element, "ModelName", m_modelName);
    WriteFloatAttribute(element, "Mass", m_mass);
    element->SetAttribute("Size", CStrFromUInt(unsigned(m_Members.size())).c_str());
    // The matrix is stored as a position plus a quaternion with four decimals, and
    // LoadRuntimeFromXML puts the two together again. A reloaded rotation can therefore differ
    // slightly from the one saved.
    const CMatrix& m = m_initialNodeMatrix;
    WriteVectorAttribute(element, "InitialNodePos", MatrixTranslation(m));
    Quaternion r;
    r.FromMatrix(m);
    element->SetAttribute("InitialNodeRot", StrFormat("%.4f %.4f %.4f %.4f", r.x, r.y, r.z, r.w).c_str());
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        // A member the container lost is saved at rest where it was made
        // known last: the count must match the rebuild.
        GeomObj* member = GetMember(i);
        WriteMemberState(element, "Member_", unsigned(i), member ? CaptureMemberState(*member) : MemberState());
    }
    return true;
}

bool CompositeObj::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_deadTimeActive, element, "DeadTimeActive");
    if (m_deadTimeActive)
    {
        ReadFloatAttribute(m_deadTimer, element, "DeadTimer");
        XmlGetAttributeBool(m_testVisibility, element, "TestVisibility");
    }
    int size = 0;
    ReadIntAttribute(size, element, "Size");
    size = CountSavedEntries(element, "Size", size, "Member_", this);
    XmlGetAttributeBool(m_enabled, element, "Enabled");
    XmlGetAttributeString(m_modelName, element, "ModelName");
    ReadFloatAttribute(m_mass, element, "Mass");
    m_mass = CheckSavedScale(m_mass, 10.0f, "Mass", this);
    CVector position(0, 0, 0);
    Quaternion rotation;
    XmlGetAttributeVector(element, "InitialNodePos", position);
    XmlGetAttributeQuaternion(element, "InitialNodeRot", rotation);
    m_initialNodeMatrix.SetFromQuaternionAndPosition(rotation, position);
    // The members do not exist yet at this point, so their states wait here, one per index, until
    // PostLoadStep1 has rebuilt them. The assign also drops states left over from an earlier load.
    m_dataForLoad.assign(size_t(size), MemberState());
    for (int i = 0; i < size; ++i)
        ReadMemberState(element, "Member_", unsigned(i), m_dataForLoad[size_t(i)]);
    return true;
}

// Second half of the load. LoadRuntimeFromXML must have run first, because the rebuild takes its
// model name, mass and member states from the fields filled there.
void CompositeObj::PostLoadStep1()
{
    // With no waiting states there is nothing to rebuild: Init is not called and the object stays
    // as it is.
    if (m_dataForLoad.empty())
        return;
    // The loaded matrix is set aside and put back after Init, so whatever Init leaves in the field
    // cannot replace the saved placement.
    const CMatrix kept = m_initialNodeMatrix;
    Init(m_modelName, m_mass, nullptr);
    m_initialNodeMatrix = kept;
    MoveMembersToMainSpace();
    if (m_dataForLoad.size() != m_Members.size())
        AssertFailed("m_dataForLoad.size() == m_Members.size()", __FILE__, __LINE__);
    // After a mismatch only the members that exist take a state.
    const size_t count = std::min(m_dataForLoad.size(), m_Members.size());
    // With 5 saved states and 3 rebuilt members, count is 3: states 0 to 2 are applied and the
    // other two are dropped. An index whose member is gone is skipped without shifting the rest.
    for (size_t i = 0; i < count; ++i)
        if (GeomObj* member = GetMember(i))
            ApplyMemberState(*member, m_dataForLoad[i]);
    // Emptying the list also makes a second call return at once instead of running Init again.
    m_dataForLoad.clear();
}

// ---- the family's records

void RegisterCompositeClasses()
{
    if (!g_Kernel)
        return;
    rtClass* records[] = {CompositeObj::GetStaticClass(), JointedObj::GetStaticClass()};
    // A name the kernel already knows is skipped, so calling this twice registers each record
    // once.
    for (rtClass* record : records)
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}

// Each match makes a new object that the caller receives as a plain pointer. Null tells the caller
// that the name is not one of this family.
PrototypeInfo* CreateCompositePrototypeInfo(const CStr& className)
{
    if (className == "CompositeObj")
        return new CompositeObjPrototypeInfo;
    if (className == "JointedObj")
        return new JointedObjPrototypeInfo;
    return nullptr;
}
