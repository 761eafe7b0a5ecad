// Test support for the viewing data: a private registry, studies read from
// Part 10 files through the object model, the pydicom peer of the viewing
// tests, a stack view that counts what its stack tells it, and the order of
// a stack as its images' SOP Instance UIDs.
#pragma once

#include "countingview_fixture.h"
#include "registry_fixture.h"

#include "basecraft/guidgen.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/stackview.h"
#include "pixelvane/imagecontext.h"
#include "tagstream/tags.h"
#include "testsupport/tempdir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

inline constexpr NDcm::CTag tagSliceLocation{0x0020, 0x1041};
inline constexpr NDcm::CTag tagAcquisitionNumber{0x0020, 0x0012};
inline constexpr NDcm::CTag tagContentTime{0x0008, 0x0033};
inline constexpr NDcm::CTag tagStageNumber{0x0008, 0x2122};
inline constexpr NDcm::CTag tagViewNumber{0x0008, 0x2128};
inline constexpr NDcm::CTag tagNumberOfFrames{0x0028, 0x0008};

inline const std::string kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// The peer's output lines; the test fails when it does not end well.
inline std::vector<std::string> Peer(const std::string& arguments) {
    std::string out;
    const int status = Run("cd / && " + std::string(LV_PYDICOM_PYTHON) + " " + LV_VIEWING_PEER + " " + arguments +
                               " 2>&1",
                           &out);
    EXPECT_EQ(status, 0) << out;
    return NonEmptyLines(out);
}

// A key of the user's layer, made when missing.
inline CGKey UserKey(const CString& path) {
    CGKey root, key;
    EXPECT_TRUE(root.OpenUser(CString(), true));
    EXPECT_TRUE(key.Open(root, path, true)) << path.ToUtf8();
    return key;
}

// A private registry with the application's key, as an installed system
// has it, and a generator of new UIDs.
class CViewingTest : public CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        MachineKey();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
    }
};

// Studies made of files, one per Study Instance UID, in the order first met.
class CStudies {
public:
    CDStudy* Add(const std::string& path) {
        auto image = std::make_unique<CDImage>(CString::FromUtf8(path));
        const CGUID uid = image->GetUID(NDcm::tagStudyInstanceUID);
        std::unique_ptr<CDStudy>& study = m_studies[uid.ToString().ToUtf8()];
        if (!study) {
            study = std::make_unique<CDStudy>();
            m_order.push_back(study.get());
        }
        EXPECT_TRUE(study->AddIOD(std::move(image))) << path;
        return study.get();
    }
    const std::vector<CDStudy*>& Get() const { return m_order; }

private:
    std::map<std::string, std::unique_ptr<CDStudy>> m_studies;
    std::vector<CDStudy*> m_order;
};

// The SOP Instance UIDs of the contexts in stack order ("uid:frame" with frames).
inline std::vector<std::string> Order(const CUIContextStack& stack, bool frames = false) {
    std::vector<std::string> uids;
    for (const ref_ptr<CVImageContext>& context : stack.GetImageContexts()) {
        std::string text = context->GetImage()->GetInstanceUID().ToString().ToUtf8();
        if (frames) text += ":" + std::to_string(context->GetFrameIndex());
        uids.push_back(text);
    }
    return uids;
}

// The paths of a series' images in series order.
inline std::vector<std::string> Paths(const CDSeries& series) {
    std::vector<std::string> paths;
    for (int i = 0; i < series.GetImageCount(); ++i) paths.push_back(series.GetImage(i)->GetURL().ToUtf8());
    return paths;
}

inline std::string Join(const std::vector<std::string>& items, const char* separator = " ") {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

} // namespace NTest
