// The general matrix inverse: 1M inversions each of random rigid matrices
// (rotation and translation) and of random general ones, against a
// cofactor (adjugate) inverse of the same matrices written here as the
// baseline.
#include "core/CMatrix.h"
#include "core/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kInversions = 1000000;
const int kMatrices = 4096;  // cycled through, so the set stays in cache

double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

float Signed()
{
    return static_cast<float>(EngineRand()) / ENGINE_RAND_MAX * 2.0f - 1.0f;
}

std::vector<CMatrix> RigidMatrices()
{
    std::vector<CMatrix> out(kMatrices);
    for (CMatrix& m : out)
    {
        MatrixFromEulerAngles(m, Signed() * 3.1f, Signed() * 3.1f, Signed() * 3.1f);
        for (int k = 0; k < 3; ++k)
            m.m[3][k] = Signed() * 100.0f;
    }
    return out;
}

std::vector<CMatrix> GeneralMatrices()
{
    std::vector<CMatrix> out(kMatrices);
    for (CMatrix& m : out)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m.m[i][j] = Signed() + (i == j ? 3.0f : 0.0f);
    return out;
}

// The adjugate over the determinant, from the 2 × 2 minors of the first two
// and the last two rows; the identity for a zero determinant.
CMatrix CofactorInverse(const CMatrix& a)
{
    const float(*m)[4] = a.m;
    float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0f)
        return CMatrix::Identity();
    float k = 1.0f / det;
    CMatrix r;
    r.m[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * k;
    r.m[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * k;
    r.m[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * k;
    r.m[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * k;
    r.m[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * k;
    r.m[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * k;
    r.m[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * k;
    r.m[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * k;
    r.m[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * k;
    r.m[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * k;
    r.m[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * k;
    r.m[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * k;
    r.m[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * k;
    r.m[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * k;
    r.m[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * k;
    r.m[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * k;
    return r;
}

volatile float g_sink;

// Best of five runs of kInversions inversions, in milliseconds.
template <class F>
double Time(const std::vector<CMatrix>& set, F invert)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run)
    {
        float sum = 0;
        double t = Now();
        for (int i = 0; i < kInversions; ++i)
        {
            CMatrix r = invert(set[size_t(i) & (kMatrices - 1)]);
            sum += r.m[i & 3][(i >> 2) & 3];
        }
        best = std::min(best, Now() - t);
        g_sink = sum;
    }
    return best;
}

// The largest element difference between the two inverses of the set.
float Disagreement(const std::vector<CMatrix>& set)
{
    float worst = 0;
    for (const CMatrix& m : set)
    {
        CMatrix a = m.Invert(), b = CofactorInverse(m);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                worst = std::max(worst, std::fabs(a.m[i][j] - b.m[i][j]));
    }
    return worst;
}

void Report(const char* name, const std::vector<CMatrix>& set)
{
    double gauss = Time(set, [](const CMatrix& m) { return m.Invert(); });
    double cofactor = Time(set, CofactorInverse);
    printf("%-8s 1M inversions: Invert %.1f ms, cofactor %.1f ms, ratio %.2fx (largest difference %.2g)\n", name,
           gauss, cofactor, gauss / cofactor, Disagreement(set));
}

}  // namespace

int main()
{
    EngineSrand(1);
    std::vector<CMatrix> rigid = RigidMatrices();
    std::vector<CMatrix> general = GeneralMatrices();
    Report("rigid", rigid);
    Report("general", general);
    printf("target: within 2x of the cofactor inverse\n");
    return 0;
}
