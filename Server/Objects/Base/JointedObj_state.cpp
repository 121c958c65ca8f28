// JointedObj: the run-time state of a saved game and the rebuild after a
// load.
#include "Server/Objects/Base/JointedObj.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GeomObj.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"

#include <algorithm>

namespace {

void WriteCount(XmlNode* element, const char* name, size_t count)
{
    element->SetAttribute(name, CStrFromUInt(unsigned(count)).c_str());
}

}  // namespace

// The names written here are a contract with LoadRuntimeFromXML, which reads the same ones back,
// so a change on one side needs the same change on the other. Each timer is written only while its
// flag is set, the condition under which the load reads it.
bool JointedObj::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    WriteBoolAttribute(element, "DeadTimeActive", m_bDeadTimeActive);
    if (m_bDeadTimeActive)
    {
        WriteFloatAttribute(element, "DeadTimer", m_DeadTimer);
        WriteBoolAttribute(element, "TestVisibility", m_bTestVisibility);
    }
    WriteBoolAttribute(element, "DisableTimeActive", m_bDisableTimeActive);
    if (m_bDisableTimeActive)
        WriteFloatAttribute(element, "DisableTimer", m_DisableTimer);
    WriteBoolAttribute(element, "AsRope", m_bAsRope);
    WriteBoolAttribute(element, "Enabled", m_bEnabled);
    WriteStringAttribute(element, "ModelName", m_ModelName);
    WriteFloatAttribute(element, "Mass", m_Mass);
    WriteCount(element, "Size", m_Members.size());
    WriteCount(element, "ESize", m_ExtraMembers.size());
    // A member the container lost is written at rest: the counts must
    // match the rebuild.
    for (size_t n = 0; n < m_Members.size(); ++n)
    {
        GeomObj* member = GetMember(n);
        WriteMemberState(element, "Member_", unsigned(n), member ? CaptureMemberState(*member) : MemberState());
    }
    unsigned k = 0;
    // k merely numbers the entries; what ties a state to its member on load is the map's key, a
    // bone index saved as _Idx. Keys 3 and 8 give EMember_0_Idx = 3 and EMember_1_Idx = 8.
    for (const auto& entry : m_ExtraMembers)
    {
        GeomObj* member = FindMemberObject(entry.second);
        WriteMemberState(element, "EMember_", k, member ? CaptureMemberState(*member) : MemberState());
        char key[64];
        WriteCount(element, MemberKey(key, "EMember_", k, "_Idx"), size_t(entry.first));
        ++k;
    }
    WriteFloatAttribute(element, "Strech", m_Strech);
    if (m_ExtraJoints.empty())
        return true;
    WriteCount(element, "EJSize", m_ExtraJoints.size());
    for (size_t i = 0; i < m_ExtraJoints.size(); ++i)
    {
        char key[64];
        dVector3 anchor;
        dJointGetBallAnchor(m_ExtraJoints[i], anchor);
        WriteVectorAttribute(element, MemberKey(key, "EJoint_", unsigned(i), "_Pos"),
                             CVector(float(anchor[0]), float(anchor[1]), float(anchor[2])));
        // A joint beyond the end of the infos is saved with a default info, so the number of
        // entries still matches the EJSize written above.
        const ExtraJointInfo info = i < m_ExtraJointInfos.size() ? m_ExtraJointInfos[i] : ExtraJointInfo();
        WriteStringAttribute(element, MemberKey(key, "EJoint_", unsigned(i), "_LpName"), info.boneName);
        WriteBoolAttribute(element, MemberKey(key, "EJoint_", unsigned(i), "_Static"), info.isStatic);
    }
    return true;
}

// No body is built here: the states wait in m_dataForLoad and m_edataForLoad, the joints in
// m_ExtraJointInfos, until PostLoadStep1 uses them. Model name, mass and stretch must be read by
// then too, since CreateMembers takes all three.
bool JointedObj::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    // A load that rebuilt nothing leaves its states here; the next one
    // must not apply them.
    m_dataForLoad.clear();
    m_edataForLoad.clear();
    XmlGetAttributeBool(m_bDeadTimeActive, element, "DeadTimeActive");
    if (m_bDeadTimeActive)
    {
        ReadFiniteFloat(m_DeadTimer, element, "DeadTimer", "JointedObj");
        XmlGetAttributeBool(m_bTestVisibility, element, "TestVisibility");
    }
    XmlGetAttributeBool(m_bDisableTimeActive, element, "DisableTimeActive");
    if (m_bDisableTimeActive)
        ReadFiniteFloat(m_DisableTimer, element, "DisableTimer", "JointedObj");
    XmlGetAttributeBool(m_bAsRope, element, "AsRope");
    int size = 0, extraSize = 0, jointSize = 0;
    ReadIntAttribute(size, element, "Size");
    ReadIntAttribute(extraSize, element, "ESize");
    XmlGetAttributeBool(m_bEnabled, element, "Enabled");
    XmlGetAttributeString(m_ModelName, element, "ModelName");
    ReadFloatAttribute(m_Mass, element, "Mass");
    // Cut before it sizes the list: a Size of 5 with only Member_0 to Member_2 present gives 3
    // states. PostLoadStep1 asserts if the model then builds another number of members.
    size = CountSavedEntries(element, "Size", size, "Member_", this);
    m_dataForLoad.assign(size_t(size), MemberState());
    for (int n = 0; n < size; ++n)
        ReadMemberState(element, "Member_", unsigned(n), m_dataForLoad[size_t(n)]);
    extraSize = CountSavedEntries(element, "ESize", extraSize, "EMember_", this);
    for (int k = 0; k < extraSize; ++k)
    {
        char key[64];
        int bone = 0;
        ReadIntAttribute(bone, element, MemberKey(key, "EMember_", unsigned(k), "_Idx"));
        // The slot is chosen by bone index, so two entries with the same _Idx share one slot and
        // the later one overwrites the fields it carries. The map then holds fewer states than
        // there were entries.
        ReadMemberState(element, "EMember_", unsigned(k), m_edataForLoad[bone]);
    }
    ReadFloatAttribute(m_Strech, element, "Strech");
    // Checked because both values go straight into CreateMembers. A Mass of -2 is logged and
    // becomes 10, a Strech of 0 becomes 1.
    m_Mass = CheckSavedScale(m_Mass, 10.0f, "Mass", this);
    m_Strech = CheckSavedScale(m_Strech, 1.0f, "Strech", this);
    ReadIntAttribute(jointSize, element, "EJSize");
    jointSize = CountSavedEntries(element, "EJSize", jointSize, "EJoint_", this);
    m_ExtraJointInfos.resize(size_t(jointSize));
    for (int i = 0; i < jointSize; ++i)
    {
        char key[64];
        ExtraJointInfo& info = m_ExtraJointInfos[size_t(i)];
        XmlGetAttributeVector(element, MemberKey(key, "EJoint_", unsigned(i), "_Pos"), info.anchor);
        XmlGetAttributeString(info.boneName, element, MemberKey(key, "EJoint_", unsigned(i), "_LpName"));
        XmlGetAttributeBool(info.isStatic, element, MemberKey(key, "EJoint_", unsigned(i), "_Static"));
    }
    return true;
}

// The members are built at the origin, unturned, and the saved states then move them into place.
// The extra joints come last, since their anchors were saved for the members' places at that time.
// With no Member_ entry loaded, neither members nor joints are made here.
void JointedObj::PostLoadStep1()
{
    if (m_dataForLoad.empty())
        return;
    CreateMembers(m_ModelName, CVector(0, 0, 0), Quaternion(), m_Mass, nullptr, m_Strech);
    SetCollisionSpace(GetRootCollisionSpace());
    if (m_dataForLoad.size() != m_Members.size())
        AssertFailed("m_dataForLoad.size() == m_Members.size()", __FILE__, __LINE__);
    // After a mismatch only members that exist take a state.
    const size_t count = std::min(m_dataForLoad.size(), m_Members.size());
    for (size_t n = 0; n < count; ++n)
        if (GeomObj* member = GetMember(n))
            ApplyMemberState(*member, m_dataForLoad[n]);
    if (m_edataForLoad.size() != m_ExtraMembers.size())
        AssertFailed("m_edataForLoad.size() == m_ExtraMembers.size()", __FILE__, __LINE__);
    // The bone index comes from the saved attributes, so it is checked against the model before
    // GetRootMember gets it. Without a model the count is 0 and each extra state ends in the error
    // line.
    const int boneCount = m_pModel ? int(m_pModel->m_bones.size()) : 0;
    for (const auto& entry : m_edataForLoad)
    {
        GeomObj* member = entry.first >= 0 && entry.first < boneCount ? GetRootMember(entry.first) : nullptr;
        if (member)
            ApplyMemberState(*member, entry.second);
        else
            KLOGF(LOG_LEVEL_ERROR, "Error: no root member of bone %d for its saved state in %s", entry.first,
                  Describe().c_str());
    }
    m_dataForLoad.clear();
    m_edataForLoad.clear();
    // The flag is up for this loop alone. The loop walks m_ExtraJointInfos itself, so nothing
    // called from it may add to or remove from that list.
    m_bRestoringExtraJoints = true;
    for (const ExtraJointInfo& info : m_ExtraJointInfos)
        AttachBoneToObject(-1, info.anchor, info.boneName);
    m_bRestoringExtraJoints = false;
}
