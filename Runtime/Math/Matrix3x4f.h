#pragma once
// 3 rows x 4 columns, column-major (element (r, c) is float r + 3c); column 3 is a translation.
#include <cstdint>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Vector3f.h"

class Matrix3x4f
{
public:
    float m_Data[12];

    Matrix3x4f() = default;
    // The 3x3 part from the matrix, a zero fourth column.
    explicit Matrix3x4f(const Matrix3x3f& m)
    {
        for (int i = 0; i < 9; ++i)
            m_Data[i] = m.m_Data[i];
        m_Data[9] = m_Data[10] = m_Data[11] = 0.0f;
    }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z + m_Data[9],
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z + m_Data[10],
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z + m_Data[11]);
    }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;

    // Stored row by row (e00, e01, ...) while memory is column-major, so each name maps to its element.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(Get(0, 0), "e00");
        transfer.Transfer(Get(0, 1), "e01");
        transfer.Transfer(Get(0, 2), "e02");
        transfer.Transfer(Get(0, 3), "e03");
        transfer.Transfer(Get(1, 0), "e10");
        transfer.Transfer(Get(1, 1), "e11");
        transfer.Transfer(Get(1, 2), "e12");
        transfer.Transfer(Get(1, 3), "e13");
        transfer.Transfer(Get(2, 0), "e20");
        transfer.Transfer(Get(2, 1), "e21");
        transfer.Transfer(Get(2, 2), "e22");
        transfer.Transfer(Get(2, 3), "e23");
    }
};
