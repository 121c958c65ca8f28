/*
 * Checks the CStr text class, its free helpers and CWideStr by what shows from outside: the text,
 * the capacity and, where reuse matters, the buffer's address. Tables of cases build a fresh
 * string for each row, act on it and compare through S. Capacity tells about ownership: 0 means
 * the text has no buffer of its own, and other values count the buffer's bytes with the terminator
 * included. Misuse runs under an assertion recorder, so both the answer and the assertion can be
 * checked. Buffers come from kernel memory, so g_Kernel must exist before a case runs.
 */
#include "core/stringqel.h"

#include "core/Kernel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The copy makes EXPECT_EQ compare characters rather than pointers, and it ends at the first
// terminator because c_str gives a plain char pointer.
std::string S(const CStr& s) { return s.c_str(); }

TEST(CStr, ConstructionAndBufferOwnership)
{
    CStr none, fromNull(static_cast<const char*>(nullptr)), fromEmpty("");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.capacity(), 0);
    EXPECT_TRUE(fromNull.empty());
    EXPECT_EQ(fromNull.capacity(), 0);
    EXPECT_TRUE(fromEmpty.empty());
    EXPECT_EQ(fromEmpty.capacity(), 32) << "an empty non-null text takes a buffer";
    CStr copy(fromEmpty);
    EXPECT_EQ(copy.capacity(), 0) << "a copy of an empty text owns nothing";
    CStr hello("hello");
    EXPECT_EQ(hello.capacity(), 32);
    EXPECT_EQ(S(hello), "hello");
    // Forty characters and the terminator need 41 bytes, too many for a 32-byte buffer, so the
    // capacity steps up to 64.
    CStr longer(std::string(40, 'x').c_str());
    EXPECT_EQ(longer.capacity(), 64);
}

TEST(CStr, TextOfAKnownLength)
{
    struct Case
    {
        const char* text;
        int length;
        const char* expected;
        int capacity;
    };
    const Case cases[] = {
        {"effect12", 8, "effect12", 32},  // the whole text
        {"effect12", 3, "eff", 32},       // a prefix: the bytes after it are not read
        {"abc", 0, "", 0},                // nothing to hold: no buffer
        {"abc", -4, "", 0},
        {nullptr, 5, "", 0},
    };
    for (const Case& c : cases)
    {
        CStr s(c.text, c.length);
        EXPECT_EQ(S(s), c.expected) << c.length;
        EXPECT_EQ(s.capacity(), c.capacity) << c.length;
    }
    char unterminated[4] = {'w', 'x', 'y', 'z'};
    // The length is the only bound here: looking for a terminator would read past the four bytes.
    EXPECT_EQ(S(CStr(unterminated, 4)), "wxyz") << "a field without a terminator";
}

TEST(CStr, NumberAndVectorForms)
{
    // The wide values guard the overloads: -9000000000 does not fit 32 bits and 4000000000 does
    // not fit a signed int. A char must give its letter, not its code, and vector components are
    // rounded to three decimals, so 0.0004 becomes 0.000.
    struct Case
    {
        CStr value;
        const char* text;
    } cases[] = {
        {CStr(0), "0"},
        {CStr(-17), "-17"},
        {CStr(2147483647), "2147483647"},
        {CStr(-9000000000LL), "-9000000000"},
        {CStr(4000000000UL), "4000000000"},
        {CStr('q'), "q"},
        {CStr(CVector(1, -2.5f, 0.0004f)), "1.000 -2.500 0.000"},
        {VectorToStr(CVector(3, 4, 5)), "3.000 4.000 5.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(c.value), c.text);
}

TEST(CStr, AssignmentReusesABigEnoughBuffer)
{
    CStr s(std::string(50, 'a').c_str());
    ASSERT_EQ(s.capacity(), 64);
    // The address is kept to prove reuse: "abc" needs 4 bytes, the 64-byte buffer holds them, so
    // the assignment must copy in place. Pointers taken from c_str earlier stay valid in that case
    // only.
    const char* buffer = s.c_str();
    CStr abc("abc");
    s = abc;
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(S(s), "abc");
    CStr t("short");
    ASSERT_EQ(t.capacity(), 32);
    // Here 41 bytes do not fit the 32 that t has, so a larger buffer replaces the old one.
    t = CStr(std::string(40, 'b').c_str());
    EXPECT_EQ(t.capacity(), 64);
    t = CStr();
    EXPECT_EQ(t.capacity(), 0) << "assigning an empty text frees the buffer";
    CStr& self = t;
    t = CStr("x");
    // Source and target are the same object, so assignment must not free or overwrite the text
    // before it has been read.
    t = self;
    EXPECT_EQ(S(t), "x");
}

TEST(CStr, AppendAndConcatenate)
{
    CStr a("ab");
    a += CStr("cd");
    EXPECT_EQ(S(a), "abcd");
    // Four characters and a terminator make 5, where constructing the same text would give 32.
    EXPECT_EQ(a.capacity(), 5) << "append allocates exactly";
    // The right-hand side is the very buffer being replaced, so its text must be copied before
    // that buffer is released.
    a += a;
    EXPECT_EQ(S(a), "abcdabcd");
    // e1 starts with a 32-byte buffer and e2 with none; appending nothing to nothing gives up e1's
    // buffer too.
    CStr e1(""), e2;
    e1 += e2;
    EXPECT_EQ(e1.capacity(), 0) << "both empty: back to the inline text";
    EXPECT_EQ(S(CStr("x") + "y" + CStr("z")), "xyz");
}

TEST(CStr, ByteOrder)
{
    // The byte 0xC0 must sort after "z": it is 192 against 122 when read as unsigned, but would be
    // -64 as a signed char. A text that is a prefix of another comes first, as "ab" before "abc".
    struct Case
    {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"abc", "abd", -1}, {"ABC", "abc", -1}, {"abc", "abc", 0}, {"ab", "abc", -1},
        {"\xC0", "z", 1},   {"", "a", -1},      {"", "", 0},
    };
    for (const Case& c : cases)
    {
        CStr a(c.a), b(c.b);
        EXPECT_EQ(a < b, c.order < 0) << c.a << " < " << c.b;
        EXPECT_EQ(a > b, c.order > 0) << c.a << " > " << c.b;
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a >= b, c.order >= 0);
    }
    // A null pointer compares equal to an empty text, whichever side it stands on and whether or
    // not the text owns a buffer.
    EXPECT_TRUE(CStr() == static_cast<const char*>(nullptr));
    EXPECT_FALSE(CStr("a") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(static_cast<const char*>(nullptr) == CStr(""));
}

TEST(CStr, Search)
{
    CStr path("a/b/c"), abcb("abcb");
    EXPECT_EQ(path.rfind('/'), 3);
    EXPECT_EQ(path.rfind('x'), -1);
    EXPECT_EQ(CStr("/abc").rfind('/'), 0) << "a match at index 0";
    EXPECT_EQ(CStr("a").rfind('a'), 0);
    // The search starts at index 2, so it passes over the "b" at 1 and answers 3, an index from
    // the beginning of the text.
    EXPECT_EQ(abcb.find("b", 2), 3);
    EXPECT_EQ(abcb.find("cb"), 2);
    EXPECT_EQ(abcb.find("zz"), -1);
    EXPECT_EQ(abcb.find("b", 10), -1) << "a start past the end finds nothing";
    EXPECT_EQ(abcb.findChar('c'), 2);
    EXPECT_EQ(abcb.findChar('b', 2), 3);
    EXPECT_EQ(abcb.find_first_of("cx", 0), 2);
    // Unlike find, this answers relative to the start: from 2 the "c" is 0 away, and on the next
    // line the "b" at index 3 is 1 away. Callers must add the start back to get an index.
    EXPECT_EQ(abcb.find_first_of("cb", 2), 0) << "the distance from the start";
    EXPECT_EQ(abcb.find_first_of("b", 2), 1);
    EXPECT_EQ(abcb.find_first_of("b", -1), -1);
    EXPECT_EQ(abcb.find_first_of("b", 4), -1);
    EXPECT_EQ(abcb.find_first_of("z"), -1);
}

TEST(CStr, SubstringsAndErase)
{
    CStr s("abcdef");
    // A length of -1 means up to the end; a length that is too large, as 100 below, is cut to what
    // remains.
    EXPECT_EQ(S(s.substr(2, -1)), "cdef");
    EXPECT_EQ(S(s.substr(0, 3)), "abc");
    EXPECT_EQ(S(s.substr(4, 100)), "ef");
    EXPECT_EQ(S(s.substr(6)), "");
    EXPECT_EQ(s[5], 'f');
    CStr e("abcdef");
    // The answer is the length left, not the number of characters removed: six less "bc" is 4.
    EXPECT_EQ(e.erase(1, 2), 4);
    EXPECT_EQ(S(e), "adef");
    // Only two characters follow index 2, so a count of 99 removes just "ef".
    EXPECT_EQ(e.erase(2, 99), 2);
    EXPECT_EQ(S(e), "ad");
}

TEST(CStr, MisuseIsAssertedAndAnsweredSafely)
{
    test::AssertRecorder asserts;
    CStr s("abc");
    EXPECT_EQ(S(s.substr(-1, 2)), "");
    EXPECT_TRUE(asserts.Saw("pos >= 0"));
    EXPECT_EQ(S(s.substr(4, 1)), "") << "a start past the end reads nothing";
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[-1], 0);
    EXPECT_EQ(s.erase(5, 1), 3);
    EXPECT_EQ(s.erase(0, 0), 3);
    EXPECT_EQ(S(s), "abc");
    // Six misused calls stand above: two substr, two index reads and two erase. An index equal to
    // the length counts as misuse too, though it answers 0.
    EXPECT_GE(asserts.expressions().size(), 6u);
}

TEST(CStr, MakeLowerUsesThe1251Tables)
{
    // In 1251 the letters А to Я move by 32 to their lower case, but Ё lies outside that run and
    // moves by 16, from 0xA8 to 0xB8, so a single offset would miss it.
    CStr s("Data/ПУТЬ/Ёлка.LUA");
    s.MakeLower();
    EXPECT_EQ(S(s), "data/путь/ёлка.lua");
    CStr p("Data/Scripts/Core.LUA");
    PathToBackslashesLower(p);
    EXPECT_EQ(S(p), "data\\scripts\\core.lua");
    CStr empty;
    PathToBackslashesLower(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(CStr, MakeLowerOnShortTexts)
{
    // Texts of one to three bytes, Latin, Cyrillic (1251) and neither; the
    // short ones live in the heap buffer too, never in the inline one.
    const struct
    {
        const char* text;
        const char* lower;
    } cases[] = {
        {"A", "a"},     {"z", "z"},     {"1", "1"},     {"Я", "я"},     {"Ё", "ё"},     {"Ab", "ab"},
        {"ЖЩ", "жщ"}, {"Q7", "q7"},   {"ПуТ", "пут"}, {"X-Z", "x-z"}, {"ъЫь", "ъыь"}, {"\\/_", "\\/_"},
    };
    for (const auto& c : cases)
    {
        CStr s(c.text);
        s.MakeLower();
        EXPECT_EQ(S(s), c.lower) << c.text;
        // Lowering replaces bytes one for one, so the length must not change.
        EXPECT_EQ(s.length(), int(strlen(c.text))) << c.text;
    }
    CStr empty;
    empty.MakeLower();
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.capacity(), 0);
}

TEST(CStr, TheTextEndsAtItsFirstTerminator)
{
    // A buffer filled through c_str, as the formatting helpers fill theirs:
    // "ab", a terminator, then bytes that are not part of the text.
    CStr s;
    s.Reserve(32);
    char* bytes = const_cast<char*>(s.c_str());
    // Seven bytes are copied: the six written in the literal and its own closing terminator.
    memcpy(bytes, "ab\0cd|", 7);
    // The length follows the bytes in the buffer, since nothing told the string that its text had
    // changed.
    ASSERT_EQ(s.length(), 2);
    test::AssertRecorder asserts;
    EXPECT_EQ(s[1], 'b');
    EXPECT_EQ(s[2], 0);
    EXPECT_EQ(s[3], 0) << "behind the terminator";
    EXPECT_EQ(s.findChar('c'), -1);
    EXPECT_EQ(s.findChar('b', 2), -1);
    EXPECT_EQ(s.findChar('a', 3), -1) << "a start behind the end";
    EXPECT_EQ(s.find_first_of("c|"), -1);
    EXPECT_EQ(s.find_first_of("b", 1), 0);
    EXPECT_EQ(s.find_first_of("b", 2), -1) << "a start at the end";
    EXPECT_EQ(s.find("cd"), -1);
    EXPECT_EQ(s.find("", 2), 2) << "the empty pattern at the end";
    EXPECT_EQ(s.find("", 3), -1);
    EXPECT_EQ(S(s.substr(1)), "b");
    EXPECT_EQ(S(s.substr(0, 5)), "ab");
    EXPECT_EQ(S(s.substr(2)), "");
    EXPECT_EQ(S(s.substr(3)), "") << "a start behind the end";
    // The three are s[2], s[3] and substr(3). Searches from a bad start answer -1 without
    // asserting, and substr(2), exactly at the end, is allowed.
    EXPECT_EQ(asserts.expressions().size(), 3u) << "two reads behind the end and one substring";
}

TEST(CStr, SplitByDelimiters)
{
    struct Case
    {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    } cases[] = {
        {"(a, b;c)", "(), ;\t", {"a", "b", "c"}},
        {"Root/Folder//Sub", "/", {"Root", "Folder", "Sub"}},
        {"  one\ttwo  ", "(), ;\t", {"one", "two"}},
        {";;;", ";", {}},
        {"single", ",", {"single"}},
    };
    for (const Case& c : cases)
    {
        // The stale entry shows that the result replaces what the vector held, even when, as for
        // ";;;", no token is found. Runs of delimiters give no empty tokens.
        std::vector<CStr> tokens{CStr("stale")};
        CStr text(c.text);
        CStr::SplitByDelimiters(&text, tokens, c.delimiters);
        std::vector<std::string> got;
        for (const CStr& t : tokens)
            got.push_back(S(t));
        EXPECT_EQ(got, c.tokens) << c.text;
    }
    std::vector<CStr> kept{CStr("kept")};
    CStr empty;
    CStr::SplitByDelimiters(&empty, kept, ",");
    CStr::SplitByDelimiters(nullptr, kept, ",");
    ASSERT_EQ(kept.size(), 1u) << "an empty text leaves the tokens as they were";
    EXPECT_EQ(S(kept[0]), "kept");
}

TEST(CStr, FormattedTextIsKeptWhole)
{
    CStr target;
    EXPECT_EQ(FormatCStr(target, "%s=%d", "n", 5), 3);
    EXPECT_EQ(S(target), "n=5");
    EXPECT_GE(target.capacity(), 1024);
    std::string big(3000, 'w');
    // 3000 letters and two brackets make 3002 characters, well past 1024, so formatting must grow
    // the buffer instead of cutting the text.
    EXPECT_EQ(FormatCStr(target, "<%s>", big.c_str()), 3002);
    EXPECT_EQ(S(target), "<" + big + ">");
    // The 0 and 5 pad "3.1" with zeros to five characters, the point among them.
    EXPECT_EQ(S(StrFormat("%05.1f|%x", 3.14159, 255)), "003.1|ff");
}

TEST(CStr, StrToVectorTakesWhatIsThere)
{
    struct Case
    {
        const char* text;
        float x, y, z;
    } cases[] = {{"1 2", 1, 2, 0}, {"1.5 -2 3.25", 1.5f, -2, 3.25f}, {"", 0, 0, 0}, {"junk", 0, 0, 0}};
    for (const Case& c : cases)
    {
        // Starting at 9 shows that components absent from the text are set to 0, not left alone.
        CVector v(9, 9, 9);
        StrToVector(v, c.text);
        EXPECT_FLOAT_EQ(v.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(v.y, c.y) << c.text;
        EXPECT_FLOAT_EQ(v.z, c.z) << c.text;
    }
}

TEST(CStr, MovesHandOverTheBuffer)
{
    CStr a("moved text");
    const char* buffer = a.c_str();
    // The cast does what std::move does; the same address afterwards proves that the buffer was
    // handed over and not copied.
    CStr b(static_cast<CStr&&>(a));
    EXPECT_EQ(b.c_str(), buffer);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), 0);
    std::vector<CStr> many;
    // Growing the vector relocates the strings several times, and the last text must still be
    // whole.
    for (int i = 0; i < 100; ++i)
        many.push_back(CStr(i));
    EXPECT_EQ(S(many[99]), "99");
}

TEST(CStr, StringsLiveInKernelMemory)
{
    size_t used = g_Kernel->GetMemoryUsed();
    {
        CStr s("kernel");
        // "kernel" needs 7 bytes but the counter rises by the whole 32-byte buffer; leaving the
        // inner scope must give them all back.
        EXPECT_EQ(g_Kernel->GetMemoryUsed(), used + 32);
    }
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), used);
}

TEST(CWideStr, ConvertsTo1251)
{
    CWideStr w(L"Квест \u2116 5");
    // Five letters, a space, the numero sign, a space and a digit make 9 characters. 1251 has a
    // byte for that sign, so it survives the conversion.
    EXPECT_EQ(w.length(), 9);
    EXPECT_EQ(S(w.ToCStr(1251)), "Квест № 5");
    CWideStr none(nullptr);
    EXPECT_EQ(none.length(), 0);
    EXPECT_TRUE(none.ToCStr(1251).empty());
}

}  // namespace
