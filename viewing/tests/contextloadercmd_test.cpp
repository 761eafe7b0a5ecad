// The context-loader command without an active viewport: it refuses, stays
// enabled without the radio mark, and two commands of one loader are one.
#include "pixelvane/psgroup.h"
#include "platform/ui/cmdtarget.h"
#include "viewing/core/dyncmdcontextloader.h"

#include <gtest/gtest.h>

namespace NContextLoaderCmdTest {

class CSeenUI : public CCmdUI {
public:
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetRadio(BOOL on) override { radio = on != FALSE; }
    bool enabled = false;
    bool radio = true;
};

TEST(ContextLoaderCommand, WithoutAnActiveViewportRefusesStaysEnabledUnmarkedAndOneLoaderIsOneCommand) {
    ref_ptr<CVPresentationStateGroup> group(
        new CVPresentationStateGroup(CGUID(CString(L"1.2.826.0.1.3680043.67.1")), L"SAVED", L"Saved views", L"Tester"));
    CDynCommandContextLoader command(group.get());
    CDynCommandContextLoader again(group.get());
    EXPECT_EQ(command.GetName(), CString(L"SAVED"));
    EXPECT_FALSE(command.Apply());
    CSeenUI ui;
    command.UpdateUI(&ui);
    EXPECT_TRUE(ui.enabled);
    EXPECT_FALSE(ui.radio);
    EXPECT_TRUE(command.IsEqual(again));
}

} // namespace NContextLoaderCmdTest
