// CVFilterKernel: the convolution filter ("KERNEL") with integer
// coefficients of any size and common scale; the result is divided by the
// coefficient sum, or reflected into range when the sum is zero (edges).
#pragma once

#include "basecraft/rg.h"
#include "pixelvane/filter.h"

class CSize;

class CVFilterKernel : public CVFilter {
public:
    explicit CVFilterKernel(const CString& name);

    // rows x columns coefficients, row by row from the top; the caller
    // passes exactly that many.
    bool Init(int rows, int columns, const RG<int>& coefficients);

    const RG<int>& GetKernel() const { return m_coefficients; }
    int GetKernelRowCount() const { return m_rows; }
    int GetKernelColumnCount() const { return m_columns; }
    // Every row equal to its left-right mirror and to its top-bottom mirror
    // row; size.cx columns, size.cy rows.
    static bool IsSymmetric(const int* coefficients, const CSize& size);

    bool IsEqual(const CVFilter* other) const override;
    bool SaveToRegistry(CGKey* key) const override;
    void ProcessMetaData(CCodecMetaData* format) const override;

protected:
    ~CVFilterKernel() override = default;

private:
    bool DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const override;

    RG<int> m_coefficients;
    int m_rows = 0;
    int m_columns = 0;
    bool m_symmetric = false;
};
