// After a box of the save window closes, a click the user makes at once into another X client, or
// (under a window manager) into the host's own top-level window, takes the keyboard there: what is
// typed next reaches what was clicked and none of it reaches the plug-in's field. In the real
// editor window of each deliverable, with openbox and without a window manager, driven by real X
// input (xdotool). Keys are seen by a small X client of the test's own, which also listens at the
// host's top-level; the plug-in's side is judged by the preset it saves (or does not).

#include "HostTestSupport.h"
#include "RealKeyboardFixture.h"

#include "framework/settings/GlobalSettings.h"

using namespace tumbalo::host;

namespace
{
/** A window of its own that takes the X focus when clicked (as a toolkit does without a window
    manager) and writes each key it gets to a file, "key C"; keys that reach a given window (the
    host's top-level) are written as "host C". */
constexpr const char* keyCatcherScript = R"PY(
import ctypes, sys
from ctypes import c_int, c_uint, c_long, c_ulong, c_void_p, c_char_p

out = open(sys.argv[1], "a", buffering=1)
watched = int(sys.argv[2], 0)
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = c_void_p
x.XOpenDisplay.argtypes = [c_char_p]
x.XDefaultRootWindow.restype = c_ulong
x.XDefaultRootWindow.argtypes = [c_void_p]
x.XCreateSimpleWindow.restype = c_ulong
x.XCreateSimpleWindow.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_uint, c_ulong, c_ulong]
x.XStoreName.argtypes = [c_void_p, c_ulong, c_char_p]
x.XSelectInput.argtypes = [c_void_p, c_ulong, c_long]
x.XMapWindow.argtypes = [c_void_p, c_ulong]
x.XNextEvent.argtypes = [c_void_p, c_void_p]
x.XSetInputFocus.argtypes = [c_void_p, c_ulong, c_int, c_ulong]
x.XLookupString.argtypes = [c_void_p, c_char_p, c_int, c_void_p, c_void_p]

class KeyEvent(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p),
                ("window", c_ulong), ("root", c_ulong), ("subwindow", c_ulong), ("time", c_ulong),
                ("x", c_int), ("y", c_int), ("x_root", c_int), ("y_root", c_int),
                ("state", c_uint), ("keycode", c_uint), ("same_screen", c_int)]

d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
w = x.XCreateSimpleWindow(d, root, 1200, 100, 300, 200, 0, 0, 0xffffff)
x.XStoreName(d, w, b"Key Catcher")
x.XSelectInput(d, w, 1 | 4 | (1 << 17))   # keys, buttons, structure

# The host's top-level itself (a window manager's frame around it lets no key through).
if watched:
    x.XSelectInput(d, watched, 1)

x.XMapWindow(d, w)
event = ctypes.create_string_buffer(256)
while True:
    x.XNextEvent(d, event)
    e = KeyEvent.from_buffer(event)
    if e.type == 19 and e.window == w:        # MapNotify
        out.write("ready\n")
    elif e.type == 4 and e.window == w:       # ButtonPress
        x.XSetInputFocus(d, w, 2, e.time)
    elif e.type == 2:                         # KeyPress
        text = ctypes.create_string_buffer(16)
        n = x.XLookupString(event, text, 15, None, None)
        if n > 0:
            out.write(("key " if e.window == w else "host ") + text.raw[:n].decode("latin-1") + "\n")
)PY";

class KeyCatcher
{
public:
    KeyCatcher (const juce::File& folder, const juce::String& display, juce::uint64 watchedWindow)
        : script (folder.getChildFile ("key_catcher.py")), log (folder.getChildFile ("keys.txt"))
    {
        script.replaceWithText (keyCatcherScript);
        log.deleteFile();
        process.start (juce::StringArray { "env", "DISPLAY=" + display, "python3", script.getFullPathName(), log.getFullPathName(),
                                           juce::String (watchedWindow) },
                       0);
    }

    ~KeyCatcher() { process.kill(); }

    bool waitUntilReady() const { return waitUntil ([this] { return lines().contains ("ready"); }); }

    juce::StringArray lines() const { return juce::StringArray::fromLines (log.loadFileAsString()); }

    /** The text of the keys it got in its own window ("key") or at the host's top-level ("host"). */
    juce::String keys (const juce::String& where) const
    {
        juce::String text;
        for (const auto& line : lines())
            if (line.startsWith (where + " "))
                text << line.fromFirstOccurrenceOf (" ", false, false);
        return text;
    }

private:
    juce::File script, log;
    juce::ChildProcess process;
};

class RealFocusAfterBox : public RealKeyboardFixture
{
};
} // namespace

TEST_P (RealFocusAfterBox, AClickElsewhereRightAfterABoxClosesTakesTheKeysThere)
{
    const auto user = GlobalSettings().getPresetsFolder().getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    ASSERT_TRUE (user.getChildFile ("Alpha.olp").replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>"));

    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    auto& tool = *editor;

    TemporaryFolder temp;
    KeyCatcher catcher (temp.folder, tool.getDisplay(), tool.getWindowId());
    ASSERT_TRUE (catcher.waitUntilReady()) << "the key catcher did not start";
    std::pair<juce::uint64, juce::Rectangle<int>> catcherWindow;
    ASSERT_TRUE (waitUntil ([&] { catcherWindow = tool.findShownWindow ("Key Catcher"); return catcherWindow.first != 0; }));

    ASSERT_TRUE (openSaveWindow (tool)) << tool.getOutput() << tool.getErrors();

    enum class Where { otherClient, hostTitleBar };
    struct Case
    {
        const char* box;     // "Alpha" brings the overwrite question, an empty name the refusal
        bool clickKey;       // closed with a click on its last key, else with Escape
        Where where;
    };
    std::vector<Case> cases {
        { "Overwrite Preset", false, Where::otherClient },
        { "Overwrite Preset", true, Where::otherClient },
        { "Problem saving preset", false, Where::otherClient },
        { "Problem saving preset", true, Where::otherClient },
    };
    // Only a window manager gives the host's window a part of its own (its frame) to click.
    if (manager() == WindowManager::openbox)
        for (auto c : std::vector<Case> (cases))
            cases.push_back ({ c.box, c.clickKey, Where::hostTitleBar });

    int number = 0;
    for (const auto& c : cases)
    {
        const auto typed = "zq" + juce::String (++number);
        SCOPED_TRACE (juce::String (c.box) + ", case " + juce::String (number));
        const auto overwrite = juce::String (c.box) == "Overwrite Preset";

        // Focus on the name field, its text replaced, then the window's Save key.
        EXPECT_TRUE (tool.click (at (495, 223)));
        EXPECT_TRUE (keys (tool, { "ctrl+a", "BackSpace" }));
        if (overwrite)
        {
            EXPECT_TRUE (type (tool, "Alpha"));
        }
        EXPECT_TRUE (tool.click (at (560, 396)));

        std::pair<juce::uint64, juce::Rectangle<int>> box;
        ASSERT_TRUE (waitUntil ([&] { box = tool.findShownWindow (c.box); return box.first != 0; })) << "no box \"" << c.box << "\" showed";

        // Closed, and clicked elsewhere as soon as the box has gone: well within 0.3 s.
        const auto boxHasGone = [&] { return tool.findShownWindow (c.box).first == 0; };
        if (c.clickKey)
        {
            bool gone = false;
            for (int attempt = 0; attempt < 10 && ! gone; ++attempt)
            {
                if (attempt > 0)
                    box = tool.findShownWindow (c.box);
                const auto keyX = overwrite ? box.second.getWidth() / 2 + 48 : box.second.getWidth() / 2;
                if (box.first != 0)
                {
                    EXPECT_EQ (tool.xdotool ({ "mousemove", "--sync", "--window", juce::String (box.first), juce::String (keyX),
                                               juce::String (box.second.getHeight() - 30), "click", "1" }), 0);
                }
                gone = waitUntil (boxHasGone, 3000);
            }
            // Where the clicks went, should they have gone nowhere: the box's place, the window the
            // pointer is over and the one with the X focus tell a box covered by another window from
            // one that let a click on its key pass.
            ASSERT_TRUE (gone) << "the box did not close; box " << juce::String (box.first) << " at " << box.second.toString()
                               << ", host's window " << juce::String (tool.getWindowId()) << ", pointer "
                               << tool.xdotoolOutput ({ "getmouselocation" }).trim() << ", X focus " << tool.xdotoolOutput ({ "getwindowfocus" }).trim();
        }
        else
        {
            EXPECT_EQ (tool.xdotool ({ "key", "Escape" }), 0);
            ASSERT_TRUE (waitUntil (boxHasGone)) << "the box did not close";
        }

        if (c.where == Where::otherClient)
        {
            EXPECT_EQ (tool.xdotool ({ "mousemove", "--sync", "--window", juce::String (catcherWindow.first), "150", "100", "click", "1" }), 0);
        }
        else
        {
            // The title bar right above the host's window.
            EXPECT_EQ (tool.xdotool ({ "mousemove", "--sync", "--window", juce::String (tool.getWindowId()), "300", "0",
                                       "mousemove_relative", "--sync", "--", "0", "-8", "click", "1" }), 0);
        }

        EXPECT_TRUE (type (tool, typed));
        const juce::String where = c.where == Where::otherClient ? "key" : "host";
        EXPECT_TRUE (waitUntil ([&] { return catcher.keys (where).endsWith (typed); }))
            << "the keys did not reach what was clicked; it got: " << catcher.keys (where) << "; the other: " << catcher.keys (where == "key" ? "host" : "key");

        // None reached the name field: Save there brings the same box again, and nothing was saved
        // under a name that holds the keys.
        EXPECT_TRUE (tool.click (at (560, 396)));
        EXPECT_TRUE (waitUntil ([&] { box = tool.findShownWindow (c.box); return box.first != 0; }))
            << "Save did not bring the box again: the keys reached the name field";
        EXPECT_EQ (user.findChildFiles (juce::File::findFiles, false, "*" + typed + "*").size(), 0) << "the keys reached the name field";
        if (box.first != 0)
        {
            EXPECT_EQ (tool.xdotool ({ "mousemove", "--sync", "--window", juce::String (box.first), "20", "20", "key", "Escape" }), 0);
            ASSERT_TRUE (waitUntil (boxHasGone)) << "the box did not close";
        }
    }

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealFocusAfterBox, everyKeyboardSetup(), keyboardSetupName);
