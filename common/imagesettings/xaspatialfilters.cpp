/*
 * Expands a table of coefficients into nine 5x5 kernel filters and picks the one whose number an
 * image carries in its private tags. The set is built once, on first use, and the choice for an
 * image indexes that same set. Filter numbers run from 1 to 9 while the table and the set count
 * from 0, so both are indexed with the number less one.
 */
#include "common/imagesettings/xaspatialfilters.h"

#include "modelcore/image.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/vlutils.h"
#include "widgetry/msgstr.h"

namespace {

// Each 5x5 kernel is symmetric in both axes; a to f as laid out in
// LvXaKernel, coefficients summing to 1.
struct CLvXaKernelTerms {
    // Four cells take a, eight take b, four each take c, d and e, and one takes f, so a changed
    // row has to keep 4a + 8b + 4c + 4d + 4e + f at about 1.
    double a, b, c, d, e, f;
};

constexpr CLvXaKernelTerms kLvXaKernels[9] = {
    {-0.007596, -0.030384, -0.045577, 0.017388, 0.095544, 1.004041},
    {-0.008935, -0.035741, -0.053611, 0.0118, 0.095081, 1.108584},
    {-0.010276, -0.041103, -0.061655, 0.009175, 0.100556, 1.177622},
    {-0.011549, -0.046197, -0.069295, 0.003631, 0.099656, 1.279803},
    {-0.012895, -0.051578, -0.077367, 0.001494, 0.106144, 1.343122},
    {-0.014853, -0.059411, -0.089116, -0.004341, 0.110141, 1.467964},
    {-0.016743, -0.06697, -0.100455, -0.008909, 0.116122, 1.575705},
    {-0.019404, -0.077614, -0.116421, 0.023466, 0.202159, 1.261711},
    {-0.020688, -0.082752, -0.124127, 0.020159, 0.205822, 1.337348},
};

void LvXaKernel(const CLvXaKernelTerms& t, double* k) {
    const double rows[5][5] = {{t.a, t.b, t.c, t.b, t.a},
                               {t.b, t.d, t.e, t.d, t.b},
                               {t.c, t.e, t.f, t.e, t.c},
                               {t.b, t.d, t.e, t.d, t.b},
                               {t.a, t.b, t.c, t.b, t.a}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) k[r * 5 + c] = rows[r][c];
}

} // namespace

namespace NXASpatialFilters {

const RGR<const CVFilter>& GetTamrixFilterSet() {
    static const RGR<const CVFilter> s_filters = [] {
        RGR<const CVFilter> filters;
        for (int n = 1; n <= 9; ++n) {
            double k[25];
            LvXaKernel(kLvXaKernels[n - 1], k);
            const ref_ptr<const CVFilter> filter =
                CVFilterFactory::Instance()->CreateKernelFilter(CUIMsgStr(30914, 1) << n, 5, 5, k);
            filters.Add(filter.get());
        }
        return filters;
    }();
    return s_filters;
}

ref_ptr<const CVFilter> GetDefaultXAFilter(const CDImage* image) {
    if (!NVLUtils::IsTamrixImage(image)) return {};
    int n = 0;
    // The second tag is read only when the first yields no value. A first value that is out of
    // range ends without a filter and does not fall back to the second.
    if (!image->GetValue(NDcm::CTag(0x0019, 0x11AB), &n) && !image->GetValue(NDcm::CTag(0x0019, 0x1132), &n))
        return {};
    const RGR<const CVFilter>& filters = GetTamrixFilterSet();
    // 3 picks filters[2]; 0 and 10 pick nothing.
    if (n < 1 || n > filters.GetSize()) return {};
    return ref_ptr<const CVFilter>(filters[n - 1]);
}

} // namespace NXASpatialFilters
