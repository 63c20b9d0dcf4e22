// Reparenting and flushing need JUCE's X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/clap/ClapEditorHost.h"

#include "framework/HostWindowSizer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
/*
    Keeps the X errors of the plug-in's own X connection away from the host's X error handler for as
    long as an editor exists.

    Inside a plug-in JUCE installs no X error handler. Once a host has destroyed its window, every
    request about our vanished child window (geometry, painting) fails, and a host whose handler
    aborts, or Xlib's default one, which exits, would go down with it. Errors of other connections go
    on to the handler that was installed before. The handler is process-wide: it is put back only if
    nobody replaced ours in the meantime.
*/
class XErrorFilter
{
public:
    static void acquire()
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (users++ > 0)
            return;

        ownDisplay = juce::XWindowSystem::getInstance()->getDisplay();
        previous = juce::X11Symbols::getInstance()->xSetErrorHandler (filter);
    }

    static void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (users == 0 || --users > 0)
            return;

        auto* x11 = juce::X11Symbols::getInstance();

        if (auto* display = ownDisplay.load())
            x11->xSync (display, False);    // errors still on their way arrive while we filter

        const auto current = x11->xSetErrorHandler (previous);
        if (current != filter)
            x11->xSetErrorHandler (current);

        ownDisplay = nullptr;
    }

private:
    static int filter (::Display* display, XErrorEvent* event)
    {
        if (display == ownDisplay.load())
            return 0;

        return previous != nullptr ? previous (display, event) : 0;
    }

    static inline std::mutex mutex;
    static inline int users = 0;
    static inline XErrorHandler previous = nullptr;
    static inline std::atomic<::Display*> ownDisplay { nullptr };
};
} // namespace

// The component that the host's window holds: it follows the editor as drawn (its own size times
// its scale factor), and is what the editor asks for a size of its own.
class ClapEditorHost::Frame final : public juce::Component,
                                   public HostWindowSizer
{
public:
    explicit Frame (ClapEditorHost& o) : owner (o) {}

    void attach (juce::AudioProcessorEditor& pluginEditor)
    {
        addAndMakeVisible (pluginEditor);
        follow();
    }

    void follow()
    {
        if (auto* child = getChildComponent (0))
        {
            const auto drawn = child->getBoundsInParent();
            setSize (juce::jmax (1, drawn.getRight()), juce::jmax (1, drawn.getBottom()));
        }
    }

    bool askHostForEditorSize (juce::AudioProcessorEditor&, int width, int height) override
    {
        return owner.requestHostResize (width, height);
    }

private:
    void childBoundsChanged (juce::Component*) override { follow(); }

    ClapEditorHost& owner;
};

ClapEditorHost::ClapEditorHost (juce::AudioProcessor& p, const clapabi::Host* h, const clapabi::HostGui* g)
    : processor (p), host (h), hostGui (g)
{
    XErrorFilter::acquire();
}

ClapEditorHost::~ClapEditorHost()
{
    if (frame != nullptr)
    {
        frame->removeFromDesktop();

        if (editor != nullptr)
            frame->removeChildComponent (editor.get());
    }

    editor.reset();
    frame.reset();
    XErrorFilter::release();
}

bool ClapEditorHost::create()
{
    if (! processor.hasEditor())
        return false;

    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return false;

    frame = std::make_unique<Frame> (*this);
    frame->setOpaque (true);
    frame->attach (*editor);
    applyScale();
    return true;
}

double ClapEditorHost::platformScale() const
{
    if (frame != nullptr)
        if (auto* peer = frame->getPeer())
            return peer->getPlatformScaleFactor();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;

    return 1.0;
}

double ClapEditorHost::physicalScale() const
{
    return hostScale > 0.0 ? hostScale : platformScale();
}

juce::Point<int> ClapEditorHost::physicalSizeOf (juce::Point<int> logicalSize) const
{
    const auto scale = physicalScale();
    return { juce::jmax (1, juce::roundToInt (logicalSize.x * scale)), juce::jmax (1, juce::roundToInt (logicalSize.y * scale)) };
}

void ClapEditorHost::applyScale()
{
    if (editor == nullptr || frame == nullptr)
        return;

    // JUCE's window already draws at the display's scale; the editor adds what the host wants on top.
    const auto platform = platformScale();
    editor->setScaleFactor ((float) (physicalScale() / (platform > 0.0 ? platform : 1.0)));
    frame->follow();
}

bool ClapEditorHost::setScale (double scale)
{
    if (editor == nullptr || frame == nullptr || ! std::isfinite (scale) || scale <= 0.0 || scale > 16.0)
        return false;

    const auto before = physicalSizeOf ({ editor->getWidth(), editor->getHeight() });
    hostScale = scale;
    applyScale();

    // A new scale while the editor is in the host's window (it moved to another screen): the host is
    // asked to follow. When it will not, the editor fits itself into the host's unchanged window.
    const auto after = physicalSizeOf ({ editor->getWidth(), editor->getHeight() });
    if (frame->isOnDesktop() && after != before && ! requestHostResize (editor->getWidth(), editor->getHeight()))
    {
        const auto fitted = largestSizeWithin ({ (int) std::floor (before.x / scale), (int) std::floor (before.y / scale) });
        editor->setSize (fitted.x, fitted.y);
    }

    return true;
}

bool ClapEditorHost::getSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr || frame == nullptr)
        return false;

    const auto size = physicalSizeOf ({ editor->getWidth(), editor->getHeight() });
    width = (uint32_t) size.x;
    height = (uint32_t) size.y;
    return true;
}

bool ClapEditorHost::canResize() const
{
    return editor != nullptr && editor->isResizable();
}

bool ClapEditorHost::getResizeHints (clapabi::GuiResizeHints& hints) const
{
    if (editor == nullptr)
        return false;

    hints = {};
    hints.canResizeHorizontally = editor->isResizable();
    hints.canResizeVertically = editor->isResizable();

    if (auto* constrainer = editor->getConstrainer())
    {
        const auto ratio = constrainer->getFixedAspectRatio();

        if (ratio > 0.0 && hints.canResizeHorizontally)
        {
            // The ratio in the smallest whole numbers that give it (61:39 for 915:585); failing
            // that, the editor's own size at that ratio.
            int heightUnit = juce::jmax (1, editor->getHeight());

            for (int h = 1; h <= 10000; ++h)
            {
                if (std::abs (std::round (ratio * h) / h - ratio) < 1.0e-9)
                {
                    heightUnit = h;
                    break;
                }
            }

            hints.preserveAspectRatio = true;
            hints.aspectRatioWidth = (uint32_t) juce::jmax (1, juce::roundToInt (ratio * heightUnit));
            hints.aspectRatioHeight = (uint32_t) heightUnit;
        }
    }

    return true;
}

juce::Point<int> ClapEditorHost::largestSizeWithin (juce::Point<int> box) const
{
    int minWidth = 1, minHeight = 1, maxWidth = 1 << 15, maxHeight = 1 << 15;
    double ratio = 0.0;

    if (auto* constrainer = editor->getConstrainer())
    {
        minWidth = juce::jmax (1, constrainer->getMinimumWidth());
        minHeight = juce::jmax (1, constrainer->getMinimumHeight());
        maxWidth = juce::jmax (minWidth, constrainer->getMaximumWidth());
        maxHeight = juce::jmax (minHeight, constrainer->getMaximumHeight());
        ratio = constrainer->getFixedAspectRatio();
    }

    if (! (ratio > 0.0))
        return { juce::jlimit (minWidth, maxWidth, box.x), juce::jlimit (minHeight, maxHeight, box.y) };

    // Each width has one height, the nearest to the ratio; take the widest whose height also fits,
    // and never go below the smallest size, even for a box too small to hold it.
    const auto heightFor = [ratio] (int width) { return juce::jmax (1, juce::roundToInt (width / ratio)); };

    auto width = (int) juce::jmin ((double) box.x, (double) maxWidth, std::floor ((box.y + 0.5) * ratio));
    while (width > minWidth && heightFor (width) > juce::jmin (box.y, maxHeight))
        --width;

    width = juce::jmax (width, minWidth);
    return { width, heightFor (width) };
}

bool ClapEditorHost::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return false;

    const auto scale = physicalScale();
    const auto logical = largestSizeWithin ({ (int) std::floor (juce::jmin (width, (uint32_t) INT32_MAX) / scale),
                                              (int) std::floor (juce::jmin (height, (uint32_t) INT32_MAX) / scale) });
    width = (uint32_t) juce::jmax (1, juce::roundToInt (logical.x * scale));
    height = (uint32_t) juce::jmax (1, juce::roundToInt (logical.y * scale));
    return true;
}

bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr || frame == nullptr)
        return false;

    const auto scale = physicalScale();

    if (! editor->isResizable())
        return physicalSizeOf ({ editor->getWidth(), editor->getHeight() }) == juce::Point<int> ((int) width, (int) height);

    // Only a size that adjustSize gives is applied, and then exactly; any other is refused.
    auto adjustedWidth = width, adjustedHeight = height;
    if (! adjustSize (adjustedWidth, adjustedHeight) || adjustedWidth != width || adjustedHeight != height)
        return false;

    // The editor's own size, the host's scale taken off: that is what the editor stores.
    editor->setSize (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
    return true;
}

bool ClapEditorHost::setParent (clapabi::XWindow parent)
{
    if (frame == nullptr || parent == 0)
        return false;

    if (frame->isOnDesktop())
        frame->removeFromDesktop();

    frame->addToDesktop (0, reinterpret_cast<void*> (parent));
    applyScale();    // JUCE's window may see another display's scale than the one assumed so far

    auto* xWindows = juce::XWindowSystem::getInstance();
    auto* display = xWindows->getDisplay();
    const auto ownWindow = (::Window) frame->getWindowHandle();

    if (display == nullptr || ownWindow == 0)
        return false;

    // Hosts move and resize the window right after this call: the server must know the new parent now.
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xReparentWindow (display, ownWindow, (::Window) parent, 0, 0);
    x11->xFlush (display);
    return true;
}

bool ClapEditorHost::setVisible (bool shouldBeVisible)
{
    if (frame == nullptr)
        return false;

    frame->setVisible (shouldBeVisible);

    // The first picture goes up at the next turn of the message loop rather than at JUCE's next
    // repaint tick, which may be a display frame away (and further when the host drives our loop).
    // Not inside show: the host's thread waits for show, and drawing the whole window (twice the
    // pixels at scale 2) is better done once the host has its thread back.
    if (shouldBeVisible)
        juce::MessageManager::callAsync ([safeFrame = juce::Component::SafePointer<juce::Component> (frame.get())]
        {
            if (safeFrame != nullptr)
                if (auto* peer = safeFrame->getPeer())
                    peer->performAnyPendingRepaintsNow();
        });

    // A host that drives our event loop may not hand it a turn for a while: the server must map or
    // unmap the window now, not at our next unrelated event. Waiting until the server has done it
    // (rather than only sending the request) means a host that looks at once sees the new state
    // even while the server is still busy with the picture sent just before.
    if (frame->isOnDesktop())
        if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
            juce::X11Symbols::getInstance()->xSync (display, False);

    return true;
}

bool ClapEditorHost::requestHostResize (int logicalWidth, int logicalHeight)
{
    if (host == nullptr || hostGui == nullptr || hostGui->requestResize == nullptr)
        return false;

    const auto size = physicalSizeOf ({ logicalWidth, logicalHeight });
    return hostGui->requestResize (host, (uint32_t) size.x, (uint32_t) size.y);
}
