#include "platform/cstring.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A failure shows a CString as its text, not as the object's bytes.
TEST(Printers, ACStringPrintsAsQuotedText) {
    EXPECT_EQ(testing::PrintToString(CString(L"Gr\u00FC\u00DFe 1.2.840")), "\"Gr\xC3\xBC\xC3\x9F" "e 1.2.840\"");
    EXPECT_EQ(testing::PrintToString(CString()), "\"\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(CString(L"CT"), CString(L"MR")), "Which is: \"MR\"");
}

} // namespace
