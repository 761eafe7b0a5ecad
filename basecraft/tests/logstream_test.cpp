#include <gtest/gtest.h>
TEST(LogStream, Placeholder) {}
