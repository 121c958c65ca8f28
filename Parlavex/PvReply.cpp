/*
 * Holds the data of one reply and keeps the manager's indexes in step with each edit made here.
 * Edits that replace the name, or all fields at once, take the reply out of the indexes first,
 * change the fields, then put it back. Edits of the following list report one link at a time. A
 * reply without a manager goes through the same edits and changes only its own fields.
 */
#include "PvReply.h"

#include "PvRepliesManager.h"
#include "core/Log.h"

#include <algorithm>

namespace {

struct RoleRow
{
    int value;
    const char* name;
};
// Serves both directions of the conversion. ROLE_INVALID has no row, so it becomes an empty
// string, and a text that matches no row becomes ROLE_INVALID.
const RoleRow kRoles[] = {{PLAYER, "PLAYER"}, {NPC, "NPC"}};

}  // namespace

CStr RoleToString(int role)
{
    for (const RoleRow& row : kRoles)
        if (row.value == role)
            return CStr(row.name);
    return CStr();
}

ReplyRole StringToRole(const CStr& text)
{
    for (const RoleRow& row : kRoles)
        if (text == row.name)
            return static_cast<ReplyRole>(row.value);
    return ROLE_INVALID;
}

PvReply::PvReply() {}

// m_manager is left out of the list, so its in-class initializer makes it null.
PvReply::PvReply(const PvReply& o)
    : m_name(o.m_name),
      m_text(o.m_text),
      m_role(o.m_role),
      m_scriptCondition(o.m_scriptCondition),
      m_scriptResult(o.m_scriptResult),
      m_nextReplies(o.m_nextReplies),
      m_folder(o.m_folder)
{
}

PvReply& PvReply::operator=(const PvReply& o)
{
    if (this == &o)
        return *this;
    // Must run before the fields change: the manager is given only the reply, so the old names can
    // be read from it only now.
    if (m_manager)
        m_manager->UnindexNames(this);
    m_name = o.m_name;
    m_text = o.m_text;
    m_role = o.m_role;
    m_scriptCondition = o.m_scriptCondition;
    m_scriptResult = o.m_scriptResult;
    m_nextReplies = o.m_nextReplies;
    m_folder = o.m_folder;
    if (m_manager)
        m_manager->IndexNames(this);
    return *this;
}

PvReply::~PvReply() {}

void PvReply::SetNextReplies(const std::vector<CStr>& names)
{
    // The old links go one by one while m_nextReplies still lists them; after the assignment they
    // would be lost.
    if (m_manager)
        for (const CStr& n : m_nextReplies)
            m_manager->UnindexNext(this, n);
    m_nextReplies = names;
    if (m_manager)
        for (const CStr& n : m_nextReplies)
            m_manager->IndexNext(this, n);
}

// Leaves the reply failing IsValid, while its text, scripts, folder and following list stay.
void PvReply::Invalidate()
{
    if (m_manager)
        m_manager->UnindexNames(this);
    m_name = CStr();
    m_role = ROLE_INVALID;
    if (m_manager)
        m_manager->IndexNames(this);
}

bool PvReply::AddNextReply(const CStr& name)
{
    if (name.empty())
    {
        KLOG(LOG_LEVEL_INFO,
             CStr("PvReply::AddNextReply error - try to add empty name to the list of next replies of reply ") + m_name);
        return false;
    }
    if (std::find(m_nextReplies.begin(), m_nextReplies.end(), name) != m_nextReplies.end())
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvReply::AddNextReply error - name ") + name +
                                 " already exists in the list of next replies of reply " + m_name);
        return false;
    }
    m_nextReplies.push_back(name);
    if (m_manager)
        m_manager->IndexNext(this, name);
    return true;
}

bool PvReply::RemoveNextReply(const CStr& name)
{
    if (name.empty())
    {
        KLOG(LOG_LEVEL_INFO,
             CStr("PvReply::RemoveNextReply error - try to remove empty name to the list of next replies of reply ") +
                 m_name);
        return false;
    }
    auto it = std::find(m_nextReplies.begin(), m_nextReplies.end(), name);
    if (it == m_nextReplies.end())
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvReply::RemoveNextReply error - name ") + name +
                                 " does not exists in the list of next replies of reply " + m_name);
        return false;
    }
    m_nextReplies.erase(it);
    if (m_manager)
        m_manager->UnindexNext(this, name);
    return true;
}

// The manager is not compared, so a copy equals the held reply it came from. The order of the
// following names counts, and folders are compared by pointer.
bool PvReply::operator==(const PvReply& o) const
{
    return m_name == o.m_name && m_text == o.m_text && m_role == o.m_role &&
           m_scriptCondition == o.m_scriptCondition && m_scriptResult == o.m_scriptResult &&
           m_nextReplies == o.m_nextReplies && m_folder == o.m_folder;
}
