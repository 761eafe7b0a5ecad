/*
 * Joins four 32-bit words into one number and writes it in decimal.
 */
#include "svcbridge/connection/randomuid.h"

#include <random>
#include <string>

CGUID RandomUid() {
    std::random_device device;
    unsigned __int128 value = 0;
    for (int i = 0; i < 4; ++i) value = value << 32 | device();
    std::wstring digits;
    // Runs at least once, so 0 still gives a digit.
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return CGUID(CString(L"2.25.") + digits.c_str());
}
