#include "widgetry/msgstr.h"

#include "basecraft/eventlog.h"
#include "basecraft/guid.h"
#include "platform/ui/resources.h"

#include <sstream>

bool CUIMsgStr::s_checkValid = false;

namespace {

CString Slot(int n) { return CString(L'%') + CString(static_cast<wchar_t>(L'0' + n)); }

template <class T>
CString Streamed(const T& value) {
    std::wostringstream os;
    os << value;
    return CString(os.str());
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

} // namespace

CUIMsgStr::CUIMsgStr(unsigned int id, int slotCount) : m_slotCount(slotCount) {
    bool loaded = id == kNoText;
    if (id != kNoText) loaded = NUi::LoadStringW(id, &m_text);
    m_valid = loaded && static_cast<unsigned int>(slotCount) <= 9;
    if (s_checkValid) CheckValid(id);
}

void CUIMsgStr::SetCheckValid(bool on) { s_checkValid = on; }

void CUIMsgStr::CheckValid(unsigned int id) {
    const bool log = NGEventLog::IsBeingLogged(NGEventLog::Error);
    if (!m_valid) {
        if (log)
            NGEventLog::Log(NGEventLog::Error, 11627,
                            NGEventLog::CMessage(L"CUIMsgStr: String id %1 was not found in the string resources")
                                << id);
        return;
    }
    for (int n = 1; n <= m_slotCount; ++n) {
        const int at = m_text.Find(Slot(n));
        const bool present = at >= 0 && (at + 2 >= m_text.GetLength() || !IsDigit(m_text[at + 2]));
        if (present) continue;
        if (log)
            NGEventLog::Log(NGEventLog::Error, 11628,
                            NGEventLog::CMessage(L"CUIMsgStr: Slot %%1 in string with ID %2 was not found") << n << id);
        m_valid = false;
    }
    for (int n = m_slotCount + 1; n <= 9; ++n) {
        if (m_text.Find(Slot(n)) < 0) continue;
        if (log)
            NGEventLog::Log(NGEventLog::Error, 11629,
                            NGEventLog::CMessage(L"CUIMsgStr: Slot %%1 in string with ID %2 should not have been found")
                                << n << id);
        m_valid = false;
    }
}

CUIMsgStr& CUIMsgStr::Fill(const CString& value) {
    const int n = ++m_filled;
    if (!m_valid || n > m_slotCount) {
        // The value still reaches the user, after the text.
        m_text += L' ';
        m_text += value;
        if (NGEventLog::IsBeingLogged(NGEventLog::Error)) {
            if (!m_valid)
                NGEventLog::Log(NGEventLog::Error, 11625,
                                NGEventLog::CMessage(L"CUIMsgStr: Tried to stream in on an invalid string"));
            else
                NGEventLog::Log(NGEventLog::Error, 11626,
                                NGEventLog::CMessage(L"CUIMsgStr: Tried to stream in on slot %1 of %2")
                                    << n << m_slotCount);
        }
        return *this;
    }
    m_text.Replace(Slot(n), value);
    return *this;
}

CUIMsgStr& CUIMsgStr::operator<<(int value) { return Fill(Streamed(value)); }
CUIMsgStr& CUIMsgStr::operator<<(unsigned int value) { return Fill(Streamed(value)); }
CUIMsgStr& CUIMsgStr::operator<<(unsigned long value) { return Fill(Streamed(value)); }
CUIMsgStr& CUIMsgStr::operator<<(double value) { return Fill(Streamed(value)); }
CUIMsgStr& CUIMsgStr::operator<<(const wchar_t* value) { return Fill(CString(value)); }
CUIMsgStr& CUIMsgStr::operator<<(const CString& value) { return Fill(value); }
CUIMsgStr& CUIMsgStr::operator<<(const CGUID& value) { return Fill(value.ToString()); }
