// The X window kept above this process's main window, on a real X server
// (Xvfb, no window manager): restacked after each map and raise of ours,
// under our dialogs, and let go.
#include "xkeepabove.h"

#include "testsupport/deadline.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

class XKeepAboveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_c));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        auto* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, 11, "_NET_WM_PID"), nullptr);
        ASSERT_NE(reply, nullptr);
        m_pid = reply->atom;
        std::free(reply);
    }
    void TearDown() override { xcb_disconnect(m_c); }

    // A mapped top-level window: with pid, this process's; with override,
    // a menu's; with owner, a dialog of that window.
    xcb_window_t Window(bool pid, bool override = false, xcb_window_t owner = 0) {
        const xcb_window_t w = xcb_generate_id(m_c);
        const std::uint32_t values[] = {override ? 1u : 0u};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 10, 10, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        if (pid) {
            const std::uint32_t self = static_cast<std::uint32_t>(getpid());
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_pid, XCB_ATOM_CARDINAL, 32, 1, &self);
        }
        if (owner)
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                                &owner);
        xcb_map_window(m_c, w);
        xcb_flush(m_c);
        return w;
    }
    void Raise(xcb_window_t w) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(m_c);
    }
    // The windows from bottom to top, only those asked about.
    std::vector<xcb_window_t> Order(const std::vector<xcb_window_t>& of) {
        auto* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
        std::vector<xcb_window_t> order;
        if (!tree) return order;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            for (xcb_window_t w : of)
                if (children[i] == w) order.push_back(w);
        std::free(tree);
        return order;
    }
    bool OrderIs(const std::vector<xcb_window_t>& order) {
        return NTest::WaitUntil([&] { return Order(order) == order; });
    }
    xcb_window_t TransientFor(xcb_window_t w) {
        auto* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t owner = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&owner, xcb_get_property_value(reply), 4);
        std::free(reply);
        return owner;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pid = 0;
};

TEST_F(XKeepAboveTest, KeptWindowStaysJustAboveOursAndUnderOurDialogsUntilLetGo) {
    const xcb_window_t kept = Window(false);
    const xcb_window_t ours = Window(true);
    const xcb_window_t menu = Window(true, true);
    NPlat::CXKeepAbove keeper;
    keeper.Keep(kept);
    // Above ours, under the menu, which counts as none of our main windows.
    EXPECT_TRUE(OrderIs({ours, kept, menu}));
    EXPECT_EQ(TransientFor(kept), ours);

    // Ours raised, and mapped anew (a window made again maps over the rest).
    Raise(ours);
    EXPECT_TRUE(OrderIs({menu, ours, kept}));
    xcb_unmap_window(m_c, ours);
    xcb_map_window(m_c, ours);
    xcb_flush(m_c);
    EXPECT_TRUE(OrderIs({menu, ours, kept}));
    // A second main window of ours over the first takes the kept one with it.
    const xcb_window_t second = Window(true);
    EXPECT_TRUE(OrderIs({ours, second, kept}));

    // Our dialog stays over the kept window.
    const xcb_window_t dialog = Window(true, false, second);
    EXPECT_TRUE(OrderIs({second, kept, dialog}));

    // Forgetting another window keeps it; forgetting it lets it go, and ours
    // raised stays on top.
    keeper.Forget(dialog);
    Raise(second);
    EXPECT_TRUE(OrderIs({dialog, second, kept}));
    keeper.Forget(kept);
    Raise(ours);
    Raise(second);
    EXPECT_TRUE(OrderIs({kept, ours, second}));
}

} // namespace
