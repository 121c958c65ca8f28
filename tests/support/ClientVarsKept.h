#pragma once
// The console variables an application's start-up writes, put back when
// the keeper goes, so the next test of the process starts from the same
// settings.
#include "core/Client.h"
#include "core/Kernel.h"

#include <string>
#include <vector>

namespace test {

class CvarKeeper
{
public:
    CvarKeeper()
    {
        Client* c = g_Kernel->GetClient();
        m_vars = {&c->r_width,         &c->r_height,   &c->r_fullScreen, &c->snd_Enable,
                  &c->mus_Enable,      &c->levFileName, &c->r_dxcursor,  &c->clipCursorWithinRenderWnd,
                  &c->hasServers,      &c->ui_pathToResource, &c->ui_pathToSchema};
        for (ConsoleVar* var : m_vars)
            m_texts.push_back(var->GetText().c_str());
    }
    ~CvarKeeper()
    {
        for (size_t i = 0; i < m_vars.size(); ++i)
            m_vars[i]->SetFromString(m_texts[i].c_str(), true);
        g_Kernel->GetClient()->m_mainWindow = nullptr;
    }

private:
    std::vector<ConsoleVar*> m_vars;
    std::vector<std::string> m_texts;
};

}  // namespace test
