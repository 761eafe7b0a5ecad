// The lock of the drive the viewer runs from, through a fake drive in
// place of the platform's device: locked at creation, one notice per eject
// request of its own drive, other events ignored, freed when it goes; a
// drive that is missing, not mounted, not optical or refuses the lock is a
// log line and no handler. Which mount points are an optical drive's, from
// a fixture mount table and sysfs tree, and the test variable's folders;
// the real device layer against a file that is no drive.
#include "lumivue/cdromhandler.h"

#include "platform/devicemonitor.h"
#include "platform/opticaldrive.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the fake drives were asked, shared with the test.
struct SDriveLog {
    std::vector<std::string> opened;
    std::vector<std::string> requests; // "lock" / "unlock" / "close"
    int lockError = 0; // the errno a lock fails with; 0: it works
    std::string alsoAccepted; // a device besides /dev/sr7 that opens
};

class CFakeDrive : public NPlat::COpticalDrive {
public:
    explicit CFakeDrive(std::shared_ptr<SDriveLog> log) : m_log(std::move(log)) {}
    ~CFakeDrive() override { m_log->requests.push_back("close"); }
    bool LockDoor(bool lock, int* error) override {
        if (lock && m_log->lockError) {
            *error = m_log->lockError;
            return false;
        }
        m_log->requests.push_back(lock ? "lock" : "unlock");
        return true;
    }

private:
    std::shared_ptr<SDriveLog> m_log;
};

class CDRomLock : public ::testing::Test {
protected:
    void SetUp() override {
        NPlat::SetOpticalDriveOpener(
            [log = m_drives](const std::string& device, int* error) -> std::unique_ptr<NPlat::COpticalDrive> {
                if (device != "/dev/sr7" && device != log->alsoAccepted) {
                    *error = ENOENT;
                    return nullptr;
                }
                log->opened.push_back(device);
                return std::make_unique<CFakeDrive>(log);
            });
    }
    void TearDown() override { NPlat::SetOpticalDriveOpener(nullptr); }

    static void Deliver(unsigned event, const wchar_t* device, unsigned long data) {
        (new CGMsgDeviceChange(event, device, data))->Send();
    }

    std::shared_ptr<SDriveLog> m_drives = std::make_shared<SDriveLog>();
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(CDRomLock, LockedForTheRunWithOneNoticePerEjectRequest) {
    int notices = 0;
    {
        std::unique_ptr<CCDRomHandler> handler = CCDRomHandler::Create(L"/dev/sr7", [&] { ++notices; });
        ASSERT_TRUE(handler);
        EXPECT_EQ(m_drives->requests, std::vector<std::string>{"lock"});

        constexpr unsigned eject = NPlat::CDeviceMonitor::devCustomEvent;
        struct SEvent {
            unsigned event;
            const wchar_t* device;
            unsigned long data;
            int notices; // after it
        } events[] = {
            {eject, L"/dev/sr7", 6, 1},
            {eject, L"/dev/sr7", 6, 2}, // each request is told
            {eject, L"/dev/sr1", 6, 2}, // another drive
            {eject, L"/dev/sr7", 0, 2}, // not of the handle kind
            {NPlat::CDeviceMonitor::devArrival, L"/dev/sr7", 6, 2}, // other kinds
            {NPlat::CDeviceMonitor::devRemoveComplete, L"/dev/sr7", 0, 2},
            {NPlat::CDeviceMonitor::devNodesChanged, L"", 0, 2},
        };
        for (const SEvent& e : events) {
            Deliver(e.event, e.device, e.data);
            EXPECT_EQ(notices, e.notices) << std::hex << e.event << " " << CString(e.device).ToUtf8();
        }
        // The tray stayed locked throughout.
        EXPECT_EQ(m_drives->requests, std::vector<std::string>{"lock"});
    }
    EXPECT_EQ(m_drives->requests, (std::vector<std::string>{"lock", "unlock", "close"}));
    // Gone: no observer is left behind.
    Deliver(NPlat::CDeviceMonitor::devCustomEvent, L"/dev/sr7", 6);
    EXPECT_EQ(notices, 2);
}

TEST_F(CDRomLock, AMountPointLocksTheOpticalDriveMountedThereOnly) {
    // A folder the test variable names stands for a disc's mount point;
    // its device is the folder.
    const std::string medium = m_dir / "medium";
    std::filesystem::create_directories(medium);
    ::setenv(NPlat::kOpticalMediaVariable, ("/elsewhere:" + medium).c_str(), 1);
    m_drives->alsoAccepted = medium;
    {
        std::unique_ptr<CCDRomHandler> handler = CCDRomHandler::Create(CString::FromUtf8(medium + "/"), [] {});
        ASSERT_TRUE(handler);
        EXPECT_EQ(m_drives->opened, std::vector<std::string>{medium});
        EXPECT_EQ(handler->GetDevice().ToUtf8(), medium);
        EXPECT_EQ(m_drives->requests, std::vector<std::string>{"lock"});
        EXPECT_EQ(m_log.Count({"<I>", "The drive " + medium + " is locked"}), 1) << m_log.Text();
    }
    EXPECT_EQ(m_log.Count({"<I>", "The drive " + medium + " is unlocked"}), 1) << m_log.Text();
    ::unsetenv(NPlat::kOpticalMediaVariable);
    // /proc is a mount point, but no optical drive's: nothing is opened.
    m_drives->opened.clear();
    const std::string source = NPlat::MountSourceOf("/proc");
    ASSERT_FALSE(source.empty()) << "/proc is no mount point here";
    m_drives->alsoAccepted = source;
    EXPECT_FALSE(CCDRomHandler::Create(L"/proc", [] {}));
    EXPECT_TRUE(m_drives->opened.empty());
    EXPECT_EQ(m_log.Count({"<E>", "/proc is not on an optical drive: " + source + " is mounted there"}), 1)
        << m_log.Text();
    // Nor is a plain folder, or the variable's folder once it is gone.
    EXPECT_FALSE(CCDRomHandler::Create(CString::FromUtf8(medium), [] {}));
    EXPECT_EQ(m_log.Count({"<E>", "No drive is mounted at " + medium}), 1) << m_log.Text();
}

TEST_F(CDRomLock, ADriveThatCannotBeLockedGivesNoHandler) {
    struct SCase {
        const wchar_t* drive;
        int lockError;
        const char* logged;
    } cases[] = {
        {L"/dev/sr9", 0, "The drive /dev/sr9 cannot be opened (No such file or directory)"},
        {L"/media/lv-nothing-mounted-here", 0, "No drive is mounted at /media/lv-nothing-mounted-here"},
        {L"/dev/sr7", EIO, "The drive /dev/sr7 cannot be locked (Input/output error)"},
    };
    for (const SCase& c : cases) {
        m_drives->lockError = c.lockError;
        m_drives->requests.clear();
        EXPECT_FALSE(CCDRomHandler::Create(c.drive, [] {})) << CString(c.drive).ToUtf8();
        EXPECT_EQ(m_log.Count({"<E>", c.logged}), 1) << m_log.Text();
        // A drive that refused the lock is closed and never unlocked.
        if (c.lockError) {
            EXPECT_EQ(m_drives->requests, std::vector<std::string>{"close"});
        }
    }
}

TEST(CDRomDevice, MountPointsLeadToTheirSourceDevice) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                        "40 22 11:0 / /media/cd rw,nosuid - iso9660 /dev/sr0 ro\n"
                                        "41 22 11:1 / /media/my\\040disc rw shared:5 master:1 - udf /dev/sr1 ro\n"
                                        "42 22 11:0 / /media/cd2 rw - iso9660 /dev/sr2 ro\n"
                                        "43 22 11:0 / /media/cd rw - iso9660 /dev/sr3 ro\n");
    const std::string table = dir / "mountinfo";
    EXPECT_EQ(NPlat::MountSourceOf("/media/cd", table), "/dev/sr3"); // the last mount hides the first
    EXPECT_EQ(NPlat::MountSourceOf("/media/cd/", table), "/dev/sr3");
    EXPECT_EQ(NPlat::MountSourceOf("/media/my disc", table), "/dev/sr1");
    EXPECT_EQ(NPlat::MountSourceOf("/media", table), "");
    EXPECT_EQ(NPlat::MountSourceOf("/media/cd", dir / "absent"), "");
}

TEST(CDRomDevice, OnlyAnOpticalDrivesMountPointLeadsToItsDevice) {
    // A mount table and the devices' descriptions as sysfs gives them.
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                        "40 22 11:0 / /media/cd rw,nosuid - iso9660 /dev/sr0 ro\n"
                                        "41 22 11:1 / /media/my\\040disc rw shared:5 - udf /dev/sr1 ro\n"
                                        "42 22 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
                                        "43 22 8:32 / /media/usbcd rw - iso9660 /dev/sdc ro\n"
                                        "44 22 7:0 / /media/image rw - iso9660 /dev/loop0 ro\n"
                                        "45 22 0:5 / /media/net rw - nfs srv:/export rw\n"
                                        "46 22 11:2 / /media/nosys rw - iso9660 /dev/sr2 ro\n"
                                        "47 22 8:48 / /media/named rw - iso9660 /dev/sr3x ro\n");
    const struct {
        const char* device;
        const char* type;
    } devices[] = {{"11:0", "5"}, {"11:1", "5\n"}, {"8:17", "0"}, {"8:32", "5"}, {"7:0", nullptr}, {"8:48", "0"}};
    for (const auto& d : devices) {
        const std::string folder = dir / ("sys/dev/block/" + std::string(d.device) + "/device");
        std::filesystem::create_directories(folder);
        if (d.type) NTest::WriteFile(folder + "/type", d.type);
    }
    const NPlat::SDeviceTables tables{dir / "mountinfo", dir / "sys"};
    const struct {
        const char* mountPoint;
        const char* device;
    } cases[] = {
        {"/media/cd", "/dev/sr0"},
        {"/media/cd/", "/dev/sr0"},
        {"/media/my disc", "/dev/sr1"},
        {"/media/usbcd", "/dev/sdc"}, // an MMC drive on another bus, by its type
        {"/media/nosys", "/dev/sr2"}, // no description: by its name
        {"/media/stick", ""}, // a disk
        {"/media/image", ""}, // a loop device
        {"/media/net", ""}, // no device at all
        {"/media/named", ""}, // a disk, whatever its name
        {"/media", ""}, // nothing mounted there
        {"/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NPlat::OpticalDriveAt(c.mountPoint, tables), c.device) << c.mountPoint;
    EXPECT_EQ(NPlat::OpticalDriveAt("/media/cd", {dir / "absent", dir / "sys"}), "");

    // The test variable's folders count, trailing slashes or not, and open
    // as a drive that locks.
    ::setenv(NPlat::kOpticalMediaVariable, "/media/stick/::/tmp/medium x", 1);
    EXPECT_EQ(NPlat::OpticalDriveAt("/media/stick", tables), "/media/stick");
    EXPECT_EQ(NPlat::OpticalDriveAt("/tmp/medium x/", tables), "/tmp/medium x");
    EXPECT_EQ(NPlat::OpticalDriveAt("/tmp/medium", tables), "");
    EXPECT_EQ(NPlat::OpticalDriveAt("/media/cd", tables), "/dev/sr0");
    int error = 0;
    std::unique_ptr<NPlat::COpticalDrive> seam = NPlat::OpenOpticalDrive("/tmp/medium x", &error);
    ASSERT_TRUE(seam);
    EXPECT_TRUE(seam->LockDoor(true, &error));
    EXPECT_TRUE(seam->LockDoor(false, &error));
    ::unsetenv(NPlat::kOpticalMediaVariable);
    EXPECT_EQ(NPlat::OpticalDriveAt("/media/stick", tables), "");
    EXPECT_FALSE(NPlat::OpenOpticalDrive("/tmp/medium x", &error));
}

TEST(CDRomDevice, TheRealLayerAsksTheDeviceAndReportsItsRefusal) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "not-a-drive", "x");
    int error = 0;
    EXPECT_FALSE(NPlat::OpenOpticalDrive(dir / "absent", &error));
    EXPECT_EQ(error, ENOENT);
    std::unique_ptr<NPlat::COpticalDrive> file = NPlat::OpenOpticalDrive(dir / "not-a-drive", &error);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->LockDoor(true, &error));
    EXPECT_EQ(error, ENOTTY);
}

} // namespace
