// CVLUT: the display LUT of an image context on a surface, from every
// stored sample value to the value written into a surface pixel, with the
// modality LUT, window function, inversion, presentation LUT and display
// mode folded in. Immutable once built; a process-wide cache shares them.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "codec/codecmetadata.h"
#include "modelcore/modalitylut.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/linearramp.h"
#include "pixelvane/surface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CDLookupTable;
class CVImageContext;

class CVLUT : public CRefObject {
public:
    // From the cache, or built and cached.
    static ref_ptr<const CVLUT> ClaimLUT(const CVImageContext* context, const CVSurface* surface);
    // The cache keeps at most this many (0 counts as 1); fewer at once when
    // lowered.
    static void SetPreferredMaximumOfLUTs(unsigned count);
    static unsigned GetCachedCount();

    // The stored value of the first entry: -2^(bits stored - 1) for signed data.
    int GetFirstValue() const { return m_first; }
    int GetEntryCount() const { return static_cast<int>(m_count); }
    // (Entries that Build left as runs are written on the first ask.)
    const std::int32_t* GetEntries() const {
        return m_pending.load(std::memory_order_acquire) ? WriteEntries() : m_entries.data();
    }
    // The step between neighbouring entries along their straight stretch,
    // when they were made as a clamped straight line (0 when not): a seed
    // for the arithmetic that may stand in for the entries.
    double GetRise() const { return m_rise; }
    // The entry of a stored value inside the range.
    std::int32_t operator[](int stored) const { return GetEntries()[static_cast<std::size_t>(stored - m_first)]; }

    // Whether the LUT was built for this context on this surface.
    bool Matches(const CVImageContext* context, const CVSurface* surface) const;

    // What drawing derives from the entries, made by the first thread that
    // asks and then kept with them: a LUT stands for one window, modality
    // LUT, presentation LUT, polarity, description and display mode, and
    // any change of them claims another.
    // The arithmetic that gives every entry, when a straight window has
    // one (null when not).
    const CLinearRamp* GetRamp() const;
    // The entries as surface pixels of type P (8, 16 or 32 bits), turned so
    // that a stored value's low bits index them: (v - first) & mask equals
    // ((v & mask) - first) & mask.
    template <class P>
    const P* GetPixelTable() const;

    // Entries that are not value-initialised: every one is written once, by
    // Build or from its runs.
    class CEntries {
    public:
        CEntries() = default;
        explicit CEntries(std::size_t count) : m_data(new std::int32_t[count]), m_size(count) {}
        std::int32_t* data() const { return m_data.get(); }
        std::size_t size() const { return m_size; }
        explicit operator bool() const { return m_data != nullptr; }
        std::int32_t& operator[](std::size_t i) const { return m_data[i]; }

    private:
        std::unique_ptr<std::int32_t[]> m_data;
        std::size_t m_size = 0;
    };
    // Built into spare entries when they have the size needed.
    static ref_ptr<const CVLUT> Make(const CVImageContext* context, const CVSurface* surface, CEntries spare);
    // The entries of a LUT that nobody holds any more but the cache.
    CEntries TakeEntries();

private:
    CVLUT(const CVImageContext* context, const CVSurface* surface);
    ~CVLUT() override;
    void Build(const CVSurface* surface);
    // The entries written from m_runs, once.
    const std::int32_t* WriteEntries() const;
    // The window function's value of x on 0..n.
    double Shape(EDWindowFunction function, double x, double n) const;

    EVDisplayMode m_mode;
    bool m_windowPresent;
    int m_usedBits;
    CCodecMetaData m_meta;
    bool m_color;
    CDModalityLUT m_modality;
    CDWindowLevel m_window;
    bool m_inverted;
    const CDLookupTable* m_presentation;
    int m_first = 0;
    CEntries m_entries;
    std::size_t m_count = 0;
    double m_rise = 0;
    // The runs of one value the entries are made of, when Build wrote
    // them as runs (else none): a ramp is fitted to them rather than to
    // every entry.
    std::vector<CLinearRamp::CRun> m_runs;
    // Whether the entries are still only those runs.
    mutable std::atomic<bool> m_pending{false};
    struct CDerived;
    std::unique_ptr<CDerived> m_derived;
};

// The system palette changed: every cached LUT is let go.
class CVMsgSystemPaletteChanged : public TMsg<CVMsgSystemPaletteChanged> {};
