#pragma once
// Role assignment: matching the n vehicles of a team to n role slots so
// that the sum of their scores is as large as possible, by the Hungarian
// method on a square matrix.
//
// The solver is the O(n^4) form (a fresh breadth-first search after every
// adjustment of the costs): n is the size of one team, and the search
// order, the column scan in increasing index and the zero tolerance fix
// which of several optimal assignments is chosen, so equal scores always
// give the same roles. Scores must be finite and far below 1e10 in
// magnitude; nothing is reported.
#include "core/KernelAlloc.h"

#include <vector>

typedef std::vector<float, KernelAllocator<float>> ScoreRow;
// Row v: the team's v-th vehicle; column k: the k-th slot of the role list.
typedef std::vector<ScoreRow, KernelAllocator<ScoreRow>> ScoreMatrix;
// Entry v: the column given to row v; every column is used once.
typedef std::vector<int, KernelAllocator<int>> Assignment;

// rows x columns zeros.
ScoreMatrix MakeScoreMatrix(int rows, int columns);
// The assignment of a square matrix with the largest total score; the
// matrix is not changed (the solver works on a negated copy).
Assignment SolveAssignment(const ScoreMatrix& scores);
// The sum of scores[v][assignment[v]] in row order.
float AssignmentScore(const ScoreMatrix& scores, const Assignment& assignment);
