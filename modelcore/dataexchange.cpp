/*
 * Moves fields between a class and a DICOM object, in the direction fixed at construction. The
 * public overloads come down to Read, which looks a tag up with FindValue, or Write, which goes
 * through InsertValue; fields with a form of their own are packed and unpacked around these two.
 * Failures go through Invalidate, which clears m_valid, and no transfer sets it again, so a caller
 * can run a whole series of transfers and ask once at the end.
 */
#include "modelcore/dataexchange.h"

#include "basecraft/guid.h"
#include "basecraft/vecmath.h"
#include "modelcore/dicomiod.h"
#include "modelcore/modellog.h"
#include "platform/geometry.h"
#include "platform/oledatetime.h"
#include "tagstream/value.h"
#include "tagstream/valueexchange.h"

namespace NX = NDcm::NValueExchange;

// The const can be cast away because an exchange built here always reads, and no Transfer overload
// calls Write while m_reading is set.
CDDataExchange::CDDataExchange(const CDDicomIOD* object) { CtorCommon(const_cast<CDDicomIOD*>(object), true, true); }

CDDataExchange::CDDataExchange(CDDicomIOD* object, bool reading) { CtorCommon(object, reading, true); }

CDDataExchange::~CDDataExchange() = default;

void CDDataExchange::CtorCommon(CDDicomIOD* object, bool reading, bool valid) {
    m_object = object;
    m_reading = reading;
    m_valid = valid;
}

void CDDataExchange::Invalidate(NDcm::CTag tag) {
    NModelLog::Log(NGEventLog::Warning, 10159, [&] {
        return NGEventLog::CMessage(L"%1: failed to %2 tag") << tag.ToString() << (m_reading ? L"read" : L"write");
    });
    m_valid = false;
}

// True means that the tag has a value, not that it was converted: the value goes into a local
// first, so a failed Get leaves the field as it was and still returns true. Callers that unpack a
// list then get an empty one.
template <class T>
bool CDDataExchange::Read(NDcm::CTag tag, T* field) {
    const NDcm::CValue* value = m_object->FindValue(tag);
    if (!value) {
        Invalidate(tag);
        return false;
    }
    T read{};
    if (value->Get(&read)) *field = read;
    return true;
}

// GetString reports no failure, so text needs no local. The specialization has to stand before the
// first use of Read with a CString, or the general template would be instantiated for it.
template <>
bool CDDataExchange::Read(NDcm::CTag tag, CString* field) {
    const NDcm::CValue* value = m_object->FindValue(tag);
    if (!value) {
        Invalidate(tag);
        return false;
    }
    *field = value->GetString();
    return true;
}

template <class T>
void CDDataExchange::Write(NDcm::CTag tag, const T& value) {
    if (!m_object->InsertValue(tag, value)) Invalidate(tag);
}

template <class T>
void CDDataExchange::TransferValue(NDcm::CTag tag, T* field) {
    if (m_reading)
        Read(tag, field);
    else
        Write(tag, *field);
}

void CDDataExchange::Transfer(NDcm::CTag tag, CString* field) { TransferValue(tag, field); }
void CDDataExchange::Transfer(NDcm::CTag tag, RG<CString>* field) { TransferValue(tag, field); }
void CDDataExchange::Transfer(NDcm::CTag tag, int* field) { TransferValue(tag, field); }
void CDDataExchange::Transfer(NDcm::CTag tag, RG<int>* field) { TransferValue(tag, field); }
void CDDataExchange::Transfer(NDcm::CTag tag, unsigned int* field) { TransferValue(tag, field); }
void CDDataExchange::Transfer(NDcm::CTag tag, RG<unsigned int>* field) { TransferValue(tag, field); }
void CDDataExchange::Transfer(NDcm::CTag tag, double* field) { TransferValue(tag, field); }
void CDDataExchange::Transfer(NDcm::CTag tag, RG<double>* field) { TransferValue(tag, field); }
void CDDataExchange::Transfer(NDcm::CTag tag, COleDateTime* field) { TransferValue(tag, field); }
void CDDataExchange::Transfer(NDcm::CTag tag, RG<COleDateTime>* field) { TransferValue(tag, field); }

void CDDataExchange::Transfer(NDcm::CTag tag, CGUID* field) {
    if (!m_reading) {
        Write(tag, *field);
        return;
    }
    CString text;
    if (Read(tag, &text)) *field = CGUID(text);
}

void CDDataExchange::Transfer(NDcm::CTag tag, bool* field) {
    if (!m_reading) {
        Write(tag, *field ? 1u : 0u);
        return;
    }
    const NDcm::CValue* value = m_object->FindValue(tag);
    if (!value) {
        Invalidate(tag);
        return;
    }
    unsigned int number = 0;
    if (value->Get(&number)) *field = number != 0;
}

void CDDataExchange::Transfer(NDcm::CTag tag, unsigned long* color) {
    if (!m_reading) {
        Write(tag, NX::ColorToValues(*color));
        return;
    }
    RG<unsigned int> values;
    // The count is left to ColorFromValues: a tag with two values is found by Read but refused
    // here, and invalidated.
    if (Read(tag, &values) && !NX::ColorFromValues(values, color)) Invalidate(tag);
}

void CDDataExchange::Transfer(NDcm::CTag tag, CVector* field) {
    if (!m_reading) {
        Write(tag, NX::VectorsToValues(field, 1));
        return;
    }
    RG<double> values;
    if (Read(tag, &values) && !NX::VectorsFromValues(values, field, 1)) Invalidate(tag);
}

void CDDataExchange::Transfer(NDcm::CTag tag, CVector* first, CVector* second) {
    // Works on copies, so that a value list that does not hold six numbers changes neither vector.
    CVector both[2] = {*first, *second};
    if (!m_reading) {
        Write(tag, NX::VectorsToValues(both, 2));
        return;
    }
    RG<double> values;
    if (!Read(tag, &values)) return;
    if (!NX::VectorsFromValues(values, both, 2)) {
        Invalidate(tag);
        return;
    }
    *first = both[0];
    *second = both[1];
}

void CDDataExchange::Transfer(NDcm::CTag width, NDcm::CTag height, CSize* field) {
    // Starting from the present size matters when reading: a value that is there but does not
    // convert leaves cx or cy alone, and the old number is then stored back.
    unsigned int cx = static_cast<unsigned int>(field->cx), cy = static_cast<unsigned int>(field->cy);
    if (!m_reading) {
        Write(width, cx);
        Write(height, cy);
        return;
    }
    if (!Read(width, &cx)) return;
    field->cx = static_cast<LONG>(cx);
    if (!Read(height, &cy)) return;
    field->cy = static_cast<LONG>(cy);
}

void CDDataExchange::Transfer(NDcm::CTag date, NDcm::CTag time, COleDateTime* field) {
    if (!m_reading) {
        // An invalid moment has no day to write: its parts would be -1.
        if (field->GetStatus() != COleDateTime::valid) {
            Invalidate(date);
            Invalidate(time);
            return;
        }
        Write(date, NX::DatePart(*field));
        Write(time, NX::TimePart(*field));
        return;
    }
    COleDateTime datePart, timePart, combined;
    // A missing date ends the read before the time is looked up, so only one warning is logged.
    if (!Read(date, &datePart) || !Read(time, &timePart)) return;
    if (!NX::Combine(datePart, timePart, &combined)) {
        Invalidate(date);
        Invalidate(time);
        return;
    }
    *field = combined;
}

void CDDataExchange::Transfer(NDcm::CTag date, NDcm::CTag time, RG<COleDateTime>* field) {
    if (!m_reading) {
        // Both lists are complete before the first Write, so one invalid moment leaves the object
        // untouched.
        RG<COleDateTime> dates, times;
        for (int i = 0; i < field->GetSize(); ++i) {
            if ((*field)[i].GetStatus() != COleDateTime::valid) {
                Invalidate(date);
                Invalidate(time);
                return;
            }
            dates.Add(NX::DatePart((*field)[i]));
            times.Add(NX::TimePart((*field)[i]));
        }
        Write(date, dates);
        Write(time, times);
        return;
    }
    RG<COleDateTime> dates, times;
    if (!Read(date, &dates) || !Read(time, &times)) return;
    // Three dates with two times cannot be paired, so both tags are invalidated and the field
    // stays as it was.
    if (dates.GetSize() != times.GetSize()) {
        Invalidate(date);
        Invalidate(time);
        return;
    }
    // From here on the field itself is filled: if an entry fails to combine, the list already has
    // its new size and the entries before it are set.
    field->SetSize(dates.GetSize());
    for (int i = 0; i < dates.GetSize(); ++i) {
        if (!NX::Combine(dates[i], times[i], &(*field)[i])) {
            Invalidate(date);
            Invalidate(time);
            return;
        }
    }
}

void CDDataExchange::TransferEnumImpl(NDcm::CTag tag, const wchar_t* const* first, const wchar_t* const* last,
                                      int* index) {
    if (!m_reading) {
        // With a table of three texts, indexes 0 to 2 are written as their text; -1 or 3 is
        // invalid and writes nothing.
        if (*index < 0 || *index >= last - first) {
            Invalidate(tag);
            return;
        }
        Write(tag, CString(first[*index]));
        return;
    }
    CString text;
    if (!Read(tag, &text)) return;
    const int found = NX::FindText(text, first, last);
    if (found < 0)
        Invalidate(tag);
    else
        *index = found;
}
