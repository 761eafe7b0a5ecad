// Filled by the dialog work.
#include <gtest/gtest.h>
