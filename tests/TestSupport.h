#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

namespace tumbalo::test
{
/** How long a test waits for something that must come before it gives up: two minutes, so that
    only a hang reaches it, however busy the machine. */
constexpr int hangBoundMs = 2 * 60 * 1000;

/** The factor on every give-up bound, read once from TUMBALO_TEST_TIME_SCALE (default 1; a
    positive number, anything else counts as 1). A very slow machine (an emulator, valgrind) raises it. */
double timeScale();

/** A give-up bound of the given length, times timeScale(). */
int giveUpMs (int milliseconds = hangBoundMs);

/** Points XDG_DATA_HOME at a new, empty temporary folder and returns it. */
juce::File useFreshDataFolder();

/** Points XDG_DATA_HOME at a new, empty temporary folder and HOME at a "home" folder inside it,
    and returns it: what a test or the host it starts writes under the user's home (a file
    chooser's Documents, a desktop tool's cache) stays inside that test's own folder. */
juce::File useFreshUserFolders();

/** Makes a new, empty folder under the temporary folder whose name no other process can pick at
    the same time (tests run in parallel processes), and returns it. */
juce::File createUniqueTemporaryFolder (const juce::String& prefix);

/** <build>/screenshots/<area>, made if missing: pictures written there are for people to look at.
    Found from the test executable's place (<build>/tests), so it does not depend on the working folder. */
juce::File screenshotFolder (const juce::String& area);

/** The file called name directly inside folder, whatever name begins with: juce::File::getChildFile
    reads a name that begins with "~" as a path from the home or working folder. */
juce::File childNamed (const juce::File& folder, const juce::String& name);

/** Every name directly inside folder, hidden ones included (a write's work files are hidden),
    sorted. */
juce::StringArray namesIn (const juce::File& folder);

/** What lies at a name itself, a link not followed: "file", "link", "fifo", "device", "folder",
    "other" or "nothing". */
juce::String kindOfFile (const juce::File& file);

/** The pointers to the strings' texts, then a null pointer: the argv or envp that posix_spawn
    takes. The strings must outlive them. */
std::vector<char*> pointersTo (std::vector<std::string>& strings);

/** Waits up to boundMs for the child process pid to end and returns how it ended: its exit code,
    or 128 plus the signal that ended it. Past the bound the child is killed and -1 comes back, so
    that a helper program that hangs (an X tool, a window manager) never hangs the test too. */
int waitForChild (int pid, int boundMs);

/** Asks the child process pid to end (SIGTERM) and waits up to boundMs, then kills it. */
void endChild (int pid, int boundMs);

/** Whether this build runs under AddressSanitizer, whose allocator is not made safe for fork(): a
    child forked without exec while another thread of the test process allocates (JUCE's timer
    thread posting a message, say) can wait for the allocator's lock for ever. */
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

/** Writers in real processes of their own, started together: each start() forks a child that waits
    for release(), runs its body and ends with the body's return value (nothing of the test runs in
    it afterwards). A child that is never released ends when the object goes. */
class ForkedWriters
{
public:
    ForkedWriters();
    ~ForkedWriters();

    void start (std::function<int()> body);
    void release();
    /** Every child's exit code (see waitForChild), waiting up to boundMs for each. */
    std::vector<int> finish (int boundMs);

private:
    int go[2] { -1, -1 };
    std::vector<int> children;
};
} // namespace tumbalo::test
