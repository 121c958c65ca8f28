/*
 * Turns what the cinematic code draws and prints into text a test can compare, and puts the test's
 * own host, object table and player in place while it runs. A drawing call becomes one string in
 * calls, built with Numbers and Colour, so one comparison covers both order and arguments. The
 * fixture's constructor installs host and table and marks the console's last line; ConsoleLines
 * reads from that mark and moves it on. The destructor puts back what was installed before.
 */
#include "CinematicTestSupport.h"

#include "console/ConsoleImp.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/NumberText.h"

#include <cmath>
#include <cstdio>

namespace test {

std::string Numbers(std::initializer_list<float> values)
{
    std::string out;
    for (float v : values)
    {
        char text[64];
        FormatFixed(text, sizeof text, v, 3);
        if (!out.empty())
            out += " ";
        out += text;
    }
    return out;
}

// Leading zeros are kept, so 0xFF gives 000000FF and the recorded strings line up whatever the
// colour.
std::string Colour(uint32_t colour)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", colour);
    return text;
}

void CinematicHost::DrawLine(const CVector& from, const CVector& to, uint32_t colour)
{
    calls.push_back("line " + Numbers({from.x, from.y, from.z}) + "  " + Numbers({to.x, to.y, to.z}) + " " +
                    Colour(colour));
}

void CinematicHost::DrawCross(const CVector& point, float halfSize, uint32_t colour)
{
    calls.push_back("cross " + Numbers({point.x, point.y, point.z, halfSize}) + " " + Colour(colour));
}

void CinematicHost::SelectUIFont(const CStr& face, float height, int style, int codePage)
{
    calls.push_back(std::string("font ") + face.c_str() + " " + Numbers({height}) + " " + std::to_string(style) + " " +
                    std::to_string(codePage));
}

int CinematicHost::DrawText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex)
{
    calls.push_back("text " + Numbers({x, y}) + " " + Colour(colour) + " " + text.c_str() + " " +
                    std::to_string(flags) + " " + std::to_string(fontIndex));
    return 1;
}

bool ObjectTable::GetPhysicObjPose(int id, CVector& position, Quaternion& rotation)
{
    // Noted before the lookup, so ids that are not in the table show up in asked too. On a miss
    // position and rotation stay as the caller passed them.
    asked.push_back(id);
    auto it = objects.find(id);
    if (it == objects.end())
        return false;
    position = it->second.position;
    rotation = it->second.rotation;
    return true;
}

namespace {

ConsoleImp* Console()
{
    return static_cast<ConsoleImp*>(g_Kernel->GetClient()->GetConsole());
}

}  // namespace

CinematicTest::CinematicTest()
{
    RegisterCinematicClass();
    // CopyCameraPath answers from this player; with a null player it would answer false for any
    // name.
    host.player = &player;
    m_previousHost = SetServerHost(&host);
    m_previousObjects = SetCinematicObjects(&objects);
    // The kernel's console keeps no text until it has a screen.
    if (Console()->GetState() == 0)
        Console()->Init(1020, 600);
    // Ends a line that earlier output may have left open, so that its text does not run into the
    // first line this test prints.
    Console()->PrintF("\n");
    m_consoleMark = Console()->GetLastLine();
}

CinematicTest::~CinematicTest()
{
    // Must happen here, while host and objects still exist: members are destroyed after this body,
    // and the globals would otherwise point at dead objects.
    SetCinematicObjects(m_previousObjects);
    SetServerHost(m_previousHost);
}

std::string CinematicTest::Data(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/cinematic/" + name;
}

std::vector<std::string> CinematicTest::ConsoleLines()
{
    // Closes the unfinished line so that its text is counted now. Empty lines, such as those these
    // line feeds make, are skipped below.
    Console()->PrintF("\n");
    std::vector<std::string> lines;
    for (int k = m_consoleMark; k <= Console()->GetLastLine(); ++k)
        if (!Console()->GetLineText(k).empty())
            lines.push_back(Console()->GetLineText(k).c_str());
    m_consoleMark = Console()->GetLastLine();
    return lines;
}

::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b)
{
    // For a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the dot product is -1, so b is flipped and the
    // two match.
    float sign = QuaternionDot(a, b) < 0 ? -1.0f : 1.0f;
    if (std::fabs(a.x - sign * b.x) < 1e-4f && std::fabs(a.y - sign * b.y) < 1e-4f &&
        std::fabs(a.z - sign * b.z) < 1e-4f && std::fabs(a.w - sign * b.w) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

::testing::AssertionResult SameVector(const CVector& a, const CVector& b, float tolerance)
{
    // The comparison is strict, so a tolerance of 0 refuses even equal vectors, and a NaN
    // component fails as well.
    if (std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

}  // namespace test
