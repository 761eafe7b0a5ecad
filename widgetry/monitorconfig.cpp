#include "widgetry/monitorconfig.h"

#include <sstream>

void CCtlMonitorConfig::Init(const CString& text) {
    std::wistringstream in(text.Str());
    int value = 0;
    if (in >> value) m_rows = value;
    if (in >> value) m_columns = value;
}

CString CCtlMonitorConfig::ToString() const {
    CString text;
    text.Format(L"%dx%d", m_rows, m_columns);
    return text;
}

CCtlMonitorConfigEx::CCtlMonitorConfigEx(int rows, int columns) {
    CCtlMonitorConfig group;
    group.m_rows = rows;
    group.m_columns = columns;
    m_groups.push_back(group);
}

bool CCtlMonitorConfigEx::IsValid() const {
    if (m_groups.empty()) return false;
    for (const CCtlMonitorConfig& group : m_groups)
        if (!group.IsValid()) return false;
    return true;
}

CString CCtlMonitorConfigEx::ToString() const {
    CString text;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (i) text += L"+";
        text += m_groups[i].ToString();
    }
    return text;
}
