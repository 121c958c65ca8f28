#pragma once
// A console of its own for each test (the kernel's keeps its state), with a
// few variables of every kind, 100 columns wide.

#include "console/ConsoleImp.h"
#include "core/ConsoleVar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

class ConsoleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_console = static_cast<ConsoleImp*>(ConsoleImp::Create());
        m_console->AddRef();
        m_console->Init(1020, 600);  // 1020 / 10 - 2 = 100 columns
        for (ConsoleVar* var : {&m_int, &m_float, &m_bool, &m_text, &m_colour, &m_readOnly})
            m_console->RegisterVariable(var, nullptr);
        m_mark = m_console->GetLastLine();
    }
    void TearDown() override { m_console->Release(); }

    void Type(const std::string& text)
    {
        for (unsigned char c : text)
            m_console->HandleKey(c);
    }
    void Enter(const std::string& text)
    {
        Type(text);
        m_console->HandleKey(4);
    }
    // The output lines since the last call (or since set-up).
    std::vector<std::string> Output()
    {
        std::vector<std::string> lines;
        for (int k = m_mark + 1; k <= m_console->GetLastLine(); ++k)
            lines.push_back(m_console->GetLineText(k).c_str());
        m_mark = m_console->GetLastLine();
        return lines;
    }

    ConsoleImp* m_console = nullptr;
    ConsoleVar m_int{"t_int", "5", CVAR_INT, CVAR_NORMAL};
    ConsoleVar m_float{"t_float", "0.5", CVAR_FLOAT, CVAR_NORMAL};
    ConsoleVar m_bool{"t_bool", "yes", CVAR_BOOL, CVAR_NORMAL};
    ConsoleVar m_text{"t_text", "", CVAR_STRING, CVAR_NORMAL};
    ConsoleVar m_colour{"t_colour", "1 2 3 4", CVAR_COLOR, CVAR_NORMAL};
    ConsoleVar m_readOnly{"t_fixed", "1024", CVAR_INT, CVAR_READONLY};
    int m_mark = 0;
};

typedef std::vector<std::string> Lines;

}  // namespace test
