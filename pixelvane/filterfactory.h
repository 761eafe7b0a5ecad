// CVFilterFactory: the process-wide creator of filters, by type, as
// convolution kernels of integer or real coefficients, and from the
// configuration key a filter was saved in.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "pixelvane/filter.h"

class CGKey;

class CVFilterFactory {
public:
    static CVFilterFactory* Instance();
    virtual ~CVFilterFactory() = default;

    // "MAXIMUM", "MINIMUM" or "MEDIAN", letter case included; none otherwise.
    ref_ptr<const CVFilter> CreateFilter(const CString& type, const CString& name) const;
    // rows x columns coefficients, row by row; even sizes are kept.
    ref_ptr<const CVFilter> CreateKernelFilter(const CString& name, int rows, int columns,
                                               const RG<int>& coefficients) const;
    // Real coefficients become 16.16 fixed point, rounded half up.
    ref_ptr<const CVFilter> CreateKernelFilter(const CString& name, int rows, int columns,
                                               const double* coefficients) const;
    // A kernel as SaveToRegistry wrote it; sizes raised to odd (1 to 255).
    ref_ptr<const CVFilter> CreateKernelFilter(const CGKey& key) const;
    // Any saved filter; none for an empty or unknown "Type".
    ref_ptr<const CVFilter> CreateFilter(const CGKey& key) const;

private:
    CVFilterFactory() = default;
};
