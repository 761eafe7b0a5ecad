#include "pixelvane/lut.h"

#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/palettecolorlut.h"
#include "pixelvane/cpu.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/linearramp.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

namespace {

// Equal within a millionth of the smaller magnitude: 0 matches only 0.
bool Near(double a, double b) { return std::abs(a - b) <= 1e-6 * std::min(std::abs(a), std::abs(b)); }

bool SameWindow(const CDWindowLevel& a, const CDWindowLevel& b) {
    if (a.GetWindowFunction() != b.GetWindowFunction() || !Near(a.GetMin(), b.GetMin()) ||
        !Near(a.GetMaxPrime(), b.GetMaxPrime()))
        return false;
    switch (a.GetWindowFunction()) {
    case WF_LINEAR: return true;
    case WF_VOILUT: return a.GetTable() == b.GetTable();
    case WF_PALETTE: return a.GetPaletteColorLUT() == b.GetPaletteColorLUT();
    case WF_SIGMOID2: return Near(a.GetSlope(), b.GetSlope()) && Near(a.GetParam0(), b.GetParam0());
    default: return Near(a.GetSlope(), b.GetSlope());
    }
}

CCodecMetaData Description(const CVImageContext* context) {
    CCodecMetaData meta = context->GetImage()->GetNormalizedMetaPixelData();
    meta.m_size = CSize(0, 0);
    return meta;
}

// The process-wide cache, most recently used first.
class CCache : public TIObserver<CVMsgSystemPaletteChanged> {
public:
    CCache() { CVMsgSystemPaletteChanged::AttachObserver(this); }
    CCache(const CCache&) = delete;
    CCache& operator=(const CCache&) = delete;

    ref_ptr<const CVLUT> Claim(const CVImageContext* context, const CVSurface* surface) {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_luts.begin(); it != m_luts.end(); ++it) {
            if (!(*it)->Matches(context, surface)) continue;
            m_luts.splice(m_luts.begin(), m_luts, it);
            return m_luts.front();
        }
        // Levelling makes a new LUT per window: the least recently used go
        // while the list is full, also after the maximum was lowered. The
        // entries of one that nobody else holds are used again (nobody can
        // take a new reference to it but through this locked list).
        CVLUT::CEntries spare;
        while (!m_luts.empty() && m_luts.size() >= std::max(m_max, 1u)) {
            // (A release that reads the count as the cache's alone also
            // acquires what the last other holder did with the entries.)
            const CVLUT* last = m_luts.back().get();
            last->AddRef();
            if (last->Release() == 1) spare = const_cast<CVLUT*>(last)->TakeEntries();
            m_luts.pop_back();
        }
        m_luts.push_front(CVLUT::Make(context, surface, std::move(spare)));
        return m_luts.front();
    }
    void SetMaximum(unsigned count) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_max = count;
    }
    unsigned GetCount() {
        std::lock_guard<std::mutex> hold(m_lock);
        return static_cast<unsigned>(m_luts.size());
    }
    void OnNotify(const CVMsgSystemPaletteChanged&) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_luts.clear();
    }

private:
    std::list<ref_ptr<const CVLUT>> m_luts;
    unsigned m_max = 4;
    std::mutex m_lock;
};

// Never destroyed: the message's subject may go first at exit, and the
// LUTs it holds then are the process's last memory anyway.
CCache& Cache() {
    static CCache* cache = new CCache;
    return *cache;
}

// Attached to the palette message when the library is loaded, on the thread
// that loads it, rather than by whichever thread claims first.
const bool g_attached = (Cache(), true);

// The straight window over a rescaled ramp: from + step x i over span, on
// 0..n, turned over when flip is not negative. Multiplied before divided, so
// that whole steps stay whole. Levelling builds one per window, so the loop is
// optimised in every build (sanitized debug ones included), in vectors where
// the machine has AVX2: the same operations on each entry, so the same
// entries (an int index converts to a double in vectors, a std::size_t does
// not). Entries begin to end of the whole table.
[[gnu::always_inline]] inline std::int32_t LinearLevel(std::int32_t i, double from, double step, double span,
                                                       double n, std::int32_t high) {
    const double x = (from + step * static_cast<double>(i)) / span;
    return x <= 0 ? 0 : x >= n ? high : static_cast<std::int32_t>(x);
}

[[gnu::always_inline]] inline void FillLinearAny(std::int32_t* out, std::int32_t begin, std::int32_t end, double from,
                                                 double step, double span, double n, std::int32_t flip) {
    const auto high = static_cast<std::int32_t>(n);
    for (std::int32_t i = begin; i < end; ++i) {
        const std::int32_t y = LinearLevel(i, from, step, span, n, high);
        out[i] = flip < 0 ? y : flip - y;
    }
}

#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O2", "tree-vectorize", "vect-cost-model=dynamic")))
#endif
void FillLinearPlain(std::int32_t* out, std::int32_t begin, std::int32_t end, double from, double step, double span,
                     double n, std::int32_t flip) {
    FillLinearAny(out, begin, end, from, step, span, n, flip);
}

#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O2", "tree-vectorize", "vect-cost-model=dynamic")))
#endif
[[gnu::target("avx2")]] void FillLinearAvx2(std::int32_t* out, std::int32_t begin, std::int32_t end, double from,
                                            double step, double span, double n, std::int32_t flip) {
    FillLinearAny(out, begin, end, from, step, span, n, flip);
}
#endif

// Runs of one level are at least this long on average, for every level of
// the surface, where they are written as runs.
constexpr std::int64_t kRunsFrom = 32;

using CRuns = std::vector<CLinearRamp::CRun>;

// Entries from start on are value, up to the next run (one of the same
// value before it goes on).
void AddRun(CRuns* runs, std::int32_t start, std::int32_t value) {
    if (runs->empty() || runs->back().value != value) runs->push_back({static_cast<std::uint32_t>(start), value});
}

// Entries begin to end as runs of one level: the end of each run is
// estimated from the line and then settled by the level itself (monotonic
// in the index), a few steps either way and else by bisection, so that
// every entry is the level that the loop of FillLinearAny would give it.
// The runs are added to runs, for WriteRuns to write.
void FindLinearRuns(std::int32_t begin, std::int32_t end, double from, double step, double span, double n,
                    std::int32_t flip, CRuns* runs) {
    const auto high = static_cast<std::int32_t>(n);
    const auto level = [&](std::int32_t i) { return LinearLevel(i, from, step, span, n, high); };
    // (The estimate of a run's end only guides the search, so it may
    // multiply where the levels divide.)
    const double perStep = 1 / step;
    // Each level is asked once where it can: the level past one run begins
    // the next.
    std::int32_t y = begin < end ? level(begin) : 0;
    for (std::int32_t i = begin; i < end;) {
        // The line leaves level y where it reaches y + 1 (rising) or drops
        // below y (falling).
        const double edge = ((step > 0 ? y + 1.0 : static_cast<double>(y)) * span - from) * perStep;
        double guess = step > 0 ? std::ceil(edge) : std::floor(edge) + 1;
        if (!(guess > i + 1)) guess = i + 1;
        if (!(guess < end)) guess = end;
        auto j = static_cast<std::int32_t>(guess);
        // j: the first index past the run, once level(j - 1) == y and
        // (j == end or level(j) != y); before and at are those two levels.
        const auto past = [&](std::int32_t k) { return k < end ? level(k) : y + 1; };
        int steps = 0;
        std::int32_t before = level(j - 1);
        while (j > i + 1 && before != y && ++steps < 4) before = level(--j - 1);
        std::int32_t at = past(j);
        while (j < end && at == y && ++steps < 8) {
            before = at;
            at = past(++j);
        }
        if (before != y || (j < end && at == y)) {
            std::int32_t lo = i, hi = end; // level(lo) == y; hi is past the run
            while (hi - lo > 1) {
                const std::int32_t mid = lo + (hi - lo) / 2;
                (level(mid) == y ? lo : hi) = mid;
            }
            j = hi;
            at = past(j);
        }
        AddRun(runs, i, flip < 0 ? y : flip - y);
        i = j;
        y = at;
    }
}

// A window narrower than the stored range leaves most entries of a 16-bit
// LUT on its two flat ends. Each operation of an entry's level rounds
// monotonically in its index (span > 0), so the level is monotonic too: the
// entries of the first entry's level are a run from the start and those of
// the last entry's a run to the end, found by bisection with the same
// operations and written without a division each. Onto few grey levels
// (an 8-bit surface under a 16-bit LUT) each level is a long run: its ends
// are found without a division per entry, and the entries are then left to
// the caller as those runs (WriteRuns); else they are written to out, and
// runs holds none.
void FillLinear(std::int32_t* out, std::size_t count, double from, double step, double span, double n,
                std::int32_t flip, CRuns* runs) {
    const auto entries = static_cast<std::int32_t>(count);
    std::int32_t begin = 0, end = entries;
    std::int32_t firstLevel = 0, lastLevel = 0;
    runs->clear();
    if (entries > 2 && std::isfinite(from) && std::isfinite(step) && span > 0 && std::isfinite(span)) {
        const auto high = static_cast<std::int32_t>(n);
        const auto level = [&](std::int32_t i) { return LinearLevel(i, from, step, span, n, high); };
        const std::int32_t first = level(0), last = level(entries - 1);
        if (first == last) {
            begin = end = entries; // one level throughout
        } else {
            // level(lo) == first, level(hi) != first.
            std::int32_t lo = 0, hi = entries - 1;
            while (hi - lo > 1) {
                const std::int32_t mid = lo + (hi - lo) / 2;
                (level(mid) == first ? lo : hi) = mid;
            }
            begin = hi;
            // level(lo) != last, level(hi) == last.
            lo = begin - 1;
            hi = entries - 1;
            while (hi - lo > 1) {
                const std::int32_t mid = lo + (hi - lo) / 2;
                (level(mid) == last ? hi : lo) = mid;
            }
            end = hi;
        }
        firstLevel = flip < 0 ? first : flip - first;
        lastLevel = flip < 0 ? last : flip - last;
    }
    if (end == begin || end - begin >= kRunsFrom * (static_cast<std::int64_t>(n) + 1)) {
        if (begin > 0) AddRun(runs, 0, firstLevel);
        FindLinearRuns(begin, end, from, step, span, n, flip, runs);
        if (end < entries) AddRun(runs, end, lastLevel);
        return;
    }
    std::fill(out, out + begin, firstLevel);
    std::fill(out + end, out + entries, lastLevel);
#if defined(__x86_64__) || defined(__i386__)
    if (NPixelVane::HasAvx2()) return FillLinearAvx2(out, begin, end, from, step, span, n, flip);
#endif
    FillLinearPlain(out, begin, end, from, step, span, n, flip);
}

// The count entries that runs make.
void WriteRuns(std::int32_t* out, std::size_t count, const CRuns& runs) {
    for (std::size_t k = 0; k < runs.size(); ++k)
        std::fill(out + runs[k].start, out + (k + 1 < runs.size() ? runs[k + 1].start : count), runs[k].value);
}

} // namespace

// Made once each, on first use, by whichever thread draws first.
struct CVLUT::CDerived {
    std::once_flag entriesOnce;
    std::once_flag rampOnce;
    std::optional<CLinearRamp> ramp;
    std::once_flag tableOnce[3];
    std::tuple<std::vector<std::uint8_t>, std::vector<std::uint16_t>, std::vector<std::uint32_t>> tables;
};

ref_ptr<const CVLUT> CVLUT::ClaimLUT(const CVImageContext* context, const CVSurface* surface) {
    return Cache().Claim(context, surface);
}

ref_ptr<const CVLUT> CVLUT::Make(const CVImageContext* context, const CVSurface* surface, CEntries spare) {
    CVLUT* lut = new CVLUT(context, surface);
    lut->m_entries = std::move(spare);
    lut->Build(surface);
    return ref_ptr<const CVLUT>(lut);
}

CVLUT::CEntries CVLUT::TakeEntries() {
    CEntries entries = std::move(m_entries);
    m_count = 0;
    m_runs.clear();
    m_pending.store(false, std::memory_order_relaxed);
    m_derived = std::make_unique<CDerived>();
    return entries;
}

const std::int32_t* CVLUT::WriteEntries() const {
    std::call_once(m_derived->entriesOnce, [this] {
        WriteRuns(m_entries.data(), m_count, m_runs);
        m_pending.store(false, std::memory_order_release);
    });
    return m_entries.data();
}

const CLinearRamp* CVLUT::GetRamp() const {
    std::call_once(m_derived->rampOnce, [this] {
        if (m_rise == 0 || m_count == 0) return;
        m_derived->ramp = m_runs.empty() ? CLinearRamp::Fit(GetEntries(), m_count, m_first, m_rise)
                                         : CLinearRamp::Fit(m_runs.data(), m_runs.size(), m_count, m_first, m_rise);
    });
    return m_derived->ramp ? &*m_derived->ramp : nullptr;
}

template <class P>
const P* CVLUT::GetPixelTable() const {
    constexpr std::size_t kSlot = sizeof(P) == 1 ? 0 : sizeof(P) == 2 ? 1 : 2;
    std::vector<P>& table = std::get<std::vector<P>>(m_derived->tables);
    std::call_once(m_derived->tableOnce[kSlot], [this, &table] {
        // Entry j is the stored value first + j, whose low bits are
        // (j + first) & mask: two straight runs.
        table.resize(m_count);
        const std::size_t mask = m_count - 1, at = static_cast<std::size_t>(m_first) & mask;
        const std::int32_t* e = GetEntries();
        for (std::size_t j = 0; j + at < m_count; ++j) table[j + at] = static_cast<P>(e[j]);
        for (std::size_t j = m_count - at; j < m_count; ++j) table[j + at - m_count] = static_cast<P>(e[j]);
    });
    return table.data();
}

template const std::uint8_t* CVLUT::GetPixelTable<std::uint8_t>() const;
template const std::uint16_t* CVLUT::GetPixelTable<std::uint16_t>() const;
template const std::uint32_t* CVLUT::GetPixelTable<std::uint32_t>() const;

void CVLUT::SetPreferredMaximumOfLUTs(unsigned count) { Cache().SetMaximum(count); }

unsigned CVLUT::GetCachedCount() { return Cache().GetCount(); }

CVLUT::CVLUT(const CVImageContext* context, const CVSurface* surface)
    : m_mode(surface->GetDisplayMode()), m_windowPresent(surface->GetWindow() != nullptr),
      m_usedBits(surface->GetUsedBitCount()), m_meta(Description(context)), m_color(context->IsColorImage()),
      m_modality(context->GetModalityLUT()), m_window(context->GetWindowLevel(true)),
      m_inverted(context->GetInverted()), m_presentation(context->GetPresentationTable()),
      m_derived(std::make_unique<CDerived>()) {
    if (m_presentation) m_presentation->AddRef();
}

CVLUT::~CVLUT() {
    if (m_presentation) m_presentation->Release();
}

bool CVLUT::Matches(const CVImageContext* context, const CVSurface* surface) const {
    return SameWindow(m_window, context->GetWindowLevel(true)) && m_mode == surface->GetDisplayMode() &&
           m_meta == Description(context) && m_color == context->IsColorImage() &&
           m_modality == context->GetModalityLUT() && m_inverted == context->GetInverted() &&
           m_presentation == context->GetPresentationTable() && m_windowPresent == (surface->GetWindow() != nullptr);
}

double CVLUT::Shape(EDWindowFunction function, double x, double n) const {
    const double p = m_window.GetSlope();
    switch (function) {
        case WF_VOILUT: {
            const CDLookupTable* table = m_window.GetTable();
            return std::floor(table->GetVOILUTEntry(x) / static_cast<double>(table->GetMappedRange()) * n);
        }
        case WF_EXPONENTIAL:
            if (x < 0) return 0;
            if (x >= 1) return n;
            return std::floor((std::pow(p, x) - 1) / (p - 1) * n);
        case WF_LOGARITHMIC:
            if (x < 0) return 0;
            if (x >= 1) return n;
            return std::floor(std::log(x * p + 1) / std::log(p + 1) * n);
        case WF_SIGMOID1: return std::floor(n / (1 + std::exp(-(x - 0.5) * p)));
        case WF_SIGMOID2: {
            double a = m_window.GetParam0();
            if (std::abs(a) < 0.01) a = 0.01;
            a = std::clamp(a, -1.0, 1.0);
            const double m = std::max(p, 1.0);
            const double k = std::abs(a) * m, e = 1 / std::abs(a);
            const double limit = 1 / k - 1 / (std::pow(n, std::abs(a)) * m);
            if (a > 0) return x <= limit ? std::floor((n + 1) / (std::pow(1 - k * x, e) + 1)) : n;
            if (x < -limit) return 0;
            return n - std::floor((n + 1) / (std::pow(1 + k * std::min(x, 1.0), e) + 1));
        }
        default: return std::floor(std::clamp(x, 0.0, 1.0) * n);
    }
}

void CVLUT::Build(const CVSurface* surface) {
    const int bits = std::clamp(m_meta.m_nBitsStored, 1, 16);
    const std::size_t count = std::size_t{1} << bits;
    // Spare entries of the same size are written over whole.
    if (!m_entries || m_entries.size() != count) m_entries = CEntries(count);
    m_count = count;
    m_first = m_meta.m_bSigned ? -(1 << (bits - 1)) : 0;
    const int grey = (1 << std::max(m_usedBits, 1)) - 1;
    const double n = m_presentation ? m_presentation->GetMappedEntryCount() - 1 : grey;
    const double lower = m_window.GetMin();
    // LINEAR maps min to the bottom and max prime - 1 to the top, in the
    // modality's own values whatever the rescale slope, ((x - (c - 1/2)) /
    // (w - 1) + 1/2); LINEAR_EXACT spreads its whole width, (x - c) / w + 1/2.
    const bool exact = m_window.GetWindowFunction() == WF_LINEAR_EXACT;
    const double upper = m_window.GetMaxPrime() - (exact ? 0 : 1);
    const double span = upper - lower;
    const bool invert = (m_meta.m_ePhotoInterp == PI_MONOCHROME1) != m_inverted;

    EDWindowFunction function = m_window.GetWindowFunction();
    if (function == WF_VOILUT && !m_window.GetTable()) {
        NGEventLog::LogIf(NGEventLog::Error, 13530, NGEventLog::CMessage(L"table missing: could not apply VOI LUT"));
        function = WF_LINEAR;
    }
    if (function == WF_PALETTE && !m_window.GetPaletteColorLUT()) {
        NGEventLog::LogIf(NGEventLog::Error, 13531,
                          NGEventLog::CMessage(L"color table missing: could not apply Color LUT"));
        function = WF_LINEAR;
    }
    const bool palette = function == WF_PALETTE;

    const bool plainModality = !m_modality.GetTable();
    const double slope = m_modality.GetSlope(), intercept = m_modality.GetIntercept();
    const double top = std::clamp(Shape(function, 1, n), 0.0, n);
    m_runs.clear();
    // A straight window over a rescaled ramp rises by the same step per
    // entry; a window without width steps the whole range at once.
    if ((function == WF_LINEAR || function == WF_LINEAR_EXACT) && plainModality)
        m_rise = (invert ? -1 : 1) * (span > 0 ? slope * n / span : slope > 0 ? n : slope < 0 ? -n : 0);
    if (function == WF_LINEAR && plainModality && span > 0) {
        // The common case, a rescaled ramp through a straight window, kept
        // to a few operations per entry: a miss while levelling costs little.
        FillLinear(m_entries.data(), m_count, (m_first * slope + intercept - lower) * n, slope * n, span, n,
                   invert ? static_cast<std::int32_t>(top) : -1, &m_runs);
    } else {
    for (std::size_t i = 0; i < m_count; ++i) {
        const int u = m_first + static_cast<int>(i);
        const double v = plainModality ? u * slope + intercept : m_modality[u];
        double t;
        if (span > 0)
            t = (v - lower) / span;
        else
            t = v <= lower ? 0 : 1;
        if (palette) {
            const unsigned long c = m_window.GetPaletteColorLUT()->GetVOILUTEntry(invert ? 1 - t : t);
            const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            m_entries[i] = m_mode == eDisplayColor ? static_cast<std::int32_t>(r << 16 | g << 8 | b)
                                                   : static_cast<std::int32_t>((306 * r + 601 * g + 117 * b) >> 10);
            continue;
        }
        const double y = std::clamp(Shape(function, t, n), 0.0, n);
        m_entries[i] = static_cast<std::int32_t>(invert ? top - y : y);
    }
    }

    // Entries left as runs are written when first asked for, unless the
    // steps below change them: a window drawn by its ramp never needs them.
    if (!m_runs.empty()) {
        if (m_presentation || m_mode == eDisplayColor || m_mode == eDisplayPalette) {
            WriteRuns(m_entries.data(), m_count, m_runs);
            if (m_mode != eDisplayPalette) m_runs.clear();
        } else {
            m_pending.store(true, std::memory_order_relaxed);
        }
    }

    if (m_presentation) {
        m_rise = 0;
        // The table's outputs, on its own bit depth, spread over the surface's
        // grey range.
        const double top = std::ldexp(1.0, m_presentation->GetBitsPerEntry()) - 1;
        for (std::int32_t& e : std::span(m_entries.data(), m_count))
            e = std::clamp(static_cast<std::int32_t>(
                               std::floor(m_presentation->GetPresentationLUTEntry(e) * grey / top + 0.5)),
                           0, grey);
    }

    switch (m_mode) {
    case eDisplayColor:
        m_rise = 0;
        if (!m_color)
            for (std::int32_t& e : std::span(m_entries.data(), m_count)) {
                const std::int32_t g = e & 0xFF;
                e = g << 16 | g << 8 | g;
            }
        break;
    case eDisplayPalette: {
        const auto& map = surface->GetLUTToPalette();
        for (std::int32_t& e : std::span(m_entries.data(), m_count)) e = map[static_cast<std::size_t>(std::clamp(e, 0, 255))];
        for (CLinearRamp::CRun& r : m_runs) r.value = map[static_cast<std::size_t>(std::clamp(r.value, 0, 255))];
        break;
    }
    default: break;
    }
}
