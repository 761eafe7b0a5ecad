#include "tagstream/dump.h"

#include "basecraft/console.h"
#include "basecraft/crashhandler.h"
#include "basecraft/exceptions.h"
#include "basecraft/guid.h"
#include "platform/com.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "tagstream/dictionary.h"
#include "tagstream/element.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string_view>

namespace NDcm {

namespace {

// The patient group: names, IDs, birth date, address, other IDs and names.
bool IsPatientData(CTag tag) { return tag.GetGroup() == 0x0010; }

CString DescriptionOf(CTag tag, const CSet* set) {
    // The dump never throws: without a dictionary it goes without descriptions.
    try {
        return GetDescription(tag, set);
    } catch (const CGException&) {
        return CString();
    }
}

} // namespace

CDump::CDump(CFile* file, const CSet* set) : m_file(file), m_set(set), m_toStdout(file == nullptr) {}

CDump::~CDump() = default;

std::unique_ptr<CDump> CDump::OnStandardError() {
    CGConsole::Instance()->AllocConsole();
    auto dump = std::make_unique<CDump>();
    dump->m_toStdout = false;
    dump->m_toStderr = true;
    return dump;
}

CDump& CDump::operator<<(const CValue& value) {
    value.Dump(this);
    return *this;
}

// Every piece of text reaches the output here, one byte per character: the
// low byte, with bytes above 0x80 written as "+" and the byte less its top bit.
void CDump::Write(const CString& text) {
    if (!m_file && !m_toStdout && !m_toStderr && !m_memory) return;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto b = static_cast<unsigned char>(text[i] & 0xFF);
        if (b > 0x80) {
            bytes += '+';
            bytes += static_cast<char>(b ^ 0x80);
        } else {
            bytes += static_cast<char>(b);
        }
    }
    if (m_memory) {
        *m_memory += bytes;
        return;
    }
    if (m_toStdout || m_toStderr) {
        std::fwrite(bytes.data(), 1, bytes.size(), m_toStderr ? stderr : stdout);
        return;
    }
    // A failing file is reported once and dropped; the dump never throws.
    CExceptionHook hook;
    try {
        m_file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    } catch (const CGExceptionWrapComError& e) {
        NGCrashHandler::HandleCGExceptionWrapComError(e);
    } catch (const CGException& e) {
        NGCrashHandler::HandleCGException(e);
    } catch (CException* e) {
        NGCrashHandler::HandleCException(e);
    } catch (_com_error& e) {
        NGCrashHandler::HandleComError(e);
    } catch (...) {
        NGCrashHandler::HandleMiscException();
    }
    m_file.reset();
}

CDump& CDump::operator<<(const wchar_t* text) {
    CString escaped;
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        const auto ch = static_cast<unsigned long>(*p);
        if (ch <= 126)
            escaped += *p;
        else if (ch <= 255)
            escaped.AppendFormat(L"[%02X]", ch);
        else
            escaped.AppendFormat(L"[%04X]", ch);
    }
    Field(escaped);
    return *this;
}

CDump& CDump::operator<<(int value) {
    Field(FormatString(L"%d", value));
    return *this;
}

CDump& CDump::operator<<(unsigned int value) {
    Field(FormatString(L"%u /* 0x%X */", value, value));
    return *this;
}

CDump& CDump::operator<<(unsigned long value) {
    Field(FormatString(L"0x%08X /* %d */", value, static_cast<long>(value)));
    return *this;
}

CDump& CDump::operator<<(double value) {
    Field(FormatString(L"%lf", value));
    return *this;
}

CDump& CDump::operator<<(const CGUID& uid) {
    std::wostringstream os;
    os << uid;
    return *this << os.str().c_str();
}

CDump& CDump::operator<<(EVR vr) {
    Field(CString(static_cast<wchar_t>(vr & 0xFF)) + static_cast<wchar_t>(vr >> 8));
    return *this;
}

CDump& CDump::operator<<(CTag tag) {
    Field(tag.ToString());
    return *this;
}

CDump& CDump::operator<<(const CElement& element) {
    const CValue& value = element.GetValue();
    const CTag tag = element.GetTag();
    const EVR vr = element.GetVR();
    const unsigned long long length =
        m_set ? value.GetStrmLength(m_set->GetCharsetInfo())
              : static_cast<unsigned long long>(CValue::GetLengthFromVR(vr)) * value.GetVM();
    WriteElementHead(tag, vr, static_cast<unsigned int>(std::min<unsigned long long>(length, 0xFFFFFFFF)));
    const CString description = DescriptionOf(tag, m_set);
    if (vr == EVR_SQ || tag == tagPixelData) {
        *this << L"\t// " << description << L"\r\n";
        SetIndent(1);
        *this << value;
        SetIndent(-1);
        return *this;
    }
    if (m_withholdPatientData && IsPatientData(tag) && !value.IsEmpty()) {
        SetWidth(20);
        *this << L"/* withheld */";
        SetWidth(0);
    } else {
        *this << value;
    }
    return *this << L"\t// " << description;
}

void CDump::LogDcmSet(NGEventLog::EKind kind, const CSet& set) {
    if (!NGEventLog::IsBeingLogged(kind)) return;
    std::string bytes;
    bytes.reserve(1024);
    CDump dump(nullptr, &set);
    dump.m_toStdout = false;
    dump.m_memory = &bytes;
    dump.m_withholdPatientData = true;
    set.Dump(&dump);
    // Every piece before the last line end is a line; what follows it is not.
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        NGEventLog::Log(kind, 0,
                        NGEventLog::CMessage(L"%1")
                            << CString::FromLatin1(std::string_view(bytes).substr(start, end - start)));
}

void CDump::WriteElementHead(CTag tag, EVR vr, unsigned int length) {
    const int width = m_width;
    m_width = 0;
    *this << tag << L", " << vr << L", [";
    Write(FormatString(L"%u", length));
    Write(L"]: ");
    m_width = width;
}

void CDump::Field(CString text) {
    if (text.GetLength() < m_width) text += CString(L' ', m_width - text.GetLength());
    Write(text);
}

CString CDump::StrNumber(int n, CString noun) { return FormatString(L"%d %s%s", n, noun, n == 1 ? L"" : L"s"); }

void CDump::DumpBytes(int length, const unsigned char* data) {
    CString text;
    for (int i = 0; i < length; ++i) {
        if (std::isprint(data[i]))
            text += static_cast<wchar_t>(data[i]);
        else
            text.AppendFormat(L"<%02X>", static_cast<unsigned>(data[i]));
    }
    Write(text);
}

void CDump::SetIndent(int delta) {
    const int level = std::max(0, m_indent.GetLength() / 4 + delta);
    m_indent = CString(L' ', level * 4);
}

void CDump::WritePrefix() { Write(m_indent); }

} // namespace NDcm

std::wostream& operator<<(std::wostream& os, const CGUID& uid) {
    os << uid.ToString().GetString();
    CString description;
    // Without a dictionary the UID is shown as it is.
    try {
        if (NDcm::LookupUIDDescr(&description, uid)) os << L" [" << description.GetString() << L"]";
    } catch (const CGException&) {}
    return os;
}
