// The quests file: reading one "quest" element (shared by the game and the
// editor), writing one, and the game's reader of the whole file.
#include "Quest.h"

#include "StringList.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

namespace {

// The factory that LoadFromXml passes on. LoadElement creates sub-quests only through its factory
// argument, so another caller can have its own kind of quest built.
Quest* MakeQuest()
{
    return new Quest;
}

const char* Bool01(bool value)
{
    return value ? "1" : "0";
}

}  // namespace

bool Quest::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    return LoadElement(doc, node, &MakeQuest);
}

// Fills this quest from its attributes, then builds, loads and registers each nested "quest".
// Registration runs from the inside out: for A holding B holding C, C is added to the manager
// first, then B, and A is left to the caller. False means that something was missing or refused,
// but the attributes read so far stay in the object.
bool Quest::LoadElement(XmlDocument* doc, XmlNode* node, QuestFactory make)
{
    if (!doc || !node || node->IsNull())
        return false;
    XmlGetAttributeString(m_name, node, "Name");
    XmlGetAttributeBool(m_automatic, node, "Automatic");
    CStr condition;
    XmlGetAttributeString(condition, node, "SubQuestsCondition");
    // An absent condition leaves the member's present value. The text itself is kept for the check
    // on children below.
    if (!condition.empty())
        m_subQuestsCondition = StrToSubQuestsCondition(condition);
    XmlGetAttributeBool(m_checkAll, node, "CheckAll");
    // The lists are emptied first because the loop below appends; loading the same object twice
    // would otherwise double its sub-quests.
    ClearIdLinks();
    m_subQuestNames.clear();
    m_precedingQuests.clear();

    CStr give, preceding, levels;
    XmlGetAttributeString(give, node, "ConditionToGive");
    ParseConditionToGive(give.c_str(), m_conditionToGive);
    XmlGetAttributeString(preceding, node, "PrecedingQuests");
    SplitString(m_precedingQuests, preceding);
    XmlGetAttributeString(m_onComplete, node, "OnComplete");
    XmlGetAttributeString(m_onFail, node, "OnFail");
    XmlGetAttributeString(m_onTake, node, "OnTake");
    XmlGetAttributeString(m_onCanBeGiven, node, "OnCanBeGiven");
    XmlGetAttributeInt64(m_timeForComplete, node, "TimeForComplete");
    XmlGetAttributeString(levels, node, "Levels");
    std::vector<CStr> levelNames;
    // Splits at any one of these characters, so brackets and separators never end up in a level
    // name.
    CStr::SplitByDelimiters(&levels, levelNames, "(), ;\t");
    m_levels.assign(levelNames.begin(), levelNames.end());

    bool complete = true;
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    // One node object is moved from sibling to sibling; a null node ends the loop.
    for (node->FirstChild(child.get(), "quest"); !child->IsNull(); child->NextSibling(child.get(), "quest"))
    {
        if (!child->IsType(XML_NODE_ELEMENT))
            continue;
        // Only logged, once per child element; the children are loaded all the same.
        if (condition.empty())
            KLOG(LOG_LEVEL_ERROR, CStr("Error loading quest: the quest '") + m_name +
                                      "' has children but there is no quest condition");
        Quest* sub = make();
        if (!sub)
            return false;
        complete &= sub->LoadFromXml(doc, child.get());
        // Set before AddQuest, so the manager already sees the parent's name when the sub-quest is
        // registered. It relies on m_name having been read above.
        sub->m_parentName = m_name;
        // Without a manager the id is -1 too, so the sub-quest takes the same path as a refused
        // one.
        int id = g_QuestManager ? g_QuestManager->AddQuest(sub) : -1;
        if (id == -1)
        {
            // Refused (a duplicate name in the editor): its own sub-quests are
            // already in the manager and become top-level quests rather than
            // hang under a quest that is not there.
            for (int subId : sub->m_subQuestIds)
                if (Quest* orphan = g_QuestManager ? g_QuestManager->GetQuest(subId) : nullptr)
                    orphan->m_parentName = CStr();
            // A refused quest still belongs to this function. Its children have to be released
            // from it first, since m_subQuestIds goes with it.
            delete sub;
            complete = false;
            continue;
        }
        // Names and ids are appended together, so entry i of both lists is the same sub-quest.
        m_subQuestNames.push_back(sub->m_name);
        // Kept until the loader links the file; it clears the id lists first.
        m_subQuestIds.push_back(id);
    }
    return complete;
}

// Writes the attributes and then, recursively, one nested element per id in m_subQuestIds. A
// failure is remembered in the result but doesn't stop the work, so as much as possible reaches
// the document.
bool Quest::SaveToXml(XmlDocument* doc, XmlNode* node)
{
    if (!doc || !node || node->IsNull())
    {
        KLOG(LOG_LEVEL_INFO, "Quest::SaveToXml error - null xmlFile or xmlNode");
        return false;
    }
    bool ok = node->SetAttribute("Name", m_name.c_str());
    ok &= node->SetAttribute("Automatic", Bool01(m_automatic));
    ok &= node->SetAttribute("SubQuestsCondition", SubQuestsConditionToStr(m_subQuestsCondition).c_str());
    ok &= node->SetAttribute("CheckAll", Bool01(m_checkAll));
    ok &= node->SetAttribute("ConditionToGive", ConditionToGiveToStr(m_conditionToGive).c_str());
    if (!m_precedingQuests.empty())
        ok &= node->SetAttribute("PrecedingQuests", JoinStrings(m_precedingQuests).c_str());
    // Holds references to the members, not copies, and lets one loop write whichever scripts are
    // not empty.
    const struct
    {
        const char* name;
        const CStr& text;
    } scripts[] = {{"OnComplete", m_onComplete}, {"OnFail", m_onFail}, {"OnTake", m_onTake}, {"OnCanBeGiven", m_onCanBeGiven}};
    for (const auto& s : scripts)
        if (!s.text.empty())
            ok &= node->SetAttribute(s.name, s.text.c_str());
    // -1 is the one value left out; a time of 0 is still written.
    if (m_timeForComplete != -1)
        ok &= node->SetAttribute("TimeForComplete", StrFormat("%lld", static_cast<long long>(m_timeForComplete)).c_str());
    if (!m_levels.empty())
        ok &= node->SetAttribute("Levels", JoinStrings(m_levels).c_str());

    QuestManager* manager = Lookup();
    // Goes by the id list, not the names, so the quests must be linked before saving or the
    // sub-quests won't be written.
    for (int id : m_subQuestIds)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "quest"));
        if (!element || !node->AppendChild(element.get()))
        {
            ok = false;
            continue;
        }
        Quest* sub = manager ? manager->GetQuest(id) : nullptr;
        // The save stands left of "&& ok" so that it runs even after an earlier failure; the other
        // way round, one bad sub-quest would skip all that follow.
        ok = (sub && sub->SaveToXml(doc, element.get())) && ok;
    }
    if (!ok)
        KLOG(LOG_LEVEL_INFO, CStr("Quest ") + m_name + " was saved with errors");
    return ok;
}

// Moves the caller's node to the first "quests" that is an element, passing over other node types.
// On failure the node is left null, and the caller chooses how severe the log line is.
bool QuestManager::FindRoot(XmlDocument* doc, XmlNode* root, int level)
{
    for (doc->FirstChild(root, "quests"); !root->IsNull(); root->NextSibling(root, "quests"))
        if (root->IsType(XML_NODE_ELEMENT))
            return true;
    KLOG(level, "QuestManager::LoadFromXmlFile error - cannot find root node \"quests\"");
    return false;
}

// Turns each "mutex" of the first "MutuallyExclusives" element into a group of quest ids. Names
// are looked up at once, so the quests must already be in the manager.
void QuestManager::LoadMutexes(XmlDocument* doc, XmlNode* root, MutexNameGroupList* nameGroups)
{
    ref_ptr<XmlNode> block(doc->CreateNode(XML_NODE_NONE, nullptr));
    // The body is empty on purpose: the loop only moves on to the first element or to the end.
    for (root->FirstChild(block.get(), "MutuallyExclusives"); !block->IsNull() && !block->IsType(XML_NODE_ELEMENT);
         block->NextSibling(block.get(), "MutuallyExclusives"))
    {
    }
    if (block->IsNull())
        return;
    ref_ptr<XmlNode> mutex(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (block->FirstChild(mutex.get(), "mutex"); !mutex->IsNull(); mutex->NextSibling(mutex.get(), "mutex"))
    {
        if (!mutex->IsType(XML_NODE_ELEMENT))
            continue;
        CStr text;
        XmlGetAttributeString(text, mutex.get(), "quests");
        NameList names;
        SplitString(names, text);
        MutexGroup ids;
        MutexNameGroup nameSet;
        for (const CStr& name : names)
        {
            // Noted before the lookup, so a caller that asks for the names also gets those that
            // match no quest.
            if (nameGroups)
                nameSet.insert(name);
            int id = GetQuestIdByName(name);
            if (id == -1)
            {
                KLOG(LOG_LEVEL_INFO, CStr("Warning: Loading QuestManager: invalid quest name '") + name + "' in mutex");
                continue;
            }
            // Only a warning. With mutexes "A, B" and "B, C", B is reported at the second one and
            // still belongs to both groups.
            if (FindMutexOfQuest(id))
                KLOG(LOG_LEVEL_INFO, CStr("Warning: Loading QuestManager: quest name ") + name +
                                         " exists in multiple mutexes");
            ids.insert(id);
        }
        if (!ids.empty())
            m_mutexes.push_back(ids);
        if (nameGroups && !nameSet.empty())
            nameGroups->push_back(nameSet);
    }
}

// Clears the manager before reading, so a failed load leaves it empty rather than with the old
// quests.
bool QuestManager::LoadFromXmlFile(const CStr& fileName)
{
    Clear();
    CStr error;
    ref_ptr<XmlDocument> doc(ReadXmlFile(fileName.c_str(), &error));
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, CStr("No file: ") + fileName + error);
        return false;
    }
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!FindRoot(doc.get(), root.get(), LOG_LEVEL_ERROR))
        return false;
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (root->FirstChild(node.get(), "quest"); !node->IsNull(); node->NextSibling(node.get(), "quest"))
    {
        if (!node->IsType(XML_NODE_ELEMENT))
            continue;
        Quest* quest = new Quest;
        if (!quest)
            break;
        // Nested quests are registered with g_QuestManager, while the top-level one goes to this
        // object, so this must be the global manager for a quest and its children to end up
        // together. A quest with a failed child is still added.
        quest->LoadFromXml(doc.get(), node.get());
        AddQuest(quest);
    }
    // Runs once all quests are in, because a name may refer to a quest further down the file.
    LinkAll();
    LoadMutexes(doc.get(), root.get(), nullptr);
    return true;
}
