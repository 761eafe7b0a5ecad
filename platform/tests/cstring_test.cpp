#include <gtest/gtest.h>
TEST(CString, Placeholder) {}
