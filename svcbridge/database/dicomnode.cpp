#include "svcbridge/database/dicomnode.h"

#include <string>

CString CSDicomNode::GetDescription() const {
    return m_calledAETitle + L"@" + m_host + L":" + CString(std::to_wstring(m_port).c_str()) + L" (from " +
           m_callingAETitle + L")";
}
