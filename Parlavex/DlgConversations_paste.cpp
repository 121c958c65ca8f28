// The page's one-reply clipboard: copy, cut and paste as a child or as a
// further option. A pasted copy either becomes a reply of the model or is
// deleted by the command that made it.
#include "DlgConversations.h"

#include "DlgNewName.h"
#include "DlgPaste.h"

#include <algorithm>

// Holds one reply by value in m_Clipboard and pastes it back as a new reply, a link to the
// existing one or an overwrite of it. Copy and cut fill the clipboard from the selected item; a
// paste works on a heap copy made from it, so one copied reply can be pasted repeatedly.
// InsertPastedReply looks the copy's name up in the model and picks the outcome. The copy's
// manager then tells PasteFromClipboard whether the model took it over.
void CDlgConversations::SetClipboard(const PvReply* reply)
{
    m_Clipboard.Invalidate();
    if (reply)
        m_Clipboard = *reply;
}

void CDlgConversations::OnCopy()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (PvReply* reply = ReplyOf(item))
        SetClipboard(reply);
}

void CDlgConversations::OnCut()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (PvReply* reply = ReplyOf(item))
    {
        // The copy comes first, while reply still points to a live object.
        SetClipboard(reply);
        DeleteSelectedReply();
    }
}

void CDlgConversations::OnPaste() { PasteFromClipboard(MODE_CHILD); }
void CDlgConversations::OnPasteAsNext() { PasteFromClipboard(MODE_NEXT); }

void CDlgConversations::PasteFromClipboard(int mode)
{
    if (!m_Clipboard.IsValid())
        return;
    HTREEITEM item = m_Tree.GetSelectedItem();
    // With nothing selected, a child paste goes on only for an NPC reply into an empty tree.
    if (mode == MODE_CHILD && !item && (m_Clipboard.GetRole() != NPC || m_Tree.GetCount() != 0))
        return;
    if (mode == MODE_NEXT && !item)
        return;
    PvReply* copy = new PvReply(m_Clipboard);
    // The folder the reply was copied from may have been deleted since.
    if (!IsLiveFolder(copy->GetFolder()))
        copy->SetFolder(nullptr);
    if (copy->GetRole() == NPC)
        AddNpcReply(mode, copy);
    else
        AddPlayerReply(mode, copy);
    // A copy whose manager is this model is kept; one that was only linked to, read for an
    // overwrite or refused is deleted here.
    if (copy->GetManager() != &m_Replies)
        delete copy;
}

bool CDlgConversations::InsertPastedReply(HTREEITEM item, PvReply* pasted)
{
    PvReply* source = m_Replies.FindReply(pasted->GetName());
    if (!source)
        return AddReplyUnder(pasted, pasted->GetName(), item) != nullptr;
    // Same name and same content: normally the existing object is linked under item, and a second
    // object is made only where a link would add nothing.
    if (*source == *pasted)
    {
        bool newCopy = false;
        if (IsFolderItem(item))
            newCopy = ItemFolderPath(item) != FolderList::GetFolderPath(pasted->GetFolder()) ||
                      m_Replies.GetParents(source).empty();
        else if (PvReply* parent = ReplyOf(item))
        {
            const std::vector<CStr>& next = parent->GetNextReplies();
            // The parent already lists this name, so a link would only repeat it.
            newCopy = std::find(next.begin(), next.end(), pasted->GetName()) != next.end();
        }
        if (!newCopy)
            return LinkReplyUnder(source, item) != nullptr;
        DlgNewName dlg(this);
        if (dlg.AskName("Создание новой реплики", DefaultNameForNewReply(pasted->GetRole())) != IDOK)
            return false;
        return AddReplyUnder(pasted, dlg.GetName(), item) != nullptr;
    }
    CDlgPaste dlg(DefaultNameForNewReply(m_Clipboard.GetRole()), this);
    if (dlg.DoModal() != IDOK)
        return false;
    if (dlg.GetOverwrite())
        return OverwriteAndRefill(source, pasted);
    return AddReplyUnder(pasted, dlg.GetNewName(), item) != nullptr;
}

// Copies everything but the name, because a rename has to go through AddReply.
bool CDlgConversations::CopyReplyFields(PvReply* target, const PvReply* source)
{
    if (!target || !source || !source->IsValid())
        return false;
    target->SetRole(source->GetRole());
    target->SetScriptCondition(source->GetScriptCondition());
    target->SetScriptResult(source->GetScriptResult());
    target->SetText(source->GetText());
    target->SetNextReplies(source->GetNextReplies());
    // A clipboard copy whose folder was deleted meanwhile has none; the
    // target keeps its own rather than drop out of the file.
    if (source->GetFolder())
        target->SetFolder(source->GetFolder());
    return true;
}

bool CDlgConversations::OverwriteReply(PvReply* target, const PvReply* source)
{
    if (!target || !source || !source->IsValid())
        return false;
    if (target == source)
        return true;
    // The name is checked before any field is copied, so a refused name leaves target as it was.
    if (!CheckNameUnique(target, source->GetName()) || !CopyReplyFields(target, source))
        return false;
    if (target->GetName() != source->GetName())
        return m_Replies.AddReply(target, source->GetName(), CStr());
    return true;
}

bool CDlgConversations::OverwriteAndRefill(PvReply* target, const PvReply* source)
{
    if (!source || !source->IsValid())
        return false;
    if (target == source)
        return true;
    if (!OverwriteReply(target, source))
        return false;
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (!AddReplyToTree(target, item ? item : RootFolderItem()))
        return false;
    // The overwritten reply can stand in several places and have other next replies now, so the
    // whole tree is rebuilt.
    RefillTree();
    SetModified(true);
    return true;
}
