#include "core/CMatrix.h"
#include "core/CVector.h"

#include <algorithm>
#include <cmath>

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

void MatrixFromEulerAngles(CMatrix& out, float a, float b, float c)
{
    float ca = std::cos(a), sa = std::sin(a);
    float cb = std::cos(b), sb = std::sin(b);
    float cc = std::cos(c), sc = std::sin(c);
    CMatrix ry = CMatrix::Identity();
    ry.m[0][0] = ca;
    ry.m[0][2] = -sa;
    ry.m[2][0] = sa;
    ry.m[2][2] = ca;
    CMatrix rx = CMatrix::Identity();
    rx.m[1][1] = cb;
    rx.m[1][2] = sb;
    rx.m[2][1] = -sb;
    rx.m[2][2] = cb;
    CMatrix rz = CMatrix::Identity();
    rz.m[0][0] = cc;
    rz.m[0][1] = sc;
    rz.m[1][0] = -sc;
    rz.m[1][1] = cc;
    out = ry * rx * rz;
}

CMatrix CMatrix::Invert() const
{
    // [A | I], rows reached through pointers so that an exchange swaps two
    // pointers.
    float rows[4][8];
    float* a[4];
    float scale[4];
    for (int i = 0; i < 4; ++i)
    {
        a[i] = rows[i];
        scale[i] = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            rows[i][k] = m[i][k];
            rows[i][k + 4] = i == k ? 1.0f : 0.0f;
            scale[i] = std::max(scale[i], std::fabs(m[i][k]));
        }
        if (scale[i] == 0.0f)
            return Identity();
    }
    for (int j = 0; j < 4; ++j)
    {
        int pivot = j;
        float best = std::fabs(a[j][j]) / scale[j];
        for (int r = j + 1; r < 4; ++r)
        {
            float candidate = std::fabs(a[r][j]) / scale[r];
            if (candidate > best)
                best = candidate, pivot = r;
        }
        if (pivot != j)
        {
            std::swap(a[pivot], a[j]);
            std::swap(scale[pivot], scale[j]);
        }
        // The best pivot being 0 means the whole column below is 0: the
        // matrix is singular, and dividing by it would spread NaNs.
        if (a[j][j] == 0.0f)
            return Identity();
        for (int r = j + 1; r < 4; ++r)
        {
            float f = a[r][j] / a[j][j];
            a[r][j] = 0.0f;
            for (int k = j + 1; k < 8; ++k)
                a[r][k] -= f * a[j][k];
        }
    }
    for (int j = 3; j >= 1; --j)
        for (int r = 0; r < j; ++r)
        {
            float f = a[r][j] / a[j][j];
            for (int k = j; k < 8; ++k)
                a[r][k] -= f * a[j][k];
        }
    CMatrix inverse;
    for (int i = 0; i < 4; ++i)
    {
        float k = 1.0f / a[i][i];
        for (int c = 0; c < 4; ++c)
            inverse.m[i][c] = a[i][c + 4] * k;
    }
    return inverse;
}
