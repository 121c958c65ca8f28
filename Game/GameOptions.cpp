/*
 * Sorts program arguments into option fields, left to right, so a repeated option keeps its last
 * value. Parsing stops at the first bad argument with error set; fields filled before it stay
 * filled.
 */
#include "Game/GameOptions.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool ReadCount(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an older error would
    // refuse a good number.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // A character left over refuses the text: "12x" stops at "x". Zero passes.
    if (errno || *end || value < 0 || value > 1000000000L)
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

bool GameOptions::Parse(const std::vector<std::string>& arguments)
{
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& a = arguments[i];
        const bool valued = a == "-frames" || a == "-fixedstep" || a == "-level" || a == "-save" ||
                            a == "-load" || a == "-report";
        if (valued && i + 1 >= arguments.size())
        {
            error = "the option " + a + " needs a value";
            return false;
        }
        if (a == "-headless")
            headless = true;
        else if (a == "-frames" || a == "-fixedstep" || a == "-report")
        {
            int value = 0;
            if (!ReadCount(arguments[++i], value))
            {
                // The index has already moved on, so a is the option and arguments[i] its refused
                // value.
                error = "the option " + a + " needs a whole number, not \"" + arguments[i] + "\"";
                return false;
            }
            (a == "-frames" ? frames : a == "-fixedstep" ? fixedStepMs : reportEvery) = value;
        }
        else if (a == "-level")
            level = arguments[++i];
        else if (a == "-save")
            saveFile = arguments[++i];
        else if (a == "-load")
            loadFile = arguments[++i];
        else
            commandLine += (commandLine.empty() ? "" : " ") + a;
    }
    return true;
}
