// Test support: the PACS credentials that the log-on form remembered for
// the Windows user, as sqlite3 reads the user's registry file, and grep's
// look for a secret in a file.
#pragma once

#include "testsupport/tempdir.h"

#include <string>

namespace NTaskLaneTest {

// "name|type|value" of "PACSPassword", "PACSUsername" and "StoreUnPw", one
// a line in that order; binary values as their length.
inline std::string StoredCredentials(const std::string& userFile) {
    std::string out;
    NTest::Run("sqlite3 -separator '|' '" + userFile +
                   "' \"SELECT name, type, CASE WHEN type = 3 THEN length(data) ELSE data END FROM vals WHERE "
                   "name IN ('StoreUnPw', 'PACSUsername', 'PACSPassword') ORDER BY name\"",
               &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Lines of the file holding the text in UTF-8 or in UTF-16, as grep counts
// them; 0 for a file that is not there.
inline int Holding(const std::string& file, const std::string& text) {
    std::string utf16;
    for (const char c : text) utf16 += std::string(1, c) + "\\x00";
    std::string eight, sixteen;
    NTest::Run("grep -s -c -a -F '" + text + "' '" + file + "'", &eight);
    NTest::Run("grep -s -c -a -P '" + utf16 + "' '" + file + "'", &sixteen);
    return std::stoi(eight.empty() ? "0" : eight) + std::stoi(sixteen.empty() ? "0" : sixteen);
}

} // namespace NTaskLaneTest
