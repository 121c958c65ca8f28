#pragma once
// One reply of a dialogue: who says it, what is said, the condition under
// which it is offered, the script run when it is chosen and the names of the
// replies that may follow it.
//
// The relation "B follows A" exists only as B's name in A's following list,
// so a reply is one object wherever it occurs in the dialogue graph. A reply
// that a PvRepliesManager holds reports every change of its following list
// to the manager, which keeps its index of parents current; its name changes
// only through the manager.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class Object;
class XmlDocument;
class XmlNode;
class PvRepliesManager;

enum ReplyRole
{
    PLAYER = 0,
    NPC = 1,
    ROLE_INVALID = 2,
};

CStr RoleToString(int role);
ReplyRole StringToRole(const CStr& text);

class PvReply
{
public:
    KERNEL_ALLOCATED

    PvReply();
    // Copies every field; the copy belongs to no manager.
    PvReply(const PvReply& other);
    // Copies every field into this reply; a reply held by a manager keeps
    // the manager's indexes current.
    PvReply& operator=(const PvReply& other);
    ~PvReply();

    const CStr& GetName() const { return m_name; }
    const CStr& GetText() const { return m_text; }
    ReplyRole GetRole() const { return m_role; }
    CStr GetRoleName() const { return RoleToString(m_role); }
    const CStr& GetScriptCondition() const { return m_scriptCondition; }
    const CStr& GetScriptResult() const { return m_scriptResult; }
    const std::vector<CStr>& GetNextReplies() const { return m_nextReplies; }
    Object* GetFolder() const { return m_folder; }
    PvRepliesManager* GetManager() const { return m_manager; }

    void SetText(const CStr& text) { m_text = text; }
    void SetRole(ReplyRole role) { m_role = role; }
    void SetScriptCondition(const CStr& text) { m_scriptCondition = text; }
    void SetScriptResult(const CStr& text) { m_scriptResult = text; }
    void SetNextReplies(const std::vector<CStr>& names);
    void SetFolder(Object* folder) { m_folder = folder; }

    bool IsValid() const { return !m_name.empty() && m_role != ROLE_INVALID; }
    void Invalidate();
    bool AddNextReply(const CStr& name);
    bool RemoveNextReply(const CStr& name);
    bool operator==(const PvReply& other) const;
    bool operator!=(const PvReply& other) const { return !(*this == other); }

    // One "Reply" element: attributes in, stored script forms converted to
    // the shown ones; and the reverse.
    bool LoadFromXml(XmlDocument* doc, XmlNode* node);
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const;

private:
    friend class PvRepliesManager;

    CStr m_name;
    CStr m_text;
    ReplyRole m_role = ROLE_INVALID;
    CStr m_scriptCondition;
    CStr m_scriptResult;
    std::vector<CStr> m_nextReplies;
    Object* m_folder = nullptr;

    PvRepliesManager* m_manager = nullptr;
};
