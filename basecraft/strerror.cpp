#include "basecraft/sysutil.h"

#include "platform/com.h"
#include "platform/exception.h"
#include "platform/lasterror.h"

namespace NGUtil {
namespace {

struct NamedCode {
    DWORD code;
    const wchar_t* name;
};

// The structured exception codes that have names of their own; the crash
// handler reports faults under these codes.
const NamedCode kExceptionNames[] = {
    {0x80000001, L"EXCEPTION_GUARD_PAGE"},
    {0x80000002, L"EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, L"EXCEPTION_BREAKPOINT"},
    {0x80000004, L"EXCEPTION_SINGLE_STEP"},
    {0xC0000005, L"EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006, L"EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000008, L"EXCEPTION_INVALID_HANDLE"},
    {0xC000001D, L"EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025, L"EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, L"EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008C, L"EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, L"EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008E, L"EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, L"EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090, L"EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, L"EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092, L"EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, L"EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094, L"EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, L"EXCEPTION_INT_OVERFLOW"},
    {0xC0000096, L"EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FD, L"EXCEPTION_STACK_OVERFLOW"},
};

} // namespace

CString StrError(DWORD code) {
    for (const auto& n : kExceptionNames)
        if (n.code == code) return n.name;
    CString text = NPlat::SystemErrorText(code);
    if (!text.IsEmpty()) {
        if (text.Right(1) == L"\n") text = text.Left(text.GetLength() - 1);
        if (text.Right(1) == L"\r") text = text.Left(text.GetLength() - 1);
        return text;
    }
    if (code == 0xE06D7363) return L"MS_CPP_EXCEPTION";
    return FormatString(L"EXCEPTION_UNKNOWN (0x%8.8X)", code);
}

CString FormatLastError() {
    const DWORD n = NPlat::GetLastError();
    CString text = L"Last Error = ";
    text.AppendFormat(L"%u (%s)", n, StrError(n));
    NPlat::SetLastError(n);
    return text;
}

CString FormatFileException(const CFileException* e) {
    if (!e) return CString();
    const auto os = static_cast<DWORD>(e->m_lOsError);
    return FormatString(L"error = %d (%s), file = %s", e->m_lOsError, StrError(os), e->m_strFileName);
}

DWORD SystemTextCode(HRESULT hr) {
    return HRESULT_FACILITY(hr) == FACILITY_SYSTEM_TEXT ? HRESULT_CODE(hr) : static_cast<DWORD>(hr);
}

CString FormatHresult(HRESULT hr) {
    return FormatString(L"HR=0x%x, %s", static_cast<DWORD>(hr), StrError(SystemTextCode(hr)));
}

} // namespace NGUtil
