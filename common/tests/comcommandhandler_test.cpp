// The automation command handler base: the last error as a client reads
// it, the log line each error leaves, copies that own their text, and a
// derived handler that sees every error through its own override.
#include "common/services/lvcomcommandhandler.h"

#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CTestComHandler : public CLVComCommandHandler {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
};

// Records what reaches the wchar_t* form before the base keeps it.
class CSeeingComHandler : public CTestComHandler {
public:
    using CLVComCommandHandler::SetLastError;
    void SetLastError(wchar_t* text) override {
        seen.push_back(text ? text : L"<null>");
        CLVComCommandHandler::SetLastError(text);
    }
    std::vector<std::wstring> seen;
};

// The recorded text as a client gets it; "<null>" for none.
std::wstring HandlerLastError(CLVComCommandHandler& handler) {
    wchar_t* text = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(handler.GetLastError(&text), S_OK);
    const std::wstring out = text ? std::wstring(text) : L"<null>";
    SysFreeString(text);
    return out;
}

TEST(ComCommandHandler, LastErrorAsClientsReadItAndAsTheLogShowsIt) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CTestComHandler handler;
    EXPECT_EQ(HandlerLastError(handler), L"<null>");
    EXPECT_EQ(handler.GetLastError(nullptr), E_POINTER);

    handler.SetLastError(CString(L"Could not query for a COM client: arrays could not be read"));
    EXPECT_EQ(HandlerLastError(handler), L"Could not query for a COM client: arrays could not be read");
    // An empty text keeps the error and writes nothing.
    handler.SetLastError(CString());
    EXPECT_EQ(HandlerLastError(handler), L"Could not query for a COM client: arrays could not be read");
    EXPECT_EQ(log.Logged(31349),
              std::vector<std::string>{"COM: Could not query for a COM client: arrays could not be read"});
    EXPECT_EQ(log.Count({"<E>", ":31349] "}), 1);

    // The recorded string itself changes nothing; null clears.
    wchar_t* own = nullptr;
    ASSERT_EQ(handler.GetLastError(&own), S_OK);
    handler.SetLastError(static_cast<wchar_t*>(nullptr));
    EXPECT_EQ(HandlerLastError(handler), L"<null>");
    handler.SetLastError(own);
    SysFreeString(own);
    EXPECT_EQ(HandlerLastError(handler), L"Could not query for a COM client: arrays could not be read");
}

TEST(ComCommandHandler, CopiesOwnTheirText) {
    CTestComHandler empty;
    CTestComHandler a;
    a.SetLastError(CString(L"first"));
    CTestComHandler b(a);
    a.SetLastError(CString(L"second"));
    EXPECT_EQ(HandlerLastError(b), L"first");
    b = a;
    a.SetLastError(CString(L"third"));
    EXPECT_EQ(HandlerLastError(b), L"second");
    CTestComHandler& self = b; // assigned to itself
    b = self;
    EXPECT_EQ(HandlerLastError(b), L"second");
    b = empty;
    EXPECT_EQ(HandlerLastError(b), L"<null>");
    // An empty COM string stays empty, not null.
    wchar_t* blank = SysAllocString(L"");
    a.SetLastError(blank);
    SysFreeString(blank);
    CTestComHandler c(a);
    EXPECT_EQ(HandlerLastError(c), L"");
}

TEST(ComCommandHandler, DerivedHandlerSeesEveryErrorThroughItsOverride) {
    CSeeingComHandler handler;
    ILVComCommandHandler& asInterface = handler;
    asInterface.SetLastError(CString(L"from a text"));
    asInterface.SetLastError(CString());
    EXPECT_EQ(handler.seen, std::vector<std::wstring>{L"from a text"});
    EXPECT_EQ(HandlerLastError(handler), L"from a text");
}

} // namespace
