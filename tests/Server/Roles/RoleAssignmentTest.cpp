// The Hungarian method: optimum against brute force on seeded matrices,
// the tie-breaks of the search order, and the small sizes.
#include "Server/Roles/RoleAssignment.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Builds a square matrix: the number of rows is also taken as the number of columns, so each inner
// vector must have at least that many entries.
ScoreMatrix FromRows(const std::vector<std::vector<float>>& rows)
{
    ScoreMatrix scores = MakeScoreMatrix(int(rows.size()), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows.size(); ++j)
            scores[i][j] = rows[i][j];
    return scores;
}

// The largest total over every permutation.
float BruteForceBest(const ScoreMatrix& scores)
{
    std::vector<int> columns(scores.size());
    // The columns start in ascending order because next_permutation returns false only on wrapping
    // round to that order; from 0, 1, 2 it visits all six orders of three columns.
    std::iota(columns.begin(), columns.end(), 0);
    // Lies far below the totals compared here; the lowest possible one in the seeded tests is 6 x
    // -20 = -120.
    float best = -1e30f;
    do
    {
        float total = 0.0f;
        for (size_t v = 0; v < columns.size(); ++v)
            total += scores[v][size_t(columns[v])];
        best = std::max(best, total);
    } while (std::next_permutation(columns.begin(), columns.end()));
    return best;
}

// Sorting a copy must give 0, 1, 2 and so on, which rules out a repeated column, a -1 left for an
// unassigned row and a column beyond the end. The size is compared first so that the loop stays
// within the vector.
bool IsPermutation(const Assignment& assignment, size_t n)
{
    if (assignment.size() != n)
        return false;
    std::vector<int> sorted(assignment.begin(), assignment.end());
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < n; ++i)
        if (sorted[i] != int(i))
            return false;
    return true;
}

TEST(RoleAssignmentTest, SeededIntegerMatricesReachTheBruteForceOptimum)
{
    EngineSrand(94);
    for (int round = 0; round < 300; ++round)
    {
        // Sizes 1 to 6 come round in turn, 50 rounds each; at 6 the brute force has 720 orders to
        // try.
        const int n = 1 + round % 6;
        ScoreMatrix scores = MakeScoreMatrix(n, n);
        for (ScoreRow& row : scores)
            for (float& cell : row)
                cell = float(EngineRand() % 41 - 20);  // negatives included
        const Assignment assignment = SolveAssignment(scores);
        ASSERT_TRUE(IsPermutation(assignment, size_t(n))) << "round " << round;
        // The scores are small whole numbers, which float adds exactly, so the totals can be
        // compared without a tolerance.
        EXPECT_EQ(BruteForceBest(scores), AssignmentScore(scores, assignment)) << "round " << round << " n " << n;
    }
}

TEST(RoleAssignmentTest, ManyTiesStillGiveAnOptimalPermutation)
{
    EngineSrand(7);
    for (int round = 0; round < 100; ++round)
    {
        const int n = 2 + round % 5;
        ScoreMatrix scores = MakeScoreMatrix(n, n);
        // With only the values 0, 1 and 2, several assignments often share the best total, so the
        // totals are compared and not the columns.
        for (ScoreRow& row : scores)
            for (float& cell : row)
                cell = float(EngineRand() % 3);
        const Assignment assignment = SolveAssignment(scores);
        ASSERT_TRUE(IsPermutation(assignment, size_t(n)));
        EXPECT_EQ(BruteForceBest(scores), AssignmentScore(scores, assignment)) << "round " << round;
    }
}

TEST(RoleAssignmentTest, AnAllEqualMatrixGivesEveryRowItsOwnColumn)
{
    for (float value : {0.0f, 3.5f, -2.0f})
    {
        const ScoreMatrix scores = FromRows(std::vector<std::vector<float>>(5, std::vector<float>(5, value)));
        // Every permutation has the same total here, so this fixes the tie-break itself: row i
        // takes column i. A change to the search order can fail this test while the result is
        // still optimal.
        EXPECT_EQ((Assignment{0, 1, 2, 3, 4}), SolveAssignment(scores)) << value;
    }
}

TEST(RoleAssignmentTest, TheSmallCasesOfThePlainMethod)
{
    // The diagonal gives 1 + 1 = 2, the other way 2 + 3 = 5.
    const ScoreMatrix cross = FromRows({{1, 2}, {3, 1}});
    const Assignment assignment = SolveAssignment(cross);
    EXPECT_EQ((Assignment{1, 0}), assignment);
    EXPECT_EQ(5.0f, AssignmentScore(cross, assignment));

    const ScoreMatrix none = MakeScoreMatrix(0, 0);
    EXPECT_TRUE(SolveAssignment(none).empty());
    EXPECT_EQ(0.0f, AssignmentScore(none, SolveAssignment(none)));

    const ScoreMatrix one = FromRows({{-7.25f}});
    EXPECT_EQ((Assignment{0}), SolveAssignment(one));
    EXPECT_EQ(-7.25f, AssignmentScore(one, SolveAssignment(one)));
}

TEST(RoleAssignmentTest, TheTotalIsOfTheScoresNotOfTheReducedCosts)
{
    // Every row shifted by its own constant: the same assignment, the
    // total of the scores as given.
    const ScoreMatrix scores = FromRows({{-10, -12, -11}, {105, 100, 103}, {1.5f, 2.5f, 0.5f}});
    // Row 0 gives up its best column: taking -11 instead of -10 costs it 1, while moving row 1
    // from 105 to 103 would cost 2. The total is 96.5 against 95.5 for the next best.
    const Assignment assignment = SolveAssignment(scores);
    EXPECT_EQ((Assignment{2, 0, 1}), assignment);
    EXPECT_FLOAT_EQ(-11.0f + 105.0f + 2.5f, AssignmentScore(scores, assignment));
    EXPECT_EQ(-10.0f, scores[0][0]) << "the matrix itself is not changed";
}

TEST(RoleAssignmentTest, ScoresOutOfRangeStillEndWithAPermutation)
{
    const float huge = 1e30f;
    // NAN compares false with everything, and the difference of two equal infinities is NAN again,
    // so no optimum is asked for, only that the search ends with each column used once.
    const ScoreMatrix scores = FromRows({{huge, -huge, 0}, {NAN, 1, 2}, {INFINITY, 0, -INFINITY}});
    EXPECT_TRUE(IsPermutation(SolveAssignment(scores), 3));
}

TEST(RoleAssignmentTest, MakeScoreMatrixIsRowsOfZeros)
{
    // Unequal sizes show which argument is which: two rows of three columns.
    const ScoreMatrix scores = MakeScoreMatrix(2, 3);
    ASSERT_EQ(2u, scores.size());
    for (const ScoreRow& row : scores)
        EXPECT_EQ((ScoreRow{0, 0, 0}), row);
}

}  // namespace
