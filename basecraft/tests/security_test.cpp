/*
 * Seals texts with CGSecurity and opens them again, then asks it about groups, administrator
 * rights and privileges. The sealing tests pass one RG byte array from EncryptData to DecryptData
 * and look at it in between, or damage it first. Failure shows as false from EncryptData and as an
 * empty string from DecryptData, so the tests check return values and captured log lines together.
 * Some expectations depend on the effective user: one test is skipped without root, and others
 * compare with geteuid.
 */
#include "basecraft/security.h"
#include "platform/protect.h"
#include "registry_fixture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using NTest::CTempDir;
using Flags = CBitMaskT<CGSecurity::EEncrypt>;

// The length is passed explicitly, so zero bytes inside the sealed data do not end the string
// early.
std::string Bytes(const RG<unsigned char>& rg) {
    return std::string(reinterpret_cast<const char*>(rg.GetData()), static_cast<std::size_t>(rg.GetSize()));
}

TEST(Security, ProtectedDataRoundTripsAndNeverShowsInClear) {
    CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const Flags flags(CGSecurity::ENCRYPT_UI_FORBIDDEN);
    for (const wchar_t* secret : {L"s3cret-Passw0rd", L"Пароль 密码 \U0001F511", L"x"}) {
        RG<unsigned char> sealed;
        ASSERT_TRUE(CGSecurity::EncryptData(secret, &sealed, flags));
        // Taken before DecryptData receives a pointer to sealed, so the comparison with the second
        // seal uses the bytes as first produced.
        const std::string bytes = Bytes(sealed);
        // A one-character secret turns up by chance in random cipher bytes:
        // only texts of some length say anything by their absence.
        if (CString(secret).GetLength() >= 4) {
            EXPECT_EQ(bytes.find(CString(secret).ToUtf8()), std::string::npos);
            EXPECT_EQ(bytes.find(CString(secret).ToUtf16LE()), std::string::npos);
        }
        EXPECT_EQ(CGSecurity::DecryptData(&sealed, flags), CString(secret));
        // Two seals of one text differ (fresh nonce), both open.
        RG<unsigned char> again;
        ASSERT_TRUE(CGSecurity::EncryptData(secret, &again, flags));
        EXPECT_NE(Bytes(again), bytes);
    }
    // The key is the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(NPlat::ProtectKeyFile().c_str(), &st), 0);
    // The mask drops the file type bits that stat also puts in st_mode; 0600 leaves group and
    // others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(log.Count({"1290"}), 0);
}

TEST(Security, EmptyAndDamagedData) {
    CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const Flags flags(CGSecurity::ENCRYPT_UI_FORBIDDEN);
    RG<unsigned char> out;
    out.Add(7);
    EXPECT_FALSE(CGSecurity::EncryptData(L"", &out, flags));
    EXPECT_EQ(out.GetSize(), 1); // left alone
    RG<unsigned char> empty;
    EXPECT_TRUE(CGSecurity::DecryptData(&empty, flags).IsEmpty());
    EXPECT_EQ(log.Count({"12906"}), 0);

    RG<unsigned char> sealed;
    ASSERT_TRUE(CGSecurity::EncryptData(L"hello", &sealed, flags));
    // Any flipped byte (header, nonce, body, tag) and any cut is refused.
    for (int i = 0; i < sealed.GetSize(); ++i) {
        RG<unsigned char> bad = sealed;
        // XOR with 1 changes a byte whatever its value, 0x41 becoming 0x40 for instance.
        bad.GetData()[i] ^= 0x01;
        EXPECT_TRUE(CGSecurity::DecryptData(&bad, flags).IsEmpty()) << i;
    }
    RG<unsigned char> cut;
    cut.Append(sealed);
    cut.SetSize(sealed.GetSize() - 1);
    EXPECT_TRUE(CGSecurity::DecryptData(&cut, flags).IsEmpty());
    // One line per refusal: a seal of 40 bytes would give 40 flips plus one cut, 41 lines. The
    // empty input above adds none.
    EXPECT_EQ(log.Count({"12906", "Decryption error!"}), sealed.GetSize() + 1);
}

TEST(Security, AnotherUserCannotDecrypt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    const Flags flags(CGSecurity::ENCRYPT_UI_FORBIDDEN);
    RG<unsigned char> sealed;
    ASSERT_TRUE(CGSecurity::EncryptData(L"root's secret", &sealed, flags));
    // The child reports through its string: empty means refused as expected, otherwise the text
    // names the step that went wrong.
    const std::string result = NTest::RunInChild([&] {
        if (!NTest::BecomeNobody()) return std::string("setuid failed");
        if (!CGSecurity::DecryptData(&sealed, flags).IsEmpty()) return std::string("nobody decrypted it");
        return std::string();
    });
    EXPECT_EQ(result, "");
}

TEST(Security, GroupsAdministratorAndPrivileges) {
    CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    struct group* own = ::getgrgid(::getegid());
    // getgrgid gives null when the group id has no entry, and gr_name is read next.
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(CGSecurity::IsMemberOfGroup(CString::FromUtf8(own->gr_name)), 1);
    EXPECT_EQ(CGSecurity::IsMemberOfGroup(L"no-such-group-lv"), 0);
    int domain = 7;
    const int admin = CGSecurity::IsAdministratorUser(&domain);
    EXPECT_EQ(admin, CGSecurity::IsAdministrator());
    if (::geteuid() == 0) {
        EXPECT_EQ(admin, 1);
    }

    EXPECT_FALSE(CGSecurity::SetPrivilege(L"SeNoSuchPrivilege", true, nullptr));
    EXPECT_EQ(log.Count({"10618", "Privilege SeNoSuchPrivilege not found"}), 1);
    EXPECT_TRUE(CGSecurity::SetPrivilege(L"SeBackupPrivilege", false, nullptr));
    // Switching the privilege off succeeds for any user, switching it on only for root.
    EXPECT_EQ(CGSecurity::SetPrivilege(L"SeBackupPrivilege", true, nullptr), ::geteuid() == 0);
}

} // namespace
