// CDLookupTable: one DICOM lookup table (modality, VOI or presentation LUT)
// with its descriptor, explanation and entries. Tables never change once
// built and are shared between threads; every table read from DICOM data
// goes through a process-wide cache, so that equal tables are one object.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

#include <cstdint>
#include <vector>

class CDMinMaxPrime;

namespace NDcm {
class CSet;
}

class CDLookupTable : public CRefObject {
public:
    // The table of a LUT item, null (logged) when it cannot be read. signed:
    // the first mapped value is a signed 16-bit number; zeroFirst: the first
    // mapped value becomes 0 (presentation LUTs).
    static ref_ptr<const CDLookupTable> ReadFrom(const NDcm::CSet& item, bool modality, bool isSigned, bool zeroFirst);
    void WriteTo(NDcm::CSet* item) const;
    // Same entries, first mapped value, bits, name, LUT type and signed flag.
    bool IsEqual(const CDLookupTable* other) const;

    // The table spread over a new input range, named "<name> (rescaled)".
    ref_ptr<const CDLookupTable> CreateRescaledCopy(const CDMinMaxPrime& range) const;
    // The entries in reverse order, named "(-) <name>".
    ref_ptr<const CDLookupTable> CreateInvertedCopy() const;

    CString GetName() const { return m_name; }
    CString GetLUTType() const { return m_lutType; }
    bool IsSigned() const { return m_signed; }
    int GetFirstMappedIndex() const { return m_firstMapped; }
    int GetBitsPerEntry() const { return m_bits; }
    int GetMappedEntryCount() const { return static_cast<int>(m_data.size()); }
    // The largest entry, at least 1.
    unsigned int GetMappedRange() const { return m_mappedRange; }
    // Entries are looked up only in tables that have some. The index is
    // clamped to the first and the last entry.
    unsigned int GetPresentationLUTEntry(int index) const;
    unsigned int GetModalityLUTEntry(int value) const { return GetPresentationLUTEntry(value - m_firstMapped); }
    // x is the input as a fraction of the table's length: the entry at
    // count * x rounded down, a count * x within rounding of a whole number
    // taken as that number, so that x = (v - first) / count is entry v - first.
    unsigned int GetVOILUTEntry(double x) const;

protected:
    void Destroy() override;

private:
    explicit CDLookupTable(bool isSigned) : m_signed(isSigned) {}
    ~CDLookupTable() override = default;
    bool ReadFrom(const NDcm::CSet& item, bool modality);

    CString m_name;
    CString m_lutType;
    const bool m_signed;
    int m_firstMapped = 0;
    int m_bits = 8;
    std::vector<std::uint32_t> m_data;
    unsigned int m_mappedRange = 1;
    // Whether the cache holds the table, so that only those leave it.
    bool m_cached = false;
};
