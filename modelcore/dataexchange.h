// CDDataExchange: one exchange routine of a class moves its fields from a
// DICOM object or into it, depending on the direction. Reads go through
// the object's lookup (containers above and loading on demand included),
// writes through its inserts. A failed transfer is logged, makes the
// exchange invalid and stops nothing: the caller checks IsValid at the end.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"

#include <iterator>

class CDDicomIOD;
class CGUID;
class COleDateTime;
class CSize;
class CVector;

class CDDataExchange {
public:
    // Reading from the object.
    explicit CDDataExchange(const CDDicomIOD* object);
    CDDataExchange(CDDicomIOD* object, bool reading);
    CDDataExchange(const CDDataExchange&) = default;
    CDDataExchange& operator=(const CDDataExchange&) = default;
    ~CDDataExchange();

    bool IsReading() const { return m_reading; }
    bool IsValid() const { return m_valid; }
    CDDicomIOD* GetDicomIOD() const { return m_object; }
    // Logs warning 10159 with the tag and the direction; the exchange
    // becomes invalid.
    void Invalidate(NDcm::CTag tag);

    // A tag without a value is invalid and leaves the field as it was; a
    // value that does not convert leaves it too, without invalidating.
    void Transfer(NDcm::CTag tag, CString* field);
    void Transfer(NDcm::CTag tag, CGUID* field);
    void Transfer(NDcm::CTag tag, RG<CString>* field);
    void Transfer(NDcm::CTag tag, int* field);
    void Transfer(NDcm::CTag tag, RG<int>* field);
    void Transfer(NDcm::CTag tag, unsigned int* field);
    void Transfer(NDcm::CTag tag, RG<unsigned int>* field);
    void Transfer(NDcm::CTag tag, double* field);
    void Transfer(NDcm::CTag tag, RG<double>* field);
    void Transfer(NDcm::CTag tag, COleDateTime* field);
    void Transfer(NDcm::CTag tag, RG<COleDateTime>* field);
    // Stored as the unsigned number 1 or 0; any other number reads as true.
    void Transfer(NDcm::CTag tag, bool* field);
    // A colour 0x00BBGGRR as exactly three values, red first.
    void Transfer(NDcm::CTag tag, unsigned long* color);
    // Exactly three doubles; two vectors under one tag, six.
    void Transfer(NDcm::CTag tag, CVector* field);
    void Transfer(NDcm::CTag tag, CVector* first, CVector* second);
    // Width under one tag, height under the other; reading stops at the first that fails.
    void Transfer(NDcm::CTag width, NDcm::CTag height, CSize* field);
    // The date under one tag and the time of day under the other.
    void Transfer(NDcm::CTag date, NDcm::CTag time, COleDateTime* field);
    // Lists of equal length, combined entry by entry.
    void Transfer(NDcm::CTag date, NDcm::CTag time, RG<COleDateTime>* field);
    // An enumeration stored as one of the texts of the table, the index
    // being its position; an index outside the table or a text not in it
    // (compared case-sensitively) is invalid.
    template <std::size_t N>
    void TransferEnum(NDcm::CTag tag, const wchar_t* const (&table)[N], int* index) {
        TransferEnumImpl(tag, std::begin(table), std::end(table), index);
    }

private:
    void CtorCommon(CDDicomIOD* object, bool reading, bool valid);
    void TransferEnumImpl(NDcm::CTag tag, const wchar_t* const* first, const wchar_t* const* last, int* index);
    // Reads the typed value into field; false, invalidated, when the tag has no value.
    template <class T>
    bool Read(NDcm::CTag tag, T* field);
    template <class T>
    void Write(NDcm::CTag tag, const T& value);
    template <class T>
    void TransferValue(NDcm::CTag tag, T* field);

    CDDicomIOD* m_object = nullptr;
    bool m_reading = true;
    bool m_valid = true;
};
