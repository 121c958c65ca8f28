#include "core/CMatrix.h"
#include "core/CVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool CVector::IsFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

float CVector::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

CVector CVector::GetNormalized() const
{
    float k = 1.0f / std::sqrt(x * x + y * y + z * z + VECTOR_NORMALIZE_EPSILON);
    return CVector(x * k, y * k, z * k);
}

namespace {

uint32_t ColorByte(float value)
{
    // Truncation toward zero, then the low 8 bits, as the packing has always
    // done: out-of-range components wrap instead of saturating.
    return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFF;
}

}  // namespace

uint32_t PackNormalToColor(const CVector& normal, float alpha)
{
    return ColorByte(alpha * 255.0f) << 24 | ColorByte(normal.x * 127.0f + 128.0f) << 16 |
           ColorByte(normal.y * 127.0f + 128.0f) << 8 | ColorByte(normal.z * 127.0f + 128.0f);
}

CMatrix operator*(const CMatrix& a, const CMatrix& b)
{
    CMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

CMatrix CMatrix::RotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix r = Identity();
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

CMatrix CMatrix::RotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix r = Identity();
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

void MatrixFromEulerAngles(CMatrix& out, float a, float b, float c)
{
    const float cc = std::cos(c), sc = std::sin(c);
    CMatrix rz = CMatrix::Identity();
    rz.m[0][0] = cc;
    rz.m[0][1] = sc;
    rz.m[1][0] = -sc;
    rz.m[1][1] = cc;
    out = CMatrix::RotationY(a) * CMatrix::RotationX(b) * rz;
}

void MatrixFromAngleRecord(CMatrix& out, const float angles[3])
{
    MatrixFromEulerAngles(out, angles[0], angles[1], angles[2]);
}

namespace {

// One row of [A | I] and its scale.
struct EliminationRow
{
    alignas(16) float v[8];
    float scale;
};

// Step j of the forward elimination: picks the pivot row among positions j
// to 3 by scaled value (the first wins ties), exchanges it into position j
// and clears column j below it. False when the pivot is 0 (singular).
template <int J>
inline bool EliminateColumn(EliminationRow (&a)[4])
{
    int pivot = J;
    float best = std::fabs(a[J].v[J]) / a[J].scale;
    for (int r = J + 1; r < 4; ++r)
    {
        float candidate = std::fabs(a[r].v[J]) / a[r].scale;
        if (candidate > best)
            best = candidate, pivot = r;
    }
    if (pivot != J)
        std::swap(a[pivot], a[J]);
    const float p = a[J].v[J];
    // The best pivot being 0 means the whole column below is 0: the
    // matrix is singular, and dividing by it would spread NaNs.
    if (p == 0.0f)
        return false;
    for (int r = J + 1; r < 4; ++r)
    {
        float f = a[r].v[J] / p;
        a[r].v[J] = 0.0f;
        for (int k = J + 1; k < 8; ++k)
            a[r].v[k] -= f * a[J].v[k];
    }
    return true;
}

// Step j of the back substitution: clears column j above position j.
template <int J>
inline void SubstituteColumn(EliminationRow (&a)[4])
{
    const float p = a[J].v[J];
    for (int r = 0; r < J; ++r)
    {
        float f = a[r].v[J] / p;
        for (int k = J; k < 8; ++k)
            a[r].v[k] -= f * a[J].v[k];
    }
}

}  // namespace

CMatrix CMatrix::Invert() const
{
    // [A | I] with each row's scale, the largest magnitude among its four
    // matrix entries. Rows are exchanged whole, which gives the same values
    // as exchanging references to them.
    EliminationRow a[4];
    for (int i = 0; i < 4; ++i)
    {
        a[i].scale = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            a[i].v[k] = m[i][k];
            a[i].v[k + 4] = i == k ? 1.0f : 0.0f;
            a[i].scale = std::max(a[i].scale, std::fabs(m[i][k]));
        }
        if (a[i].scale == 0.0f)
            return Identity();
    }
    if (!EliminateColumn<0>(a) || !EliminateColumn<1>(a) || !EliminateColumn<2>(a) || !EliminateColumn<3>(a))
        return Identity();
    SubstituteColumn<3>(a);
    SubstituteColumn<2>(a);
    SubstituteColumn<1>(a);
    CMatrix inverse;
    for (int i = 0; i < 4; ++i)
    {
        float k = 1.0f / a[i].v[i];
        for (int c = 0; c < 4; ++c)
            inverse.m[i][c] = a[i].v[c + 4] * k;
    }
    return inverse;
}

CMatrix CMatrix::Perspective(float fovY, float aspect, float nearZ, float farZ)
{
    CMatrix m;
    memset(m.m, 0, sizeof m.m);
    float yScale = 1.0f / std::tan(fovY * 0.5f);
    m.m[0][0] = yScale / aspect;
    m.m[1][1] = yScale;
    m.m[2][2] = farZ / (farZ - nearZ);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -nearZ * farZ / (farZ - nearZ);
    return m;
}
