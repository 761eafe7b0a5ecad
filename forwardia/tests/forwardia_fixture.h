// Test support for Forwardia: a private registry with the "Forwardia" key
// open, and the values of one protocol's sub-key as sqlite3 reads them from
// the machine store.
#pragma once

#include "basecraft/gkey.h"
#include "registry_fixture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace NForwardiaTest {

class CForwardiaKeyTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        ASSERT_TRUE(m_key.OpenVestral(L"Forwardia", true));
    }

    // Value name -> "<registry type>:<data>" of the sub-key (numbers in
    // decimal, other data in hex), read
    // straight from the store file.
    std::map<std::string, std::string> StoredValues(const std::string& subKey) const {
        const std::string query =
            "SELECT v.name || '=' || v.type || ':' || CASE v.type WHEN 4 THEN v.data ELSE hex(v.data) END FROM vals v"
            " JOIN keys k ON v.key = k.id JOIN keys p ON k.parent = p.id"
            " WHERE p.name = 'Forwardia' AND k.name = '" +
            subKey + "'";
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + MachineFile() + "' \"" + query + "\" 2>&1", &out), 0)
            << "sqlite3 (Debian package sqlite3) is needed: " << out;
        std::map<std::string, std::string> values;
        for (std::size_t at = 0; at < out.size();) {
            std::size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            const std::string line = out.substr(at, end - at);
            at = end + 1;
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return values;
    }
    // The sub-keys of "Forwardia" in the store.
    std::string StoredSubKeys() const {
        std::string out;
        NTest::Run("sqlite3 -readonly '" + MachineFile() +
                       "' \"SELECT k.name FROM keys k JOIN keys p ON k.parent = p.id WHERE p.name = 'Forwardia'"
                       " ORDER BY k.name\" 2>&1",
                   &out);
        return out;
    }

    CGKey m_key;
};

} // namespace NForwardiaTest
