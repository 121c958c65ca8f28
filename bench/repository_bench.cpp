// The grid inventory: repositories of 8 x 8, 16 x 16 and 64 x 64 cells are
// filled through AddItem with a generated mix of full stacks of 1 x 1,
// 2 x 1 and 2 x 2 cells, then re-arranged by type (sort style 1); in the
// same run the same placements are made by a plain first-fit scan over a
// boolean grid. Prints the times and each ratio to the plain scan (target:
// within 3x at 64 x 64).
#include "../tests/Server/RepositoryTestSupport.h"
#include "BenchTiming.h"
#include "core/Random.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRuns = 5;

struct Shape
{
    int type, w, h;
};

const Shape kShapes[] = {
    {test::TYPE_SMALL, 1, 1},
    {test::TYPE_WIDE, 2, 1},
    {test::TYPE_SQUARE, 2, 2},
};

// About as many cells as the area holds.
std::vector<Shape> Mix(int side)
{
    EngineSrand(7);
    std::vector<Shape> shapes;
    for (int cells = 0; cells < side * side;)
    {
        const Shape& shape = kShapes[EngineRand() % 3];
        shapes.push_back(shape);
        cells += shape.w * shape.h;
    }
    return shapes;
}

// First fit from the start row over a grid of booleans; false when full.
bool PlainPlace(std::vector<char>& taken, int side, const Shape& shape, int startRow, int& bottom)
{
    for (int y = startRow; y <= side - shape.h; ++y)
        for (int x = 0; x <= side - shape.w; ++x)
        {
            bool free = true;
            for (int dy = 0; dy < shape.h && free; ++dy)
                for (int dx = 0; dx < shape.w && free; ++dx)
                    free = !taken[size_t(x + dx + (y + dy) * side)];
            if (!free)
                continue;
            for (int dy = 0; dy < shape.h; ++dy)
                for (int dx = 0; dx < shape.w; ++dx)
                    taken[size_t(x + dx + (y + dy) * side)] = 1;
            bottom = std::max(bottom, y + shape.h);
            return true;
        }
    return false;
}

int PlainFill(const std::vector<Shape>& shapes, int side)
{
    std::vector<char> taken(size_t(side * side), 0);
    int placed = 0, bottom = 0;
    for (const Shape& shape : shapes)
        placed += PlainPlace(taken, side, shape, 0, bottom);
    return placed;
}

// The sort-style-1 placement: by type, each type from the row below all
// placed so far.
int PlainSorted(std::vector<Shape> shapes, int side)
{
    std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.type < b.type; });
    std::vector<char> taken(size_t(side * side), 0);
    int placed = 0, bottom = 0, type = -1, startRow = 0;
    for (const Shape& shape : shapes)
    {
        if (shape.type != type)
        {
            startRow = bottom < side ? bottom : side;
            type = shape.type;
        }
        placed += PlainPlace(taken, side, shape, startRow, bottom);
    }
    return placed;
}

int RepositoryFill(GeomRepository& repository, const std::vector<Shape>& shapes)
{
    int placed = 0;
    for (const Shape& shape : shapes)
    {
        GeomRepositoryItem item;
        item.InitResource(shape.type, int(GeomRepositoryItem::kMaxStack));
        placed += repository.AddItem(item, 0);
    }
    return placed;
}

volatile int g_sink = 0;

void Measure(int side)
{
    const std::vector<Shape> shapes = Mix(side);
    int placedPlain = 0, placedRepository = 0, sortedPlain = 0, sortedRepository = 0;
    const double plain = bench::Best(kRuns, [&] { placedPlain = PlainFill(shapes, side); });
    const double fill = bench::Best(kRuns, [&] {
        GeomRepository repository(side, side);
        placedRepository = RepositoryFill(repository, shapes);
    });
    const double plainSort = bench::Best(kRuns, [&] { sortedPlain = PlainSorted(shapes, side); });
    GeomRepository filled(side, side);
    RepositoryFill(filled, shapes);
    double sorted = 1e30;
    for (int run = 0; run < kRuns; ++run)
    {
        GeomRepository repository(filled);
        repository.SetSortStyle(GeomRepository::SORT_NONE, false);
        const double start = bench::Now();
        repository.Rearrange(GeomRepository::SORT_BY_TYPE);
        sorted = std::min(sorted, bench::Now() - start);
        sortedRepository = repository.GetNumItems();
    }
    g_sink = placedPlain + placedRepository + sortedPlain + sortedRepository;
    printf("%2d x %-2d  %5zu items  fill: repository %9.3f ms, plain %8.3f ms, ratio %6.2f (placed %d / %d)\n", side,
           side, shapes.size(), fill, plain, fill / plain, placedRepository, placedPlain);
    printf("%2d x %-2d  %5s        sort: repository %9.3f ms, plain %8.3f ms, ratio %6.2f (placed %d / %d)\n", side,
           side, "", sorted, plainSort, sorted / plainSort, sortedRepository, sortedPlain);
}

}  // namespace

int main()
{
    test::ResourceTypesScope types;
    for (int side : {8, 16, 64})
        Measure(side);
    return 0;
}
