// The grid repository: the area centred in the cell grid, blocked cells,
// the common value of a rectangle, renumbering and the kept cells of a
// failed resize.
#include "RepositoryTestSupport.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "core/ref_ptr.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::RepositoryWorld;

RepositoryRect Rect(int x, int y, int w, int h)
{
    RepositoryRect rect;
    rect.x = x;
    rect.y = y;
    rect.w = w;
    rect.h = h;
    return rect;
}

class IzvratRepositoryTest : public ::testing::Test
{
protected:
    // The grid, row by row: '.' free, '#' blocked, a digit an item index.
    static std::string Cells(const IzvratRepository& repository)
    {
        std::string text;
        for (int y = 0; y < repository.GetGridHeight(); ++y)
        {
            for (int x = 0; x < repository.GetGridWidth(); ++x)
            {
                const int v = repository.GetCell(x, y);
                text += v == -1 ? '.' : v == -2 ? '#' : char('0' + v);
            }
            text += '\n';
        }
        return text;
    }
    int Add(GeomRepository& repository, const char* prototype)
    {
        GeomRepositoryItem item = level.ObjectItem(prototype);
        const int id = item.GetObjectId();
        return repository.AddItem(item, 0) ? id : -1;
    }

    RepositoryWorld level;
};

TEST_F(IzvratRepositoryTest, TheAreaSitsCentredInTheGrid)
{
    IzvratRepository repository;
    EXPECT_EQ(13, repository.GetGridWidth());
    EXPECT_EQ(13, repository.GetGridHeight());
    // Built 1 x 1: only the centre cell is free.
    EXPECT_EQ(-1, repository.GetCell(6, 6));
    EXPECT_EQ(-2, repository.GetCellsValue(Rect(0, 0, 6, 13), -1));
    ASSERT_TRUE(repository.SetSize(5, 4));
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
        {
            const bool inside = x >= 4 && x <= 8 && y >= 4 && y <= 7;
            EXPECT_EQ(inside ? -1 : -2, repository.GetCell(x, y)) << x << "," << y;
        }
    int gx = 0, gy = 0;
    repository.AreaToGrid(0, 0, gx, gy);
    EXPECT_EQ(4, gx);
    EXPECT_EQ(4, gy);
    int ax = 0, ay = 0;
    repository.GridToArea(8, 7, ax, ay);
    EXPECT_EQ(4, ax);
    EXPECT_EQ(3, ay);
    const int id = Add(repository, "small");
    ASSERT_NE(-1, id);
    EXPECT_EQ(0, repository.GetCell(4, 4));
    EXPECT_TRUE(repository.Validate());
    // Larger than the grid: the grid.
    ASSERT_TRUE(repository.SetSize(20, 20));
    EXPECT_EQ(13, repository.GetWidth());
    EXPECT_EQ(13, repository.GetHeight());
    EXPECT_EQ(0, repository.GetCell(0, 0));
    EXPECT_TRUE(repository.Validate());
}

TEST_F(IzvratRepositoryTest, BlockedCellsAreSkippedAndItemsMoveOffThem)
{
    IzvratRepository repository;
    repository.SetGridSize(5, 3);
    ASSERT_TRUE(repository.SetSize(5, 3));
    const int wide = Add(repository, "wide");
    ASSERT_NE(-1, wide);
    ASSERT_TRUE(repository.BlockCells(Rect(0, 0, 1, 1)));
    // The wide item moved right of the blocked cell.
    EXPECT_EQ("#00..\n.....\n.....\n", Cells(repository));
    ASSERT_TRUE(repository.BlockCells(Rect(3, 0, 1, 2)));
    EXPECT_EQ("#00#.\n...#.\n.....\n", Cells(repository));
    const int small = Add(repository, "small");
    ASSERT_NE(-1, small);
    EXPECT_EQ("#00#1\n...#.\n.....\n", Cells(repository));
    EXPECT_EQ(4, repository.GetItem(1).m_posX);
    EXPECT_EQ(0, repository.GetItem(1).m_posY);
    EXPECT_TRUE(repository.Validate());
    // Blocking what cannot be placed again changes nothing.
    const std::string before = Cells(repository);
    EXPECT_FALSE(repository.BlockCells(Rect(0, 0, 5, 3)));
    EXPECT_EQ(before, Cells(repository));
    EXPECT_EQ(2, repository.GetNumItems());
    EXPECT_TRUE(repository.Validate());
}

TEST_F(IzvratRepositoryTest, TheCommonValueOfARectangle)
{
    IzvratRepository repository;
    repository.SetGridSize(4, 4);
    ASSERT_TRUE(repository.SetSize(4, 3));
    Add(repository, "wide");
    repository.FillCells(-2, Rect(3, 0, 1, 1));
    // Rows: "00.#" "...." "...." "####".
    struct Row
    {
        RepositoryRect rect;
        int own, value;
    } rows[] = {
        {Rect(2, 1, 2, 2), -1, -1},   // all free
        {Rect(0, 3, 4, 1), -1, -2},   // all blocked
        {Rect(0, 0, 2, 1), -1, 0},    // one item
        {Rect(1, 0, 2, 1), -1, -3},   // an item and a free cell
        {Rect(1, 0, 2, 1), 0, -1},    // the item's own cells count as free
        {Rect(1, 0, 3, 1), 0, -3},    // but not blocked ones
        {Rect(2, 0, 2, 1), -1, -3},   // free and blocked
        {Rect(3, 2, 3, 3), -1, -3},   // free and blocked, partly off the grid
        {Rect(2, 1, 5, 1), -1, -1},   // only the cells inside the grid count
        {Rect(6, 6, 2, 2), -1, -3},   // nothing inside
        {Rect(0, 0, 0, 2), -1, -3},   // empty
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.value, repository.GetCellsValue(row.rect, row.own))
            << row.rect.x << "," << row.rect.y << " " << row.rect.w << "x" << row.rect.h << " own " << row.own;
    repository.ReplaceCells(-2, Rect(0, 0, 4, 1), 0);
    EXPECT_EQ("00##\n....\n....\n####\n", Cells(repository));
}

// An item offered again on cells it covers itself may move there.
TEST_F(IzvratRepositoryTest, AnItemMayMoveOntoItsOwnCells)
{
    IzvratRepository repository;
    repository.SetGridSize(3, 1);
    ASSERT_TRUE(repository.SetSize(3, 1));
    Add(repository, "wide");
    const GeomRepositoryItem held = repository.GetItem(0);
    EXPECT_EQ(1u, repository.CanPlaceAt(held, 1, 0, nullptr));
    GeomRepositoryItem stranger = level.ObjectItem("wide");
    EXPECT_EQ(0u, repository.CanPlaceAt(stranger, 1, 0, nullptr));
}

TEST_F(IzvratRepositoryTest, ErasingAnItemRenumbersTheCellsBehindIt)
{
    IzvratRepository repository;
    repository.SetGridSize(4, 1);
    ASSERT_TRUE(repository.SetSize(4, 1));
    const int a = Add(repository, "small");
    Add(repository, "wide");
    Add(repository, "small");
    EXPECT_EQ("0112\n", Cells(repository));
    ASSERT_TRUE(repository.RemoveObjectItem(a));
    EXPECT_EQ(".001\n", Cells(repository));
    EXPECT_TRUE(repository.Validate());
    repository.Clear(false);
    EXPECT_EQ("....\n", Cells(repository));
}

// The base brings back size and items after a failed resize; the cells
// come back with them, blocked ones included.
TEST_F(IzvratRepositoryTest, AFailedResizeKeepsTheCells)
{
    IzvratRepository repository;
    repository.SetGridSize(5, 3);
    ASSERT_TRUE(repository.SetSize(4, 2));
    Add(repository, "square");
    Add(repository, "square");
    ASSERT_TRUE(repository.BlockCells(Rect(4, 0, 1, 1)));
    const std::string before = Cells(repository);
    EXPECT_EQ("0011#\n0011#\n#####\n", before);
    EXPECT_FALSE(repository.SetSize(3, 3));
    EXPECT_EQ(4, repository.GetWidth());
    EXPECT_EQ(2, repository.GetHeight());
    EXPECT_EQ(before, Cells(repository));
    EXPECT_TRUE(repository.Validate());
    // A grid too small for the items changes nothing either.
    EXPECT_FALSE(repository.SetGridSize(3, 3));
    EXPECT_EQ(5, repository.GetGridWidth());
    EXPECT_EQ(before, Cells(repository));
    EXPECT_TRUE(repository.Validate());
}

TEST_F(IzvratRepositoryTest, GridSizesAreClampedWithALine)
{
    struct Row
    {
        int w, h, gw, gh;
        bool logged;
    } rows[] = {
        {0, 7, 1, 7, true},
        {300, -4, 256, 1, true},
        {9, 11, 9, 11, false},
    };
    for (const Row& row : rows)
    {
        g_GlobalProperties.m_izvratRepositoryMaxSize[0] = row.w;
        g_GlobalProperties.m_izvratRepositoryMaxSize[1] = row.h;
        test::KernelLog log;
        IzvratRepository repository;
        EXPECT_EQ(row.gw, repository.GetGridWidth());
        EXPECT_EQ(row.gh, repository.GetGridHeight());
        EXPECT_EQ(row.logged, log.Contains("grid size")) << row.w << "x" << row.h;
        EXPECT_TRUE(repository.Validate());
    }
    g_GlobalProperties.m_izvratRepositoryMaxSize[0] = 13;
    g_GlobalProperties.m_izvratRepositoryMaxSize[1] = 13;
}

TEST_F(IzvratRepositoryTest, CopiesKeepTheGridAndTheKernelMakesBoth)
{
    IzvratRepository repository;
    repository.SetGridSize(4, 2);
    ASSERT_TRUE(repository.SetSize(3, 2));
    repository.FillCells(-2, Rect(1, 1, 1, 1));
    ref_ptr<Object> clone(repository.Clone());
    IzvratRepository* copy = dynamic_cast<IzvratRepository*>(clone.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(Cells(repository), Cells(*copy));
    EXPECT_NE(repository.GetHandle(), copy->GetHandle());
    ref_ptr<Object> made(g_Kernel->New(CStr("IzvratRepository")));
    EXPECT_NE(nullptr, dynamic_cast<IzvratRepository*>(made.get()));
    ref_ptr<Object> plain(g_Kernel->New(CStr("GeomRepository")));
    GeomRepository* geom = dynamic_cast<GeomRepository*>(plain.get());
    ASSERT_NE(nullptr, geom);
    EXPECT_EQ(1, geom->GetWidth());
    EXPECT_EQ(1, geom->GetHeight());
}

}  // namespace
