#include "support/CommaLocale.h"

#include "support/TestSupport.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test {

namespace {

bool TrySet(const char* name)
{
    if (!setlocale(LC_NUMERIC, name))
        return false;
    if (strcmp(localeconv()->decimal_point, ",") == 0)
        return true;
    setlocale(LC_NUMERIC, "C");
    return false;
}

// Builds de_DE.UTF-8 from the system's locale sources into a folder that
// lives as long as the process, and points the C library at it.
bool Generate(std::string& why)
{
    static TempDir dir;
    static int state = 0;  // 0 not tried, 1 built, -1 failed
    if (state == 0)
    {
        std::string command = "localedef -i de_DE -f UTF-8 " + dir.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
        state = std::system(command.c_str()) == 0 ? 1 : -1;
    }
    if (state < 0)
    {
        why = "no comma-decimal locale is installed and localedef could not build de_DE.UTF-8 "
              "(install the package locales)";
        return false;
    }
    setenv("LOCPATH", dir.path().c_str(), 1);
    bool ok = TrySet("de_DE.UTF-8");
    unsetenv("LOCPATH");
    if (!ok)
        why = "the generated de_DE.UTF-8 locale does not load";
    return ok;
}

}  // namespace

CommaLocale::CommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"})
        if (TrySet(name))
        {
            m_active = true;
            return;
        }
    m_active = Generate(m_why);
}

CommaLocale::~CommaLocale()
{
    setlocale(LC_NUMERIC, "C");
}

}  // namespace test
