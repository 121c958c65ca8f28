// AI: the command stack.
#include "Server/Ai/AI.h"

#include "core/Assert.h"

bool AICommand::operator==(const AICommand& other) const
{
    // The remove flag takes no part, so an order set to stay in the list equals the same order
    // added for one run.
    if (num != other.num || params.size() != other.params.size())
        return false;
    for (size_t i = 0; i < params.size(); ++i)
        if (!(params[i] == other.params[i]))
            return false;
    return true;
}

AICommand AI::BuildCommand(int num, bool remove, const AIParam& p1, const AIParam& p2, const AIParam& p3) const
{
    AICommand command;
    command.num = num;
    command.remove = remove;
    // Undefined values are left out: the defined ones pack from 0.
    for (const AIParam* value : {&p1, &p2, &p3})
        if (value->GetType() != AIPARAM_UNDEFINE)
            command.params.push_back(*value);
    return command;
}

void AI::AssertCommandIndex()
{
    // Cast to size_t, a negative index would look like one past the end, so it is put back to 0
    // before use.
    QEL_ASSERT(m_numCurCommand >= 0);
    if (m_numCurCommand < 0)
        m_numCurCommand = 0;
}

void AI::SetCommand(int num, const AIParam& p1, const AIParam& p2, const AIParam& p3)
{
    SetCommandElement(BuildCommand(num, false, p1, p2, p3));
}

void AI::SetCommandElement(const AICommand& command)
{
    // A closed stack holds just the newest order; an open one collects them. Either way the run
    // restarts at index 0.
    if (!m_commandStackOpen)
        m_Commands.clear();
    m_numCurCommand = 0;
    m_commandProcessed = false;
    m_Commands.push_back(command);
}

void AI::AddCommand(int num, const AIParam& p1, const AIParam& p2, const AIParam& p3)
{
    // The new order goes in front of the current one and is erased when done, which puts the index
    // back on the interrupted order. With A, B and index 1, adding X gives A, X, B; once X is
    // erased, index 1 is B again.
    AssertCommandIndex();
    AICommand command = BuildCommand(num, true, p1, p2, p3);
    m_commandProcessed = false;
    if (size_t(m_numCurCommand) >= m_Commands.size())
    {
        m_Commands.push_back(command);
        m_numCurCommand = int(m_Commands.size()) - 1;
        return;
    }
    // An order equal to the current one is only issued again.
    if (!(m_Commands[size_t(m_numCurCommand)] == command))
        m_Commands.insert(m_Commands.begin() + m_numCurCommand, command);
}

void AI::ReplaceCurrentCommand(int num, const AIParam& p1, const AIParam& p2, const AIParam& p3)
{
    AssertCommandIndex();
    QEL_ASSERT(m_numCurCommand < (int) m_Commands.size());
    if (size_t(m_numCurCommand) >= m_Commands.size())
        return;
    AICommand& current = m_Commands[size_t(m_numCurCommand)];
    current = BuildCommand(num, true, p1, p2, p3);
    // The next step reads the command again only while this is false.
    m_commandProcessed = false;
}
