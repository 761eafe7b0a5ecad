#include <gtest/gtest.h>
TEST(WinTime, Placeholder) {}
