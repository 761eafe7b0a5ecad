#include "basecraft/mdlogger.h"

#include <sstream>

namespace {

const int kMaxDurations = 100;

void AddValue(IXMLDOMElement* record, const CString& name, const CString& text) {
    IXMLDOMElementPtr child = record->get_ownerDocument()->createElement(name);
    child->put_text(text);
    record->appendChild(child);
}

} // namespace

CGCounter::CGCounter(CString name, bool availability, bool performance)
    : m_strName(name), m_bAvailability(availability), m_bPerformance(performance) {
    m_durations.Vector().reserve(20);
    CGMDLogger::Instance()->Register(this);
}

// Stays registered: the owner unregisters a counter that dies before the process ends.
CGCounter::~CGCounter() = default;

void CGCounter::Succeeded(double durationMs) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    ++m_nSucceeded;
    if (m_bPerformance && m_durations.GetSize() < kMaxDurations) m_durations.Add(durationMs);
}

void CGCounter::Failed() {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    ++m_nFailed;
}

void CGCounter::LogAMDValues(IXMLDOMElement* record) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    if (!m_bAvailability) return;
    CString number;
    number.Format(L"%d", m_nSucceeded);
    AddValue(record, m_strName + L"Succeeded", number);
    number.Format(L"%d", m_nFailed);
    AddValue(record, m_strName + L"Failed", number);
    m_nSucceeded = m_nFailed = 0;
}

void CGCounter::LogPMDValues(IXMLDOMElement* record) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    if (!m_bPerformance) return;
    for (int i = 0; i < m_durations.GetSize(); ++i) {
        std::wostringstream text;
        text << m_durations[i];
        AddValue(record, m_strName, CString(text.str()));
    }
    m_durations.RemoveAll();
}
