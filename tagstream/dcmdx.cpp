// The exchange of program variables with a data set.
#include "tagstream/dcmdx.h"

#include "basecraft/vecmath.h"
#include "platform/oledatetime.h"
#include "tagstream/set.h"
#include "tagstream/valueexchange.h"

namespace NDcm {

namespace {

// Lets TransferValue tell at compile time whether its variable is a list: false for a plain type,
// true through the specialisation below for an RG of anything.
template <class T>
constexpr bool kIsList = false;
template <class T>
constexpr bool kIsList<RG<T>> = true;

} // namespace

// Stores the variable, or loads it when the set has the tag and its value
// converts; true when a load read a value.
template <class T>
bool CDcmDX::TransferValue(CTag tag, T* value) {
    if (!m_load) {
        m_set->InsertValue(tag, *value);
        return false;
    }
    // A missing tag and an unreadable value end differently: the first clears the validity, the
    // second only returns false. Callers that fill in more than one variable rely on the result to
    // know whether theirs was read.
    const CValue* found = m_set->FindValue(tag, nullptr);
    if (!found) {
        m_valid = false;
        return false;
    }
    // One variable takes one value: several are no value of its type.
    if constexpr (!kIsList<T>)
        if (found->GetVM() > 1) return false;
    // The value is read into a local first, so a conversion that fails part of the way cannot
    // leave the caller's variable half changed.
    T read{};
    if (!found->Get(&read)) return false;
    *value = std::move(read);
    return true;
}

// Strings do not go through TransferValue: there is no check of the value count, and a value that
// is present is taken as whatever text GetString gives for it. Only a missing tag counts as a
// failure.
void CDcmDX::Transfer(CTag tag, CString* value) {
    if (!m_load) {
        m_set->InsertValue(tag, *value);
    } else if (const CValue* found = m_set->FindValue(tag, nullptr)) {
        *value = found->GetString();
    } else {
        m_valid = false;
    }
}

void CDcmDX::Transfer(CTag tag, CGUID* value) {
    if (!m_load) {
        m_set->InsertValue(tag, *value);
    } else if (const CValue* found = m_set->FindValue(tag, nullptr)) {
        *value = found->GetUID();
    } else {
        m_valid = false;
    }
}

void CDcmDX::Transfer(CTag tag, RG<CString>* values) { TransferValue(tag, values); }
void CDcmDX::Transfer(CTag tag, int* value) { TransferValue(tag, value); }
void CDcmDX::Transfer(CTag tag, RG<int>* values) { TransferValue(tag, values); }
void CDcmDX::Transfer(CTag tag, unsigned int* value) { TransferValue(tag, value); }
void CDcmDX::Transfer(CTag tag, RG<unsigned int>* values) { TransferValue(tag, values); }
void CDcmDX::Transfer(CTag tag, double* value) { TransferValue(tag, value); }
void CDcmDX::Transfer(CTag tag, RG<double>* values) { TransferValue(tag, values); }
void CDcmDX::Transfer(CTag tag, COleDateTime* value) { TransferValue(tag, value); }
void CDcmDX::Transfer(CTag tag, RG<COleDateTime>* values) { TransferValue(tag, values); }

void CDcmDX::Transfer(CTag tag, bool* value) {
    // The flag travels as a number. On loading, any number but 0 becomes true, so 2 loads as true;
    // when nothing was read the flag keeps its old state.
    unsigned int number = *value ? 1u : 0u;
    if (TransferValue(tag, &number)) *value = number != 0;
}

// The two sides are loaded independently. With the width present and the height missing, cx is
// replaced, cy keeps its old value and the validity is cleared.
void CDcmDX::Transfer(CTag width, CTag height, CSize* size) {
    unsigned int cx = static_cast<unsigned int>(size->cx), cy = static_cast<unsigned int>(size->cy);
    if (TransferValue(width, &cx)) size->cx = static_cast<int>(cx);
    if (TransferValue(height, &cy)) size->cy = static_cast<int>(cy);
}

void CDcmDX::Transfer(CTag tag, unsigned long* color) {
    RG<unsigned int> values = m_load ? RG<unsigned int>() : NValueExchange::ColorToValues(*color);
    // The list gets its three entries before the load, so a missing tag still leaves a list of the
    // right length for ColorFromValues. TransferValue has cleared the validity by then.
    if (m_load) values.SetSize(3);
    TransferValue(tag, &values);
    if (m_load && !NValueExchange::ColorFromValues(values, color)) m_valid = false;
}

void CDcmDX::Transfer(CTag tag, CVector* vector) {
    // Made at their size, not grown: GCC 12 sees a write past an empty
    // vector in the inlined growth (-Warray-bounds) where there is none.
    RG<double> values = m_load ? RG<double>{0.0, 0.0, 0.0} : NValueExchange::VectorsToValues(vector, 1);
    // The result is not needed: after a missing tag the three zeros remain and become the vector,
    // while TransferValue has already cleared the validity.
    TransferValue(tag, &values);
    if (m_load && !NValueExchange::VectorsFromValues(values, vector, 1)) m_valid = false;
}

void CDcmDX::Transfer(CTag tag, CVector* a, CVector* b) {
    // The conversion works on adjacent vectors, and a and b may lie anywhere, so they are copied
    // into an array. On loading they are written back only after all six numbers converted, so a
    // failure leaves both untouched.
    CVector pair[2] = {*a, *b};
    RG<double> values =
        m_load ? RG<double>{0.0, 0.0, 0.0, 0.0, 0.0, 0.0} : NValueExchange::VectorsToValues(pair, 2);
    TransferValue(tag, &values);
    if (!m_load) return;
    if (!NValueExchange::VectorsFromValues(values, pair, 2)) {
        m_valid = false;
        return;
    }
    *a = pair[0];
    *b = pair[1];
}

void CDcmDX::Transfer(CTag date, CTag time, COleDateTime* value) {
    if (!m_load && value->GetStatus() != COleDateTime::valid) {
        // No day to write: the parts would be the -1 of an invalid moment.
        m_valid = false;
        return;
    }
    // Loading, both parts start as the zero moment, 30 December 1899 at midnight.
    COleDateTime datePart = m_load ? COleDateTime() : NValueExchange::DatePart(*value);
    COleDateTime timePart = m_load ? COleDateTime() : NValueExchange::TimePart(*value);
    // Each half goes through the overload for a single date-time, which clears the validity if its
    // tag is missing. Combine still runs after that, so the variable is written from whatever
    // halves there are.
    Transfer(date, &datePart);
    Transfer(time, &timePart);
    if (!m_load) return;
    if (!NValueExchange::Combine(datePart, timePart, value)) m_valid = false;
}

void CDcmDX::Transfer(CTag date, CTag time, RG<COleDateTime>* values) {
    RG<COleDateTime> dates, times;
    if (!m_load) {
        // All moments are checked and split before the first Transfer, so one invalid entry means
        // that neither list is stored, rather than two lists cut short.
        for (const COleDateTime& v : *values) {
            if (v.GetStatus() != COleDateTime::valid) {
                m_valid = false;
                return;
            }
            dates.Add(NValueExchange::DatePart(v));
            times.Add(NValueExchange::TimePart(v));
        }
    }
    Transfer(date, &dates);
    Transfer(time, &times);
    if (!m_load) return;
    // Entries belong together by position, so unequal lengths cannot be paired. Two missing tags
    // give two empty lists, which pass here and empty the variable, with the validity already
    // cleared.
    if (dates.GetSize() != times.GetSize()) {
        m_valid = false;
        return;
    }
    values->SetSize(dates.GetSize());
    for (int i = 0; i < dates.GetSize(); ++i) {
        // The first pair that does not combine ends the loop. The list already has its full length
        // by then, so the entries from here on are not loaded and IsValid must be asked before
        // using it.
        if (!NValueExchange::Combine(dates[i], times[i], &(*values)[i])) {
            m_valid = false;
            break;
        }
    }
}

// The table is the half-open range from first to last, so valid indexes run from 0 to count - 1.
// With the texts A, B and C, index 1 is stored as B, and B loads as 1.
void CDcmDX::TransferEnumImpl(CTag tag, const wchar_t** first, const wchar_t** last, int* index) {
    const long count = last - first;
    if (!m_load) {
        if (*index < 0 || *index >= count) {
            m_valid = false;
            return;
        }
        CString text(first[*index]);
        Transfer(tag, &text);
        return;
    }
    CString text;
    Transfer(tag, &text);
    // After a missing tag the text is still empty and the validity already cleared; the index then
    // changes only if the table itself holds an empty text.
    const int found = NValueExchange::FindText(text, first, last);
    if (found < 0)
        m_valid = false;
    else
        *index = found;
}

} // namespace NDcm
