// The failures of configuration items: CUIConfigException carries a
// message format and the path of the value concerned; its message is the
// format with "%1" replaced by the path. CUIConfigExcWriteFailed is the
// failed write of a tag, worded by message 10253.
#pragma once

#include "platform/cstring.h"

#include <utility>

class CUIConfigException {
public:
    CUIConfigException(CString format, CString path) : m_strFormat(std::move(format)), m_strPath(std::move(path)) {}
    virtual ~CUIConfigException() = default;

    CString GetMessage() const;
    const CString& GetPath() const { return m_strPath; }

private:
    CString m_strFormat;
    CString m_strPath;
};

class CUIConfigExcWriteFailed : public CUIConfigException {
public:
    // The path is the key's name and the tag joined by a backslash.
    CUIConfigExcWriteFailed(const CString& keyName, const CString& tag);
};
