#include "macrohost/scripterror.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "platform/scripting.h"

#include <cstring>

namespace {
void LogFailure(int id, const wchar_t* format, HRESULT hr) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(format) << NGUtil::FormatHresult(hr));
}
} // namespace

bool COstrelScriptError::Init(IActiveScriptError* error, bool timedOut) {
    if (timedOut) {
        m_description = L"Timeout occurred";
        return true;
    }
    EXCEPINFO info;
    std::memset(&info, 0, sizeof info);
    HRESULT hr = error->GetExceptionInfo(&info);
    if (FAILED(hr)) {
        m_description = L"Unknown error";
        LogFailure(10819, L"Couldn't get error info (%1)", hr);
    } else {
        m_code = info.wCode;
        m_description = CString(info.bstrDescription ? info.bstrDescription : L"");
    }
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    hr = error->GetSourcePosition(&context, &line, &column);
    if (FAILED(hr)) {
        LogFailure(10820, L"Couldn't get error source position (%1)", hr);
    } else {
        m_line = static_cast<int>(line);
        m_column = column;
    }
    BSTR text = nullptr;
    hr = error->GetSourceLineText(&text);
    if (FAILED(hr)) {
        LogFailure(10821, L"Couldn't get error line (%1)", hr);
    } else {
        m_sourceLine = CString(text ? text : L"");
        SysFreeString(text);
    }
    return true;
}

CString COstrelScriptError::GetText() const {
    CString text = L"Script error " + m_description;
    if (m_code != 0) text += L"(" + CString(std::to_wstring(m_code)) + L")";
    if (m_line != -1 && m_column != -1)
        text += L" in line " + CString(std::to_wstring(m_line + 1)) + L", column " +
                CString(std::to_wstring(m_column + 1)) + L":" + m_sourceLine;
    return text;
}
