#include "layoutrules/hputils.h"

#include "platform/geometry.h"
#include "widgetry/monitorsystem.h"

namespace NHPUtils {

CString MakeIdentifier(const CString& text, wchar_t replacement) {
    static const wchar_t kHex[] = L"0123456789abcdef";
    CString result;
    for (char16_t unit : text.ToUtf16()) {
        if (unit < 128) {
            const bool alnum =
                (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9');
            result += alnum ? static_cast<wchar_t>(unit) : replacement;
        } else {
            for (int shift = 12; shift >= 0; shift -= 4) result += kHex[(unit >> shift) & 0xF];
        }
    }
    return result;
}

namespace {

struct CBoxSizes {
    int unit;
    int seriesWidth;
    int seriesHeight;
    int viewportHeight;
    int margin;
};

// Kept from the first call so that every miniature of a session agrees.
const CBoxSizes& Sizes(int rescale) {
    static const CBoxSizes sizes = [rescale] {
        const int u = CCtlMonitorSystem::GetScreenAreaHeight() * rescale / 25000;
        return CBoxSizes{u, u * 3 / 2, u, u, u * 3 / 4};
    }();
    return sizes;
}

} // namespace

void CalcRectInfo(CRect* box, int* step, const CRect& area, bool seriesArea, int rescale) {
    const CBoxSizes& s = Sizes(rescale);
    if (seriesArea) {
        box->left = area.left + s.margin;
        box->top = area.top + s.margin;
        box->right = box->left + s.seriesWidth;
        box->bottom = box->top + s.seriesHeight;
        *step = s.seriesWidth + s.margin;
    } else {
        box->left = area.left + s.margin;
        box->bottom = area.bottom - s.margin;
        box->right = box->left + s.unit;
        box->top = box->bottom - s.viewportHeight;
        *step = s.unit + s.margin;
    }
}

} // namespace NHPUtils
