// tumbalo-keystroke-latency: how long a window takes to show the answer to a keystroke, seen from
// outside as the user sees it.
//
// usage: tumbalo-keystroke-latency WINDOW X Y WIDTH HEIGHT COUNT [SETTLE_MS [SPREAD_MS [SEED]]]
//
// Types COUNT keystrokes into whichever window has the keyboard focus, alternately "x" and
// BackSpace, through the XTEST extension (as a real key press reaches the X server). For each one
// it reads the area (X, Y, WIDTH, HEIGHT) of WINDOW (a top-level window id, its child windows'
// pixels included) before the key, then reads it again and again until it differs: the time from
// sending the key to the first changed picture is that keystroke's latency.
//
// Between keystrokes it waits SETTLE_MS (default 250), so that each starts from a window at rest,
// plus a random part of up to SPREAD_MS (default 100). A fixed pause would send every key at the
// same point of whatever cycle the window's host runs (a VST2 host's idle calls every 20 ms, the
// display's frames), all of them right after the previous change showed; a user's keys land
// anywhere in it. The random parts come from SEED (default 1), so a run can be repeated.
//
// Prints one latency in milliseconds per line, then "median P50 p90 P90 max MAX ms" and the pauses
// and seed used; a keystroke whose area has not changed after two seconds prints "timeout" and
// counts as two seconds.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::vector<char> readArea (Display* display, Window window, int x, int y, unsigned width, unsigned height)
{
    XImage* image = XGetImage (display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    std::vector<char> pixels (image->data, image->data + (size_t) image->bytes_per_line * height);
    XDestroyImage (image);
    return pixels;
}

void pressKey (Display* display, KeySym key)
{
    const auto code = XKeysymToKeycode (display, key);
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    XFlush (display);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 7)
    {
        std::fprintf (stderr, "usage: %s WINDOW X Y WIDTH HEIGHT COUNT [SETTLE_MS [SPREAD_MS [SEED]]]\n", argv[0]);
        return 2;
    }

    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    const int x = std::atoi (argv[2]), y = std::atoi (argv[3]);
    const int width = std::atoi (argv[4]), height = std::atoi (argv[5]);
    const int count = std::atoi (argv[6]);
    const int settleMs = argc > 7 ? std::atoi (argv[7]) : 250;
    const int spreadMs = argc > 8 ? std::atoi (argv[8]) : 100;
    const auto seed = argc > 9 ? (unsigned long) std::strtoul (argv[9], nullptr, 0) : 1ul;

    if (window == 0 || width <= 0 || height <= 0 || count <= 0 || settleMs < 0 || spreadMs < 0)
    {
        std::fprintf (stderr, "bad arguments\n");
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == nullptr || ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        std::fprintf (stderr, "no X display with the XTEST extension\n");
        return 1;
    }

    constexpr double timeoutMs = 2000.0;
    std::vector<double> latencies;
    // mt19937 gives the same numbers everywhere; the standard's distributions need not, so the
    // pause is taken from the raw numbers (in microseconds).
    std::mt19937 random ((std::mt19937::result_type) seed);
    const auto spreadUs = (std::mt19937::result_type) spreadMs * 1000u;

    for (int i = 0; i < count; ++i)
    {
        const auto before = readArea (display, window, x, y, (unsigned) width, (unsigned) height);
        if (before.empty())
        {
            std::fprintf (stderr, "cannot read the window's area\n");
            return 1;
        }

        pressKey (display, i % 2 == 0 ? XK_x : XK_BackSpace);
        const auto sent = Clock::now();
        double latency = timeoutMs;
        bool changed = false;

        while (! changed)
        {
            const auto now = readArea (display, window, x, y, (unsigned) width, (unsigned) height);
            const double elapsed = std::chrono::duration<double, std::milli> (Clock::now() - sent).count();
            changed = now != before;

            if (changed)
                latency = elapsed;
            else if (elapsed > timeoutMs)
                break;
        }

        if (changed)
            std::printf ("%.2f\n", latency);
        else
            std::printf ("timeout\n");
        std::fflush (stdout);

        latencies.push_back (latency);
        const auto randomUs = spreadUs > 0 ? random() % spreadUs : 0u;
        std::this_thread::sleep_for (std::chrono::milliseconds (settleMs) + std::chrono::microseconds (randomUs));
    }

    std::sort (latencies.begin(), latencies.end());
    const auto at = [&] (double share) { return latencies[std::min (latencies.size() - 1, (size_t) (share * (double) latencies.size()))]; };
    std::printf ("median %.2f p90 %.2f max %.2f ms (%d keys, pauses of %d ms plus 0 to %d ms at random, seed %lu)\n",
                 at (0.5), at (0.9), latencies.back(), count, settleMs, spreadMs, seed);
    XCloseDisplay (display);
    return 0;
}
