/*
 * Builds exceptions of several kinds and compares their text, copies and ownership with exact
 * expected values. Two helpers make lifetimes countable: a reference-counted error info and a file
 * exception that tracks its live objects. Several tests change or destroy the source of an
 * exception's data after construction and only then read the exception, so text fetched late or
 * memory shared with the source would show.
 */
#include "basecraft/exceptions.h"
#include "platform/com.h"
#include "platform/exception.h"
#include "platform/lasterror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <sstream>

namespace {

// Starts with one reference, which belongs to whoever called new. The last Release deletes the
// object, so it must live on the heap.
class CFakeErrorInfo : public IErrorInfo {
public:
    CFakeErrorInfo(const wchar_t* description, const wchar_t* source) : m_description(description), m_source(source) {}
    unsigned long AddRef() override { return ++m_refs; }
    unsigned long Release() override {
        // The count is kept in a local because the member is gone after delete this.
        const unsigned long n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    HRESULT GetDescription(CString* d) override {
        *d = m_description;
        return S_OK;
    }
    HRESULT GetSource(CString* s) override {
        *s = m_source;
        return S_OK;
    }
    unsigned long Refs() const { return m_refs; }

private:
    CString m_description, m_source;
    unsigned long m_refs = 1;
};

class CCountedFileException : public CFileException {
public:
    // Shared by all objects of the class, so a test can still ask after the object itself is
    // freed.
    static inline int alive = 0;
    CCountedFileException() : CFileException(fileNotFound, ENOENT, L"/data/x.dcm") { ++alive; }
    ~CCountedFileException() override { --alive; }
};

} // namespace

TEST(Exceptions, ToStringNamesClassAndChainsCausesInnermostFirst) {
    const CGArgumentOutOfRangeException single(L"x");
    EXPECT_EQ(single.ToString(), CString(L"class CGArgumentOutOfRangeException: Argument out of range: x"));

    const CGArgumentException inner(L"inner");
    const CGArgumentException middle(L"middle", inner);
    const CGArgumentOutOfRangeException outer(L"outer", middle);
    EXPECT_EQ(outer.ToString(), CString(L"class CGArgumentException: inner\n"
                                        L"class CGArgumentException: middle\n"
                                        L"class CGArgumentOutOfRangeException: Argument out of range: outer"));
    std::wostringstream os;
    os << outer;
    EXPECT_EQ(CString(os.str()), outer.ToString());
    EXPECT_EQ(CIniFileParseException().ToString(), CString(L"class CIniFileParseException: Inifile parse error"));
}

TEST(Exceptions, CopiesOwnDeepCopiesOfTheirCause) {
    // The cause is a temporary that dies with this statement, so the exception has to hold a copy
    // of its own.
    auto original = std::make_unique<CGArgumentException>(L"outer", CGArgumentOutOfRangeException(L"cause"));
    const CGArgumentException copy(*original);
    std::unique_ptr<CGException> heapCopy(original->CreateCopy());
    ASSERT_NE(copy.GetCause(), original->GetCause());
    // With the original gone, a copy that merely shared its cause pointer would now read freed
    // memory.
    original.reset();
    EXPECT_EQ(copy.ToString(), heapCopy->ToString());
    EXPECT_EQ(copy.GetCause()->ToString(),
              CString(L"class CGArgumentOutOfRangeException: Argument out of range: cause"));
    // The cause keeps its derived type when cloned through the base class.
    EXPECT_NE(dynamic_cast<const CGArgumentOutOfRangeException*>(heapCopy->GetCause()), nullptr);
}

TEST(Exceptions, Win32ExceptionTakesTheLastErrorOnceAtConstruction) {
    NPlat::SetLastError(ENOENT);
    const CGWin32Exception e("open failed");
    EXPECT_EQ(e.GetMessage(), CString(L"open failed - Last Error = 2 (No such file or directory)"));
    // A copy that read the last error again would now report EACCES instead of 2.
    NPlat::SetLastError(EACCES);
    std::unique_ptr<CGWin32Exception> copy(e.CreateCopy());
    EXPECT_EQ(copy->GetMessage(), e.GetMessage());
    EXPECT_EQ(copy->ToString(),
              CString(L"class CGWin32Exception: open failed - Last Error = 2 (No such file or directory)"));
}

TEST(Exceptions, ComErrorText) {
    const struct {
        HRESULT hr;
        const wchar_t* description;
        const wchar_t* source;
        const wchar_t* expected;
    } cases[] = {
        // Facility 8 carries an OS error in its low 16 bits.
        {static_cast<HRESULT>(0x80080005), nullptr, nullptr,
         L"class CGExceptionWrapComError: load: 80080005 Input/output error"},
        {E_FAIL, nullptr, nullptr, L"class CGExceptionWrapComError: load: 80004005 EXCEPTION_UNKNOWN (0x80004005)"},
        {static_cast<HRESULT>(0x80080002), L"", L"Msxml2",
         L"class CGExceptionWrapComError: load: 80080002 No such file or directory; source: Msxml2"},
        {static_cast<HRESULT>(0x80080002), L"bad doc", L"",
         L"class CGExceptionWrapComError: load: 80080002 No such file or directory; error info: bad doc"},
    };
    for (const auto& c : cases) {
        // A null description means no error info object at all, while an empty one gives an object
        // whose empty text is left out of the result.
        CFakeErrorInfo* info = c.description ? new CFakeErrorInfo(c.description, c.source) : nullptr;
        {
            const CGExceptionWrapComError e(c.hr, L"load", info);
            const CGExceptionWrapComError copy(e);
            EXPECT_EQ(copy.ToString(), CString(c.expected));
            EXPECT_EQ(copy.GetHResult(), c.hr);
            if (info) {
                // One reference is the test's own, and e and copy hold one each.
                EXPECT_EQ(info->Refs(), 3u);
            }
        }
        if (info) {
            // Both exceptions have given theirs back, so the Release below frees the object.
            EXPECT_EQ(info->Refs(), 1u);
            info->Release();
        }
    }

    auto* info = new CFakeErrorInfo(L"described", L"");
    const _com_error com(E_INVALIDARG, info);
    const CGExceptionWrapComError wrapped(com);
    EXPECT_EQ(wrapped.GetMessage(), CString(L"COM"));
    EXPECT_NE(wrapped.ToString().Find(L"; error info: described"), -1);
}

TEST(Exceptions, WrapMFCTakesOverAndFreesTheFrameworkException) {
    CException* raw = new CCountedFileException;
    ASSERT_EQ(CCountedFileException::alive, 1);
    const CGExceptionWrapMFC e(raw);
    // The wrapper already freed the object while e is still alive. raw dangles from here on, and
    // the texts below must come from what the constructor saved.
    EXPECT_EQ(CCountedFileException::alive, 0);
    // The reported name is the framework class, not the derived test class that was thrown in.
    EXPECT_EQ(e.GetClassName(), CString(L"CFileException"));
    EXPECT_EQ(e.ToString(),
              CString(L"class CGExceptionWrapMFC: CFileException: The file could not be located: /data/x.dcm."));
    std::unique_ptr<CGException> copy(e.CreateCopy());
    EXPECT_EQ(copy->ToString(), e.ToString());
}
