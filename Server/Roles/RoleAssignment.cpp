// Role assignment: the Hungarian method on the negated score matrix.
#include "Server/Roles/RoleAssignment.h"

#include <cmath>

namespace {

const float kAssignmentZero = 1e-10f;
const float kAssignmentNoMinimum = 1e10f;

// The working state of one solution. Cells are held row by row in one
// block: the matrix is copied once.
class AssignmentSolver
{
public:
    explicit AssignmentSolver(const ScoreMatrix& scores);
    Assignment Solve();

private:
    float& Cost(int row, int column) { return m_costs[size_t(row) * size_t(m_n) + size_t(column)]; }
    void ReduceCostMatrix();
    // The free column the search from the row reached; -1 when it failed.
    int FindAugmentingPath(int startRow);
    void AugmentMatching(int column);
    // False when no cost was left to lower (scores out of range).
    bool AdjustCostMatrix();
    // The first free column for the row.
    void MatchFirstFreeColumn(int row);

    struct QueueEntry
    {
        bool isRow;
        int index;
    };

    int m_n;
    std::vector<float, KernelAllocator<float>> m_costs;
    Assignment m_rowMatch, m_colMatch;
    // For a reached row the column it was reached from (-2 for the start
    // row), for a reached column its row; -1 unreached.
    Assignment m_rowParent, m_colParent;
    std::vector<QueueEntry, KernelAllocator<QueueEntry>> m_queue;
};

AssignmentSolver::AssignmentSolver(const ScoreMatrix& scores)
    : m_n(int(scores.size())), m_costs(size_t(m_n) * size_t(m_n)), m_rowMatch(size_t(m_n), -1),
      m_colMatch(size_t(m_n), -1), m_rowParent(size_t(m_n), -1), m_colParent(size_t(m_n), -1)
{
    for (int i = 0; i < m_n; ++i)
        for (int j = 0; j < m_n; ++j)
            Cost(i, j) = 0.0f - scores[size_t(i)][size_t(j)];
    m_queue.reserve(size_t(m_n) * 2);
}

void AssignmentSolver::ReduceCostMatrix()
{
    for (int i = 0; i < m_n; ++i)
    {
        float smallest = kAssignmentNoMinimum;
        for (int j = 0; j < m_n; ++j)
            if (Cost(i, j) < smallest)
                smallest = Cost(i, j);
        for (int j = 0; j < m_n; ++j)
            Cost(i, j) -= smallest;
    }
    for (int j = 0; j < m_n; ++j)
    {
        float smallest = kAssignmentNoMinimum;
        for (int i = 0; i < m_n; ++i)
            if (Cost(i, j) < smallest)
                smallest = Cost(i, j);
        for (int i = 0; i < m_n; ++i)
            Cost(i, j) -= smallest;
    }
}

// Breadth first; a column succeeds when it is taken from the queue, not
// when it is appended: that order decides between optimal assignments.
int AssignmentSolver::FindAugmentingPath(int startRow)
{
    m_rowParent.assign(size_t(m_n), -1);
    m_colParent.assign(size_t(m_n), -1);
    m_rowParent[size_t(startRow)] = -2;
    m_queue.clear();
    m_queue.push_back({true, startRow});
    for (size_t head = 0; head < m_queue.size(); ++head)
    {
        const QueueEntry entry = m_queue[head];
        if (entry.isRow)
        {
            const int r = entry.index;
            for (int j = 0; j < m_n; ++j)
                if (std::fabs(Cost(r, j)) < kAssignmentZero && m_colParent[size_t(j)] == -1 && j != m_rowMatch[size_t(r)])
                {
                    m_colParent[size_t(j)] = r;
                    m_queue.push_back({false, j});
                }
            continue;
        }
        const int j = entry.index;
        if (m_colMatch[size_t(j)] == -1)
            return j;
        const int r2 = m_colMatch[size_t(j)];
        if (m_rowParent[size_t(r2)] == -1)
        {
            m_rowParent[size_t(r2)] = j;
            m_queue.push_back({true, r2});
        }
    }
    return -1;
}

void AssignmentSolver::AugmentMatching(int column)
{
    int j = column;
    while (j != -2)
    {
        const int r = m_colParent[size_t(j)];
        m_rowMatch[size_t(r)] = j;
        m_colMatch[size_t(j)] = r;
        j = m_rowParent[size_t(r)];
    }
}

bool AssignmentSolver::AdjustCostMatrix()
{
    float smallest = kAssignmentNoMinimum;
    for (int r = 0; r < m_n; ++r)
        if (m_rowParent[size_t(r)] != -1)
            for (int j = 0; j < m_n; ++j)
                if (m_colParent[size_t(j)] == -1 && Cost(r, j) < smallest)
                    smallest = Cost(r, j);
    if (smallest >= kAssignmentNoMinimum)
        return false;
    for (int r = 0; r < m_n; ++r)
    {
        const bool rowReached = m_rowParent[size_t(r)] != -1;
        for (int j = 0; j < m_n; ++j)
        {
            const bool columnReached = m_colParent[size_t(j)] != -1;
            if (rowReached && !columnReached)
                Cost(r, j) -= smallest;
            else if (!rowReached && columnReached)
                Cost(r, j) += smallest;
        }
    }
    return true;
}

void AssignmentSolver::MatchFirstFreeColumn(int row)
{
    for (int j = 0; j < m_n; ++j)
        if (m_colMatch[size_t(j)] == -1)
        {
            m_rowMatch[size_t(row)] = j;
            m_colMatch[size_t(j)] = row;
            return;
        }
}

Assignment AssignmentSolver::Solve()
{
    ReduceCostMatrix();
    for (int i = 0; i < m_n; ++i)
        while (m_rowMatch[size_t(i)] == -1)
        {
            const int column = FindAugmentingPath(i);
            if (column != -1)
                AugmentMatching(column);
            // Non-finite or huge scores leave no cost to lower: the method
            // would search for ever, so the row takes a free column.
            else if (!AdjustCostMatrix())
                MatchFirstFreeColumn(i);
        }
    return m_rowMatch;
}

}  // namespace

ScoreMatrix MakeScoreMatrix(int rows, int columns)
{
    return ScoreMatrix(size_t(rows < 0 ? 0 : rows), ScoreRow(size_t(columns < 0 ? 0 : columns), 0.0f));
}

Assignment SolveAssignment(const ScoreMatrix& scores)
{
    AssignmentSolver solver(scores);
    return solver.Solve();
}

float AssignmentScore(const ScoreMatrix& scores, const Assignment& assignment)
{
    float total = 0.0f;
    for (size_t v = 0; v < assignment.size() && v < scores.size(); ++v)
        total += scores[v][size_t(assignment[v])];
    return total;
}
