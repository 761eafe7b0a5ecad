#include "pixelvane/filterfactory.h"

#include "basecraft/gkey.h"
#include "pixelvane/filterkernel.h"
#include "pixelvane/filterrank.h"

#include <climits>
#include <cmath>
#include <cwctype>
#include <string>

namespace {

// The leading decimal integer as the C runtime's _wtoi reads it: optional
// sign, digits, anything else ends it; no digits give 0. Saturates.
int LeadingInt(const std::wstring& s, std::size_t at) {
    bool negative = false;
    if (at < s.size() && (s[at] == L'+' || s[at] == L'-')) negative = s[at++] == L'-';
    long long v = 0;
    for (; at < s.size() && s[at] >= L'0' && s[at] <= L'9'; ++at) {
        v = v * 10 + (s[at] - L'0');
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    return static_cast<int>(v > INT_MAX ? INT_MAX : v);
}

// Fills one kernel row: values separated by space characters only.
void ParseRow(const std::wstring& text, int* row, int columns) {
    std::size_t at = 0;
    for (int j = 0; j < columns; ++j) {
        while (at < text.size() && std::iswspace(text[at])) ++at;
        row[j] = LeadingInt(text, at);
        at = text.find(L' ', at);
        if (at == std::wstring::npos) return;
    }
}

} // namespace

CVFilterFactory* CVFilterFactory::Instance() {
    static CVFilterFactory* const s_instance = new CVFilterFactory;
    return s_instance;
}

ref_ptr<const CVFilter> CVFilterFactory::CreateFilter(const CString& type, const CString& name) const {
    if (type == L"MAXIMUM") return ref_ptr<const CVFilter>(new CVFilterMaximum(name));
    if (type == L"MINIMUM") return ref_ptr<const CVFilter>(new CVFilterMinimum(name));
    if (type == L"MEDIAN") return ref_ptr<const CVFilter>(new CVFilterMedian(name));
    return {};
}

ref_ptr<const CVFilter> CVFilterFactory::CreateKernelFilter(const CString& name, int rows, int columns,
                                                            const RG<int>& coefficients) const {
    auto* kernel = new CVFilterKernel(name);
    ref_ptr<const CVFilter> result(kernel);
    kernel->Init(rows, columns, coefficients);
    return result;
}

ref_ptr<const CVFilter> CVFilterFactory::CreateKernelFilter(const CString& name, int rows, int columns,
                                                            const double* coefficients) const {
    RG<int> fixed;
    for (int i = 0; i < rows * columns; ++i)
        fixed.Add(static_cast<int>(std::floor(coefficients[i] * 65536 + 0.5)));
    return CreateKernelFilter(name, rows, columns, fixed);
}

ref_ptr<const CVFilter> CVFilterFactory::CreateKernelFilter(const CGKey& key) const {
    CGKey k = key; // the reads with a default are not const; they store nothing here
    int rows = static_cast<int>(k.GetTagDWORD(L"KernelRows", 1, 1, 255));
    int columns = static_cast<int>(k.GetTagDWORD(L"KernelColumns", 1, 1, 255));
    RG<CString> lines;
    if (!key.GetTagRGCString(&lines, L"KernelCoef")) return {};
    // A kernel read back always has a centre.
    if (rows % 2 == 0) ++rows;
    if (columns % 2 == 0) ++columns;
    RG<int> coefficients;
    coefficients.SetSize(rows * columns);
    for (int i = 0; i < rows && i < lines.GetSize(); ++i)
        ParseRow(lines[i].GetString(), coefficients.GetData() + i * columns, columns);
    return CreateKernelFilter(k.GetTagCString(L"Name", CString()), rows, columns, coefficients);
}

ref_ptr<const CVFilter> CVFilterFactory::CreateFilter(const CGKey& key) const {
    CGKey k = key;
    const CString type = k.GetTagCString(L"Type", CString());
    if (type.IsEmpty()) return {};
    if (type.CompareNoCase(L"KERNEL") == 0) return CreateKernelFilter(key);
    return CreateFilter(type, k.GetTagCString(L"Name", CString()));
}
