#include "pixelvane/filterkernel.h"

#include "basecraft/gkey.h"
#include "pixelvane/filterplanes.h"
#include "platform/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

using NVFilterPlanes::CRange;

namespace {

// Sums are 64-bit: 16-bit samples under 16.16 fixed-point coefficients reach
// far beyond 32 bits.
int Limit(int64_t v, const CRange& range, int64_t sum) {
    if (sum != 0) {
        v /= sum; // truncation toward zero
        v = std::clamp<int64_t>(v, range.min, range.max);
    } else {
        // Edge and gradient kernels: a response below the range is reflected
        // back into it (its magnitude for unsigned samples).
        if (v < range.min) v = 2 * static_cast<int64_t>(range.min) - v;
        v = std::min<int64_t>(v, range.max);
    }
    return static_cast<int>(v);
}

template <class T>
void CopyBorder(T* out, const T* in, int w, int h, int borderRows, int borderColumns) {
    for (int y = 0; y < h; ++y) {
        const T* src = in + static_cast<std::size_t>(y) * w;
        T* dst = out + static_cast<std::size_t>(y) * w;
        if (y < borderRows || y >= h - borderRows || w <= 2 * borderColumns) {
            std::copy(src, src + w, dst);
        } else {
            std::copy(src, src + borderColumns, dst);
            std::copy(src + w - borderColumns, src + w, dst + w - borderColumns);
        }
    }
}

// General convolution: each source row is convolved with each distinct
// kernel row once as the window moves down (mirrored rows share their sums).
template <class T>
void Convolve(T* out, const T* in, int w, int h, const CRange& range, const int* k, int rows, int columns) {
    const int hr = rows / 2, hc = columns / 2;
    CopyBorder(out, in, w, h, hr, hc);
    if (h <= 2 * hr || w <= 2 * hc) return;
    int64_t sum = 0;
    for (int i = 0; i < rows * columns; ++i) sum += k[i];
    // The first kernel row equal to each row stands for it in the cache.
    std::vector<int> same(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        same[static_cast<std::size_t>(r)] = r;
        for (int q = 0; q < r; ++q)
            if (std::equal(k + q * columns, k + (q + 1) * columns, k + r * columns)) {
                same[static_cast<std::size_t>(r)] = q;
                break;
            }
    }
    std::map<std::pair<int, int>, std::vector<int64_t>> cache; // (source row, kernel row) -> row sums
    std::vector<int64_t> acc(static_cast<std::size_t>(w));
    for (int y = hr; y < h - hr; ++y) {
        cache.erase(cache.begin(), cache.lower_bound({y - hr, 0}));
        std::fill(acc.begin(), acc.end(), 0);
        for (int r = 0; r < rows; ++r) {
            const int s = y - hr + r;
            const int kr = same[static_cast<std::size_t>(r)];
            auto [it, fresh] = cache.try_emplace({s, kr});
            std::vector<int64_t>& sums = it->second;
            if (fresh) {
                sums.assign(static_cast<std::size_t>(w), 0);
                const T* src = in + static_cast<std::size_t>(s) * w;
                const int* kc = k + kr * columns;
                for (int c = 0; c < columns; ++c) {
                    if (kc[c] == 0) continue;
                    const int64_t coef = kc[c];
                    for (int x = hc; x < w - hc; ++x) sums[static_cast<std::size_t>(x)] += coef * src[x - hc + c];
                }
            }
            for (int x = hc; x < w - hc; ++x) acc[static_cast<std::size_t>(x)] += sums[static_cast<std::size_t>(x)];
        }
        T* dst = out + static_cast<std::size_t>(y) * w;
        for (int x = hc; x < w - hc; ++x) dst[x] = static_cast<T>(Limit(acc[static_cast<std::size_t>(x)], range, sum));
    }
}

// A symmetric 5x5 kernel with a non-zero sum: weights in 1/4096 of the sum
// from its top-left 3x3 corner, mirrored rows added before weighing.
template <class T>
void Convolve5x5(T* out, const T* in, int w, int h, const CRange& range, const int* k) {
    CopyBorder(out, in, w, h, 2, 2);
    if (h < 5 || w < 5) return;
    int64_t sum = 0;
    for (int i = 0; i < 25; ++i) sum += k[i];
    int64_t wt[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            wt[a][b] = static_cast<int64_t>(std::floor(k[a * 5 + b] * (1.0 / static_cast<double>(sum)) * 4096 + 0.5));
    std::vector<int64_t> col[3];
    for (auto& c : col) c.assign(static_cast<std::size_t>(w), 0);
    for (int y = 2; y < h - 2; ++y) {
        auto row = [&](int dy) { return in + static_cast<std::size_t>(y + dy) * w; };
        const T *m2 = row(-2), *m1 = row(-1), *c0 = row(0), *p1 = row(1), *p2 = row(2);
        for (int x = 0; x < w; ++x) {
            const int64_t outer = static_cast<int64_t>(m2[x]) + p2[x];
            const int64_t inner = static_cast<int64_t>(m1[x]) + p1[x];
            for (int b = 0; b < 3; ++b)
                col[b][static_cast<std::size_t>(x)] = wt[0][b] * outer + wt[1][b] * inner + wt[2][b] * c0[x];
        }
        T* dst = out + static_cast<std::size_t>(y) * w;
        for (int x = 2; x < w - 2; ++x) {
            const std::size_t i = static_cast<std::size_t>(x);
            const int64_t v = col[0][i - 2] + col[1][i - 1] + col[2][i] + col[1][i + 1] + col[0][i + 2];
            // Arithmetic shift: the floor of v / 4096 also below zero.
            const int64_t q = v >= 0 ? v / 4096 : -((-v + 4095) / 4096);
            dst[x] = static_cast<T>(std::clamp<int64_t>(q, range.min, range.max));
        }
    }
}

} // namespace

CVFilterKernel::CVFilterKernel(const CString& name) : CVFilter(L"KERNEL", name) {}

bool CVFilterKernel::Init(int rows, int columns, const RG<int>& coefficients) {
    m_rows = rows;
    m_columns = columns;
    m_coefficients = coefficients;
    m_symmetric = IsSymmetric(m_coefficients.GetData(), CSize(columns, rows));
    return true;
}

bool CVFilterKernel::IsSymmetric(const int* k, const CSize& size) {
    const int columns = size.cx, rows = size.cy;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int v = k[r * columns + c];
            if (v != k[r * columns + columns - 1 - c] || v != k[(rows - 1 - r) * columns + c]) return false;
        }
    return true;
}

bool CVFilterKernel::IsEqual(const CVFilter* other) const {
    if (!CVFilter::IsEqual(other)) return false;
    const auto* kernel = dynamic_cast<const CVFilterKernel*>(other);
    return kernel && kernel->m_rows == m_rows && kernel->m_columns == m_columns &&
           kernel->m_coefficients == m_coefficients;
}

bool CVFilterKernel::SaveToRegistry(CGKey* key) const {
    if (!CVFilter::SaveToRegistry(key)) return false;
    if (!key->SetTagDWORD(L"KernelRows", static_cast<DWORD>(m_rows)) ||
        !key->SetTagDWORD(L"KernelColumns", static_cast<DWORD>(m_columns)))
        return false;
    RG<CString> lines;
    for (int r = 0; r < m_rows; ++r) {
        std::wstring line;
        for (int c = 0; c < m_columns; ++c) {
            if (c) line += L' ';
            line += std::to_wstring(m_coefficients[r * m_columns + c]);
        }
        lines.Add(CString(std::move(line)));
    }
    return key->SetTagRGCString(L"KernelCoef", lines);
}

void CVFilterKernel::ProcessMetaData(CCodecMetaData* format) const {
    format->m_nBitsStored = format->m_nBitsAllocated;
    format->m_nHighBit = format->m_nBitsAllocated - 1;
    format->m_nBitsAllocated = format->m_nBitsAllocated > 8 ? 16 : 8;
}

bool CVFilterKernel::DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const {
    if (m_rows * m_columns != m_coefficients.GetSize() || m_rows <= 0 || m_columns <= 0) return false;
    const int* k = m_coefficients.GetData();
    const bool fast = m_rows == 5 && m_columns == 5 && m_symmetric &&
                      std::accumulate(k, k + 25, int64_t{0}) != 0;
    const bool done = NVFilterPlanes::ForEachPlane(dest, source, format, [&](auto* out, const auto* in, int w, int h,
                                                                             const CRange& range) {
        if (fast)
            Convolve5x5(out, in, w, h, range, k);
        else
            Convolve(out, in, w, h, range, k, m_rows, m_columns);
    });
    if (!done) LogUnhandledFormat(format);
    return done;
}
