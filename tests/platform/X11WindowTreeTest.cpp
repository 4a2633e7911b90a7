// The walk from a window up to its top-level window, on the test's X server (no window manager:
// the test plays one by reparenting a window into a frame of its own).
#include "platform/x11/X11WindowTree.h"

#include "platform/x11/X11Connection.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>  // after gtest: its macros (None, Bool) clash with gtest's names

namespace sablewick {
namespace {

class X11WindowTreeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Destroying a window destroys everything below it.
        for (const Window window : m_topLevels)
            XDestroyWindow(display(), window);
        XSync(display(), False);
        takeX11Error();
    }

    Display* display() const { return m_connection.get(); }
    Window root() const { return DefaultRootWindow(display()); }

    Window make(Window parent)
    {
        const Window window = XCreateSimpleWindow(display(), parent, 1, 1, 20, 20, 0, 0, 0);
        if (parent == root())
            m_topLevels.push_back(window);
        return window;
    }

    const X11Connection m_connection = openX11Connection();
    std::vector<Window> m_topLevels;
};

TEST_F(X11WindowTreeTest, NestedWindowsLeadToTheChildOfTheRoot)
{
    const Window top = make(root());
    const Window middle = make(top);
    const Window inner = make(middle);
    XSync(display(), False);

    EXPECT_EQ(x11WindowAndAncestors(display(), inner), (std::vector<unsigned long>{inner, middle, top}));
    EXPECT_EQ(x11TopLevelWindow(display(), inner), top);
    EXPECT_EQ(x11TopLevelWindow(display(), middle), top);
    EXPECT_EQ(x11WindowAndAncestors(display(), top), (std::vector<unsigned long>{top}));
    EXPECT_EQ(x11TopLevelWindow(display(), root()), 0u);
    EXPECT_TRUE(x11WindowAndAncestors(display(), root()).empty());
    XSync(display(), False);
    EXPECT_FALSE(takeX11Error());
}

TEST_F(X11WindowTreeTest, AWindowInAFrameHasTheFrameAsItsTop)
{
    const Window client = make(root());
    const Window frame = make(root());
    const Window titleBar = make(frame);
    XSync(display(), False);
    ASSERT_EQ(x11TopLevelWindow(display(), client), client);

    // What a reparenting window manager does when the client maps.
    XReparentWindow(display(), client, frame, 0, 10);
    XSync(display(), False);
    EXPECT_EQ(x11WindowAndAncestors(display(), client), (std::vector<unsigned long>{client, frame}));
    EXPECT_EQ(x11TopLevelWindow(display(), titleBar), frame);

    // And when it lets the client go again.
    XReparentWindow(display(), client, root(), 0, 0);
    XSync(display(), False);
    EXPECT_EQ(x11TopLevelWindow(display(), client), client);
}

TEST_F(X11WindowTreeTest, AWindowThatIsGoneHasNoTop)
{
    const Window top = make(root());
    const Window gone = make(top);
    XDestroyWindow(display(), gone);
    XSync(display(), False);
    takeX11Error();

    EXPECT_TRUE(x11WindowAndAncestors(display(), gone).empty());
    EXPECT_EQ(x11TopLevelWindow(display(), gone), 0u);
    XSync(display(), False);
    EXPECT_TRUE(takeX11Error()) << "the server's answer to the gone window is noted";
}

TEST_F(X11WindowTreeTest, TheWalkGoesUpToTheLimitAndNoFurther)
{
    const Window top = make(root());
    std::vector<Window> line{top};
    for (int depth = 1; depth <= kX11WindowDepthLimit + 1; ++depth)
        line.push_back(make(line.back()));
    XSync(display(), False);

    // line[d] lies d levels below the top.
    EXPECT_EQ(x11TopLevelWindow(display(), line[20]), top);
    EXPECT_EQ(x11TopLevelWindow(display(), line[kX11WindowDepthLimit]), top);
    EXPECT_EQ(x11WindowAndAncestors(display(), line[kX11WindowDepthLimit]).size(),
              static_cast<std::size_t>(kX11WindowDepthLimit + 1));
    EXPECT_EQ(x11TopLevelWindow(display(), line[kX11WindowDepthLimit + 1]), 0u);
}

}  // namespace
}  // namespace sablewick
