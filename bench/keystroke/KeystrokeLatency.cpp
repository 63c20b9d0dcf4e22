// tumbalo-keystroke-latency: how long a window takes to show the answer to a keystroke, seen from
// outside as the user sees it.
//
// usage: tumbalo-keystroke-latency WINDOW X Y WIDTH HEIGHT COUNT [SETTLE_MS]
//
// Types COUNT keystrokes into whichever window has the keyboard focus, alternately "x" and
// BackSpace, through the XTEST extension (as a real key press reaches the X server). For each one
// it reads the area (X, Y, WIDTH, HEIGHT) of WINDOW (a top-level window id, its child windows'
// pixels included) before the key, then reads it again and again until it differs: the time from
// sending the key to the first changed picture is that keystroke's latency. SETTLE_MS (default 250)
// passes between keystrokes, so that each starts from a window at rest. Prints one latency in
// milliseconds per line, then "median P50 p90 P90 max MAX ms"; a keystroke whose area has not
// changed after two seconds prints "timeout" and counts as two seconds.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        std::fprintf (stderr, "usage: %s WINDOW X Y WIDTH HEIGHT COUNT [SETTLE_MS]\n", argv[0]);
        return 2;
    }

    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    const int x = std::atoi (argv[2]), y = std::atoi (argv[3]);
    const int width = std::atoi (argv[4]), height = std::atoi (argv[5]);
    const int count = std::atoi (argv[6]);
    const int settleMs = argc > 7 ? std::atoi (argv[7]) : 250;

    if (window == 0 || width <= 0 || height <= 0 || count <= 0 || settleMs < 0)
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
        std::this_thread::sleep_for (std::chrono::milliseconds (settleMs));
    }

    std::sort (latencies.begin(), latencies.end());
    const auto at = [&] (double share) { return latencies[std::min (latencies.size() - 1, (size_t) (share * (double) latencies.size()))]; };
    std::printf ("median %.2f p90 %.2f max %.2f ms\n", at (0.5), at (0.9), latencies.back());
    XCloseDisplay (display);
    return 0;
}
