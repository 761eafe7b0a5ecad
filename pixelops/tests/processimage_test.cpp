#include "pixelops/pixelops.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) {}
