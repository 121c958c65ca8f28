#pragma once
// A comma-decimal process locale for tests that must show numbers are
// written and read with a point whatever the locale says.

#include <string>

namespace test {

// While it lives, LC_NUMERIC is a locale whose decimal separator is a
// comma: an installed one when there is one, else one generated once per
// process with localedef into a temporary folder. The C locale comes back
// on destruction. active() is false (with the reason in why()) only when no
// such locale can be had at all.
class CommaLocale
{
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return m_active; }
    const std::string& why() const { return m_why; }

private:
    bool m_active = false;
    std::string m_why;
};

}  // namespace test
