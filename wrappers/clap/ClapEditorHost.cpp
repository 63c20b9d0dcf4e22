// Reparenting and flushing need JUCE's X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrappers/clap/ClapEditorHost.h"

#include "framework/host/FixedAspectSizes.h"
#include "framework/host/HostWindowSizer.h"
#include "wrappers/common/XErrorFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// The component that the host's window holds: exactly the host's pixels of the editor's size (at a
// display scale of 1 for JUCE's window, as X servers without a scale setting have it), whatever
// fraction of a pixel the scaled editor's picture falls short of or beyond that. It is what the
// editor asks for a size of its own, and what tells it when a size is only a fit.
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
            const auto hostSize = owner.physicalSizeOf ({ child->getWidth(), child->getHeight() });
            const auto platform = owner.platformScale();
            setSize (juce::jmax (1, juce::roundToInt (hostSize.x / platform)), juce::jmax (1, juce::roundToInt (hostSize.y / platform)));
        }
    }

    /** Gives the editor a size that only fits the host's window: not the user's choice. */
    void fitEditor (juce::Point<int> size)
    {
        if (auto* child = getChildComponent (0))
        {
            const juce::ScopedValueSetter<bool> fit (fitting, true);
            child->setSize (size.x, size.y);
        }
    }

    bool askHostForEditorSize (juce::AudioProcessorEditor&, int width, int height) override
    {
        return owner.requestHostResize (width, height);
    }

    bool isFittingEditor() const override { return fitting; }

    void paint (juce::Graphics& g) override
    {
        // Only a part of the last row or column of pixels can show, where the picture ends short of it.
        g.fillAll (juce::Colours::black);
    }

private:
    void childBoundsChanged (juce::Component*) override { follow(); }

    ClapEditorHost& owner;
    bool fitting = false;
};

ClapEditorHost::ClapEditorHost (juce::AudioProcessor& p, const clapabi::Host* h, const clapabi::HostGui* g, std::function<void()> lost)
    : processor (p), host (h), hostGui (g), onLost (std::move (lost))
{
    XErrorFilter::acquire();
}

ClapEditorHost::~ClapEditorHost()
{
    takeEditorDown();
    XErrorFilter::release();
}

void ClapEditorHost::takeEditorDown()
{
    // The host's window may be gone: what this sends about ours fails, and must reach no host.
    const XErrorFilter::Teardown errorsStayOurs;
    parentWatch.reset();

    if (frame != nullptr)
    {
        frame->removeFromDesktop();

        if (editor != nullptr)
            frame->removeChildComponent (editor.get());
    }

    editor.reset();
    frame.reset();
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
    return FixedAspectSizes::hostPixels (logicalSize, physicalScale());
}

FixedAspectSizes ClapEditorHost::editorSizes() const
{
    if (auto* constrainer = editor->getConstrainer())
        return FixedAspectSizes (*constrainer);

    juce::ComponentBoundsConstrainer fixedSize;
    fixedSize.setSizeLimits (editor->getWidth(), editor->getHeight(), editor->getWidth(), editor->getHeight());
    return FixedAspectSizes (fixedSize);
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
        frame->fitEditor (editorSizes().largestWithin (before, scale));

    syncWithServer();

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

bool ClapEditorHost::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return false;

    const auto scale = physicalScale();
    const juce::Point<int> box ((int) juce::jmin (width, (uint32_t) INT32_MAX), (int) juce::jmin (height, (uint32_t) INT32_MAX));
    const auto size = physicalSizeOf (editorSizes().largestWithin (box, scale));
    width = (uint32_t) size.x;
    height = (uint32_t) size.y;
    return true;
}

bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr || frame == nullptr)
        return false;

    const juce::Point<int> current (editor->getWidth(), editor->getHeight());
    const juce::Point<int> requested ((int) juce::jmin (width, (uint32_t) INT32_MAX), (int) juce::jmin (height, (uint32_t) INT32_MAX));

    if (! editor->isResizable())
        return physicalSizeOf (current) == requested;

    // Only a size that adjustSize gives is applied, and then exactly; any other is refused. Of the
    // sizes shown as these pixels (several, below a scale of 1) the editor keeps the one it has.
    const auto size = editorSizes().sizeShownAs (requested, physicalScale(), current);
    if (! size.has_value())
        return false;

    editor->setSize (size->x, size->y);
    syncWithServer();    // the host may look at our window as soon as this returns
    return true;
}

bool ClapEditorHost::setParent (clapabi::XWindow parent)
{
    if (frame == nullptr || parent == 0)
        return false;

    if (frame->isOnDesktop())
        frame->removeFromDesktop();

    parentWatch.reset();
    frame->addToDesktop (0, reinterpret_cast<void*> (parent));
    parentWatch = std::make_unique<ParentWindowWatch> (parent, [this] { parentGone(); });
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
    // unmap the window now, not at our next unrelated event.
    syncWithServer();
    return true;
}

void ClapEditorHost::parentGone()
{
    takeEditorDown();

    if (onLost)
        onLost();
}

void ClapEditorHost::syncWithServer() const
{
    // Waiting until the server has done it (rather than only sending the request) means a host
    // that looks at once sees the new state even while the server is still busy with the picture
    // sent just before.
    if (frame != nullptr && frame->isOnDesktop())
        if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
            juce::X11Symbols::getInstance()->xSync (display, False);
}

bool ClapEditorHost::requestHostResize (int logicalWidth, int logicalHeight)
{
    if (host == nullptr || hostGui == nullptr || hostGui->requestResize == nullptr)
        return false;

    const auto size = physicalSizeOf ({ logicalWidth, logicalHeight });
    return hostGui->requestResize (host, (uint32_t) size.x, (uint32_t) size.y);
}
