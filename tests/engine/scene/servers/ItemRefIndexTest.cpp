// The per-load indexes of the reconciling servers: references by id, byte
// for byte, with the positions of each id in file order and the first one
// still open; item names folded over ASCII case, keeping the first id.
#include "scene/servers/ItemRefIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ResourceServer::ItemRefs Refs(const std::vector<const char*>& ids)
{
    ResourceServer::ItemRefs refs;
    for (const char* id : ids)
    {
        ResourceItemRef ref;
        ref.id = id;
        refs.push_back(ref);
    }
    return refs;
}

// An id that isn't indexed comes back as {-1}. Positions count from 0, so one comparison tells
// "not found" apart from a real list.
std::vector<int32_t> Positions(const ItemRefIndex& index, const char* id)
{
    const ItemRefIndex::Positions* positions = index.Find(id);
    return positions ? std::vector<int32_t>(positions->begin(), positions->end()) : std::vector<int32_t>{-1};
}

TEST(ItemRefIndex, EachIdAnswersItsPositionsInFileOrderAndOnlyWithItsOwnCase)
{
    // The list gives "a" the positions 0, 2 and 5, "B" 1 and 6, "b" 4 and the empty id 3. A null
    // id is looked up like the empty one and also answers 3.
    ResourceServer::ItemRefs refs = Refs({"a", "B", "a", "", "b", "a", "B"});
    const ItemRefIndex index(refs);
    const struct
    {
        const char* id;
        std::vector<int32_t> positions;
    } cases[] = {
        {"a", {0, 2, 5}}, {"B", {1, 6}}, {"b", {4}}, {"", {3}}, {"A", {-1}}, {"ab", {-1}}, {nullptr, {3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.positions, Positions(index, c.id)) << (c.id ? c.id : "(null)");
}

TEST(ItemRefIndex, FirstOpenSkipsTheReferencesAlreadyDone)
{
    ResourceServer::ItemRefs refs = Refs({"x", "y", "x", "x"});
    ItemRefIndex index(refs);
    // The answer is compared with the address of an element of refs, so the index leads back to
    // the caller's own list. That list must outlive the index and must not be resized while the
    // index is in use.
    ResourceItemRef* first = index.FirstOpen(CStr("x"));
    ASSERT_EQ(&refs[0], first);
    // Flags are set straight on the references and the index isn't told, so FirstOpen has to read
    // them at the time of each call.
    first->flag = 1;
    refs[2].flag = 1;  // done by another path of the load
    EXPECT_EQ(&refs[3], index.FirstOpen("x"));
    refs[3].flag = 1;
    EXPECT_EQ(nullptr, index.FirstOpen("x"));
    EXPECT_EQ(&refs[1], index.FirstOpen("y"));
    EXPECT_EQ(nullptr, index.FirstOpen("z"));
}

TEST(ItemRefIndex, ThousandsOfIdsWithRepeatsKeepTheirGroups)
{
    std::vector<std::string> names;
    // i % 3000 gives the numbers 0 to 1999 twice, 3000 places apart, and 2000 to 2999 once; 3000
    // itself never occurs.
    for (int i = 0; i < 5000; ++i)
        names.push_back("snd" + std::to_string(i % 3000));
    // The pointers are taken only once names is full: a push_back that grows the vector moves its
    // strings and can leave earlier c_str() results dangling.
    std::vector<const char*> ids;
    for (const std::string& name : names)
        ids.push_back(name.c_str());
    ResourceServer::ItemRefs refs = Refs(ids);
    const ItemRefIndex index(refs);
    EXPECT_EQ((std::vector<int32_t>{17, 3017}), Positions(index, "snd17"));
    EXPECT_EQ((std::vector<int32_t>{2999}), Positions(index, "snd2999"));
    EXPECT_EQ((std::vector<int32_t>{-1}), Positions(index, "snd3000"));
}

TEST(ItemNameIndex, NamesFoldOverAsciiCaseAndTheFirstIdStays)
{
    ItemNameIndex names;
    names.Add(CStr("Engine_Loop"), 4);
    names.Add(CStr("ENGINE_loop"), 9);  // the same folded name: the first id stays
    names.Add(CStr(""), 2);
    names.Add(CStr("\xC0\xC1"), 7);  // cp1251 capitals: not folded
    // Bytes E0 E1 are the cp1251 small forms of C0 C1 and miss, as only ASCII letters fold. A null
    // name misses too, though the empty name is present with id 2; ItemRefIndex treats null as
    // empty instead.
    const struct
    {
        const char* name;
        int id;
    } cases[] = {
        {"engine_loop", 4}, {"Engine_Loop", 4}, {"engine_loo", -1}, {"engine_loopx", -1}, {"", 2},
        {"\xC0\xC1", 7},    {"\xE0\xE1", -1},   {nullptr, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, names.Find(c.name)) << (c.name ? c.name : "(null)");
}

TEST(ItemNameIndex, ManyNamesStayFoundAsTheTableGrowsAndNoneAfterClear)
{
    ItemNameIndex names;
    EXPECT_EQ(-1, names.Find("a"));
    for (int i = 0; i < 3000; ++i)
        names.Add(CStr(("Item" + std::to_string(i)).c_str()), i);
    // Names were added as "Item" and are sought as "ITEM", so folding is checked along with
    // growth; every seventh entry is sampled.
    for (int i = 0; i < 3000; i += 7)
        ASSERT_EQ(i, names.Find(("ITEM" + std::to_string(i)).c_str())) << i;
    EXPECT_EQ(-1, names.Find("item3000"));
    names.Clear();
    EXPECT_EQ(-1, names.Find("item1"));
    // A cleared index takes new names again, and the earlier id 1 of "item1" doesn't come back: 5
    // is found.
    names.Add(CStr("item1"), 5);
    EXPECT_EQ(5, names.Find("Item1"));
}

}  // namespace
