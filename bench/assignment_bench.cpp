// Role assignment: SolveAssignment against brute-force enumeration of
// every permutation on the same seeded random score matrices (integers
// -50..50) at n = 6, 7 and 8, the totals checked equal; then the solver's
// own time per matrix at n = 8, 16, 32 and 64. Best of three runs.
// Target: at n = 8 the solver is at least 50x faster than brute force.
#include "BenchTiming.h"

#include "Server/Roles/RoleAssignment.h"
#include "core/Random.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

const int kRuns = 3;

std::vector<ScoreMatrix> SeededMatrices(int n, int count)
{
    EngineSrand(unsigned(1000 + n));
    std::vector<ScoreMatrix> matrices;
    for (int m = 0; m < count; ++m)
    {
        ScoreMatrix scores = MakeScoreMatrix(n, n);
        for (ScoreRow& row : scores)
            for (float& cell : row)
                cell = float(EngineRand() % 101 - 50);
        matrices.push_back(scores);
    }
    return matrices;
}

// The peer: the best total over every permutation.
float BruteForce(const ScoreMatrix& scores)
{
    std::vector<int> columns(scores.size());
    std::iota(columns.begin(), columns.end(), 0);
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

}  // namespace

int main()
{
    bool same = true;
    printf("assignment_bench: SolveAssignment against brute force (per matrix)\n");
    for (int n : {6, 7, 8})
    {
        const std::vector<ScoreMatrix> matrices = SeededMatrices(n, n == 8 ? 20 : 100);
        std::vector<float> solved(matrices.size()), brute(matrices.size());
        const double solverMs = bench::Best(kRuns, [&] {
            for (size_t i = 0; i < matrices.size(); ++i)
                solved[i] = AssignmentScore(matrices[i], SolveAssignment(matrices[i]));
        });
        const double bruteMs = bench::Best(kRuns, [&] {
            for (size_t i = 0; i < matrices.size(); ++i)
                brute[i] = BruteForce(matrices[i]);
        });
        same = same && solved == brute;
        const double count = double(matrices.size());
        printf("  n = %d: solver %.4f ms, brute force %.4f ms, ratio %.1fx%s\n", n, solverMs / count,
               bruteMs / count, bruteMs / solverMs, n == 8 ? " (target: at least 50x)" : "");
    }
    printf("assignment_bench: the solver alone (per matrix)\n");
    for (int n : {8, 16, 32, 64})
    {
        const int count = n <= 16 ? 200 : (n == 32 ? 50 : 10);
        const std::vector<ScoreMatrix> matrices = SeededMatrices(n, count);
        float sink = 0.0f;
        const double ms = bench::Best(kRuns, [&] {
            for (const ScoreMatrix& scores : matrices)
                sink += AssignmentScore(scores, SolveAssignment(scores));
        });
        printf("  n = %d: %.4f ms (checksum %.0f)\n", n, ms / count, double(sink));
    }
    printf("totals %s\n", same ? "equal" : "DIFFER");
    return same ? 0 : 1;
}
