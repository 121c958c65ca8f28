#pragma once
// FuncStack: the fixed, typed argument list between native code and Lua.
//
// 16 input and 16 output slots, built on the caller's stack; the only heap
// data are the copied texts of text slots, freed on destruction. Slots are
// appended with AddInArg/AddOutArg and read in order with NextInArg/
// NextOutArg.
//
// A full stack does not overflow: Add*Arg on a full side answers a spare
// slot that is thrown away and marks the stack overflowed, which the script
// server reports as a script error. Reading past the count is caller misuse:
// it asserts and answers an empty slot.

#include "script/funcArg.h"

class FuncStack
{
public:
    static constexpr int kMaxArgs = 16;

    FuncStack() {}
    ~FuncStack();
    FuncStack(const FuncStack&) = delete;
    FuncStack& operator=(const FuncStack&) = delete;

    FuncArg& AddInArg() { return m_numInArgs < kMaxArgs ? m_in[m_numInArgs++] : Spare(); }
    FuncArg& AddOutArg() { return m_numOutArgs < kMaxArgs ? m_out[m_numOutArgs++] : Spare(); }
    int GetNumInArgs() const { return m_numInArgs; }
    int GetNumOutArgs() const { return m_numOutArgs; }
    FuncArg& NextInArg() { return m_curInArg < m_numInArgs ? m_in[m_curInArg++] : PastInArgs(); }
    FuncArg& NextOutArg() { return m_curOutArg < m_numOutArgs ? m_out[m_curOutArg++] : PastOutArgs(); }

    bool InFull() const { return m_numInArgs >= kMaxArgs; }
    bool OutFull() const { return m_numOutArgs >= kMaxArgs; }
    // Whether an Add*Arg found its side full since construction.
    bool Overflowed() const { return m_overflow; }

    // Frees the texts of all slots (outputs first); kinds and counts stay.
    void ReleaseStrings();

private:
    FuncArg& Spare();
    FuncArg& PastInArgs();
    FuncArg& PastOutArgs();

    FuncArg m_in[kMaxArgs];
    FuncArg m_out[kMaxArgs];
    int m_numInArgs = 0;
    int m_numOutArgs = 0;
    int m_curInArg = 0;
    int m_curOutArg = 0;
    bool m_overflow = false;
    FuncArg m_spare;
};
