// The quest-state file: root "quests", one "quest" element per state.
#include "Server/Quest.h"
#include "Server/QuestStateManager.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <algorithm>

// Fills an empty manager only: when states already exist it returns true without touching the
// file. It returns false only when the document can't be read.
bool QuestStateManager::LoadFromXml(const CStr& fileName)
{
    if (!m_states.empty())
        return true;
    CStr error;
    ref_ptr<XmlDocument> doc(ReadXmlFile(fileName.c_str(), &error));
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, CStr("No file: ") + fileName + error);
        return false;
    }
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    bool found = root && doc->FirstChild(root.get(), "quests") && root->IsType(XML_NODE_ELEMENT);
    // With no usable root a null goes in, and LoadStates still gives every quest with a valid id a
    // fresh state, so a file without records starts all quests anew.
    LoadStates(doc.get(), found ? root.get() : nullptr);
    return true;
}

// Works in passes whose order matters: fresh states first, then the records copied over them, then
// the messages, and last the spread of "can be given" from the root quests, which needs the loaded
// states in place.
void QuestStateManager::LoadStates(XmlDocument* doc, XmlNode* root)
{
    DeleteStates();
    // One fresh state per quest definition, found by the quest's id: the
    // editor's ids have gaps after deletions, the game's are list positions.
    int count = g_QuestManager ? g_QuestManager->GetQuestCount() : 0;
    for (int index = 0; index < count; ++index)
    {
        Quest* quest = g_QuestManager->GetQuestAt(index);
        int id = quest ? quest->GetId() : -1;
        // The first quest with an id gets the slot, so no state is overwritten and lost, and
        // m_stateCount rises once per slot.
        if (id < 0 || GetState(id))
            continue;
        // The vector is indexed by quest id and gaps stay null. With ids 0 and 5 it ends with six
        // slots, of which 1 to 4 are null, which is why the later loops test each pointer.
        if (static_cast<size_t>(id) >= m_states.size())
            m_states.resize(static_cast<size_t>(id) + 1, nullptr);
        m_states[id] = new QuestState(id);
        if (m_states[id])
            ++m_stateCount;
    }

    // Sized after the states are made, so that any id with a state is a valid index here.
    std::vector<bool, KernelAllocator<bool>> loaded(m_states.size(), false);
    ref_ptr<XmlNode> node(doc && root ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    int number = 0;
    for (bool more = node && root->FirstChild(node.get(), "quest"); more; more = node->NextSibling(node.get(), "quest"))
    {
        if (!node->IsType(XML_NODE_ELEMENT))
            continue;
        // Counts elements from 1, failed ones included, so the number in the log matches the
        // record's place among the "quest" elements.
        ++number;
        // Read into a temporary, so a record that fails or repeats a quest leaves that quest's
        // slot as it was.
        QuestState read;
        QuestState* slot = nullptr;
        if (read.LoadFromXml(doc, node.get()))
            slot = GetState(read.m_questId);
        if (!slot)
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Error: couldn't load quest info from XML file. The quest is ") +
                                      CStr(number) + "th in the file");
            continue;
        }
        // The first record for a quest wins; later ones are logged and dropped.
        if (loaded[read.m_questId])
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Error in quest info file: the record for the quest id=") +
                                      CStr(read.m_questId) + " occurs more than once");
            continue;
        }
        loaded[read.m_questId] = true;
        *slot = read;
    }

    // The application hears of the loaded quests in the order they were taken.
    std::vector<QuestState*, KernelAllocator<QuestState*>> byTime;
    for (QuestState* state : m_states)
        if (state)
            byTime.push_back(state);
    // Stable, so equal times keep id order: times 30, 10, 10 for ids 0, 1, 2 give the order 1, 2,
    // 0.
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const QuestState* a, const QuestState* b) { return a->m_takeTime < b->m_takeTime; });
    for (QuestState* state : byTime)
        state->PostLoadedMessages(*this);

    QuestIdQueue roots;
    for (QuestState* state : m_states)
        if (state)
            if (Quest* quest = state->GetQuest())
                if (quest->GetPrecedingIds().empty())
                    roots.push_back(state->m_questId);
    PropagateCanBeGiven(roots);
}

bool QuestStateManager::SaveStates(XmlDocument* doc, XmlNode* parent)
{
    if (!doc || !parent)
        return false;
    for (QuestState* state : m_states)
    {
        if (!state)
            continue;
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "quest"));
        if (!element || !parent->AppendChild(element.get()))
            return false;
        state->SaveToXml(doc, element.get());
    }
    return true;
}

// The record is matched by quest name, not by id, so a saved file still fits when the ids have
// shifted. On false, m_questId has not been set.
bool QuestState::LoadFromXml(XmlDocument*, XmlNode* node)
{
    CStr name;
    XmlGetAttributeString(name, node, "Name");
    int id = g_QuestManager ? g_QuestManager->GetQuestIdByName(name) : -1;
    if (id < 0 || !g_QuestManager->GetQuest(id))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error loading quest info: the quest '") + name + "' does not exist.");
        return false;
    }
    m_questId = id;
    // A missing or unreadable flag reads as false.
    m_bCanBeGiven = false;
    m_bIsTaken = false;
    XmlGetAttributeBool(m_bCanBeGiven, node, "CanBeGiven");
    XmlGetAttributeBool(m_bIsTaken, node, "IsTaken");
    // Only a taken quest has a take time, and SaveToXml writes the attribute under the same
    // condition.
    if (m_bIsTaken)
        XmlGetAttributeInt64(m_takeTime, node, "TakeTime");
    CStr status;
    XmlGetAttributeString(status, node, "CompleteStatus");
    m_completeStatus = StrToQuestStatus(status);
    return true;
}

bool QuestState::SaveToXml(XmlDocument*, XmlNode* node)
{
    Quest* quest = GetQuest();
    node->SetAttribute("Name", quest ? quest->GetName().c_str() : "");
    node->SetAttribute("CanBeGiven", m_bCanBeGiven ? "1" : "0");
    node->SetAttribute("IsTaken", m_bIsTaken ? "1" : "0");
    if (m_bIsTaken)
        node->SetAttribute("TakeTime", StrFormat("%lld", static_cast<long long>(m_takeTime)).c_str());
    node->SetAttribute("CompleteStatus", QuestStatusToStr(m_completeStatus).c_str());
    return true;
}
