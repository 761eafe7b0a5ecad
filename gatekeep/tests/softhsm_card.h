// Test support: a smart card of the test's own, a SoftHSM2 token in a
// folder of the test (SOFTHSM2_CONF names its configuration while the
// object lives) with an RSA key pair that pkcs11-tool makes on it.
#pragma once

#include "testsupport/tempdir.h"

#include <cstdlib>
#include <string>

namespace NGateKeepTest {

class CSoftHsmCard {
public:
    static constexpr const char* kModule = "/usr/lib/softhsm/libsofthsm2.so";

    explicit CSoftHsmCard(const std::string& dir) : m_dir(dir) {
        NTest::Run("mkdir -p '" + m_dir + "/tokens'");
        NTest::WriteFile(m_dir + "/softhsm2.conf", "directories.tokendir = " + m_dir +
                                                       "/tokens\nobjectstore.backend = file\nlog.level = ERROR\n");
        const char* old = std::getenv("SOFTHSM2_CONF");
        m_hadConf = old != nullptr;
        if (old) m_oldConf = old;
        ::setenv("SOFTHSM2_CONF", (m_dir + "/softhsm2.conf").c_str(), 1);
    }
    ~CSoftHsmCard() {
        if (m_hadConf)
            ::setenv("SOFTHSM2_CONF", m_oldConf.c_str(), 1);
        else
            ::unsetenv("SOFTHSM2_CONF");
    }
    CSoftHsmCard(const CSoftHsmCard&) = delete;
    CSoftHsmCard& operator=(const CSoftHsmCard&) = delete;

    // A new token with its key pair, the public key as PEM in PublicKey();
    // the output of the tools when it fails, else empty.
    std::string Insert(const std::string& pin) {
        std::string out;
        const std::string tool = std::string("pkcs11-tool --module ") + kModule + " --token-label card ";
        if (NTest::Run("softhsm2-util --init-token --free --label card --so-pin 5678 --pin '" + pin + "' 2>&1", &out) !=
                0 ||
            NTest::Run(tool + "--login --pin '" + pin + "' --keypairgen --key-type rsa:2048 --id 01 --label key 2>&1",
                       &out) != 0 ||
            NTest::Run(tool + "--read-object --type pubkey --id 01 -o '" + m_dir + "/pub.der' 2>&1", &out) != 0 ||
            NTest::Run("openssl pkey -pubin -inform DER -in '" + m_dir + "/pub.der' -out '" + PublicKey() + "' 2>&1",
                       &out) != 0)
            return out.empty() ? "failed" : out;
        return std::string();
    }
    // Deletes the token, as if the card were taken out.
    bool Remove() { return NTest::Run("softhsm2-util --delete-token --token card >/dev/null 2>&1") == 0; }
    std::string PublicKey() const { return m_dir + "/pub.pem"; }

private:
    std::string m_dir;
    std::string m_oldConf;
    bool m_hadConf = false;
};

} // namespace NGateKeepTest
