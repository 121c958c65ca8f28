// Turning the reply fields into the model: change tracking, apply (a reply
// is one object, so every occurrence changes at once), the name checks and
// the default names of new replies.
#include "DlgConversations.h"

#include "DlgOptions.h"
#include "PageHelpers.h"
#include "core/Log.h"

#include <algorithm>
#include <climits>

void CDlgConversations::OnEnChangeReplyField()
{
    m_Edited = m_Tree.GetSelectedItem() != nullptr;
    m_ApplyButton.EnableWindow(m_Edited ? TRUE : FALSE);
}

void CDlgConversations::OnTvnSelchangingTree(NMHDR*, LRESULT* result)
{
    *result = 0;
    // During a refill the items are going away with the edits they showed.
    if (!m_TreeEventsEnabled || !m_Edited)
        return;
    if (!ApplyEdits())
        *result = 1;
}

void CDlgConversations::OnBnClickedApply()
{
    ApplyEdits();
}

void CDlgConversations::SetModified(bool modified)
{
    m_Modified = modified;
    m_SaveButton.EnableWindow(modified && !m_Replies.GetFileName().empty() ? TRUE : FALSE);
}

bool CDlgConversations::ApplyEdits()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    PvReply* reply = ReplyOf(item);
    if (!reply || !reply->IsValid())
        return false;
    std::vector<HTREEITEM> occurrences;
    CollectOccurrences(reply, nullptr, occurrences);
    if (!ApplyToReply())
        return false;
    RefreshOccurrenceTexts(occurrences);
    m_Edited = false;
    m_ApplyButton.EnableWindow(FALSE);
    SetModified(true);
    return true;
}

bool CDlgConversations::ApplyToReply()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    PvReply* reply = ReplyOf(item);
    if (!reply)
        return false;
    const CStr oldName = reply->GetName();
    CStr newName = GetWindowTextCStr(&m_NameEdit);
    if (!CheckNameUnique(reply, newName))
        return false;
    if (!StoreReplyEdits(reply))
        return false;
    if (newName == oldName)
        return true;
    HTREEITEM parentItem = m_Tree.GetParentItem(item);
    if (!parentItem)
        return false;
    PvReply* parent = ReplyOf(parentItem);
    return m_Replies.AddReply(reply, newName, parent ? parent->GetName() : CStr());
}

bool CDlgConversations::CheckNameUnique(PvReply* reply, const CStr& name)
{
    if (name.empty())
    {
        MessageBox("Невозможно создать реплику с пустым именем", "Ошибка", MB_OK | MB_ICONERROR);
        return false;
    }
    PvReply* holder = m_Replies.FindReply(name);
    if (holder && holder != reply)
    {
        MessageBox((CStr("Реплика с именем \"") + name + "\" уже существует").c_str(), "Ошибка",
                   MB_OK | MB_ICONERROR);
        return false;
    }
    // A following-reply list is stored space-separated: such a name would
    // split on the next load, so the model refuses it; say why.
    if (!holder && !PvRepliesManager::IsStorableName(name))
    {
        MessageBox((CStr("Имя реплики \"") + name + "\" не может содержать пробел").c_str(), "Ошибка",
                   MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool CDlgConversations::StoreReplyEdits(PvReply* reply)
{
    if (!reply || ReplyOf(m_Tree.GetSelectedItem()) != reply)
        return false;
    reply->SetText(GetWindowTextCStr(&m_TextEdit));
    reply->SetScriptCondition(GetWindowTextCStr(&m_ConditionEdit));
    reply->SetScriptResult(GetWindowTextCStr(&m_ResultEdit));
    return true;
}

void CDlgConversations::RefreshOccurrenceTexts(const std::vector<HTREEITEM>& items)
{
    for (HTREEITEM item : items)
        if (PvReply* reply = ReplyOf(item))
            m_Tree.SetItemText(item, reply->GetText().c_str());
}

// ---------------------------------------------------------------------------
// Default names

CStr CDlgConversations::FormatDefaultName(int role, int number) const
{
    return FormatReplyNameTemplate(role == PLAYER ? m_PlayerNameTemplate : m_NpcNameTemplate, number);
}

int CDlgConversations::NextDefaultNameNumber()
{
    int n = std::max(m_NextNameNumber, m_Replies.GetReplyCount());
    // A valid template gives each number its own name, so a reply blocks at
    // most one number of each template and one of the next 2 * count + 1
    // numbers is free; the bound only guards against a template that does
    // not keep to that.
    const long long limit = static_cast<long long>(n) + 2LL * m_Replies.GetReplyCount() + 1;
    while (n < INT_MAX && n < limit)
    {
        CStr npc = FormatDefaultName(NPC, n);
        CStr player = FormatDefaultName(PLAYER, n);
        if (!(!npc.empty() && m_Replies.FindReply(npc)) && !(!player.empty() && m_Replies.FindReply(player)))
            return n;
        ++n;
    }
    KLOG(LOG_LEVEL_INFO, "CDlgConversations::NextDefaultNameNumber error - the name templates give no free name");
    return n;
}

CStr CDlgConversations::DefaultNameForNewReply(int role)
{
    if (role != PLAYER && role != NPC)
        return CStr();
    if (PvReply* reply = ReplyOf(m_Tree.GetSelectedItem()))
    {
        CStr typed = GetWindowTextCStr(&m_NameEdit);
        if (!typed.empty() && typed != reply->GetName())
            return typed;
    }
    return FormatDefaultName(role, NextDefaultNameNumber());
}

void CDlgConversations::OnBnClickedOptions()
{
    CDlgOptions dlg(m_NextNameNumber, m_PlayerNameTemplate, m_NpcNameTemplate, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_NextNameNumber = dlg.GetNumber();
    m_PlayerNameTemplate = dlg.GetPlayerTemplate();
    m_NpcNameTemplate = dlg.GetNpcTemplate();
}
