#include "editor/TumbaloProcessorEditor.h"

#include "framework/desktop/WindowManagerAtoms.h"
#include "framework/host/FixedAspectSizes.h"
#include "framework/host/HostWindowSizer.h"
#include "processor/TumbaloAudioProcessor.h"

#include <cmath>

namespace
{
void limitToEditorSizes (juce::ComponentBoundsConstrainer& constrainer)
{
    constrainer.setSizeLimits (TumbaloProcessorEditor::minWidth, TumbaloProcessorEditor::minHeight,
                               TumbaloProcessorEditor::maxWidth, TumbaloProcessorEditor::maxHeight);
    constrainer.setFixedAspectRatio (TumbaloProcessorEditor::aspectRatio);
}

const FixedAspectSizes& editorSizes()
{
    static const FixedAspectSizes sizes = []
    {
        juce::ComponentBoundsConstrainer constrainer;
        limitToEditorSizes (constrainer);
        return FixedAspectSizes (constrainer);
    }();
    return sizes;
}

/** The box of the editor's picture at this size, as JUCE's VST2 wrapper sizes its window: the
    smallest whole pixels around the transformed editor. */
juce::Rectangle<int> pictureBox (const juce::Component& editor, juce::Point<int> size)
{
    return juce::Rectangle<int> (size.x, size.y).transformedBy (editor.getTransform());
}
} // namespace

TumbaloProcessorEditor::TumbaloProcessorEditor (TumbaloAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    // Before any window of the editor's exists: each would ask for window-manager properties.
    WindowManagerAtoms::ensure();

    // The look-and-feel also draws the corner resizer.
    setLookAndFeel (&audioProcessor.lookAndFeel());
    limitToEditorSizes (constrainer);
    setConstrainer (&constrainer);

    // A VST2 host's callback is known before any editor exists; a CLAP host can always be asked.
    if (auto* vst2 = audioProcessor.getVst2WindowSizer())
        hostCanResize = vst2->canAskHost();

    setResizable (hostCanResize, hostCanResize);

    ownSize = sizeForWindowSize (audioProcessor.windowSize);
    setSize (ownSize.x, ownSize.y);
    setOpaque (true);

    window = std::make_unique<TumbaloPluginWindow> (audioProcessor, *this);
    addAndMakeVisible (*window);
    layOutWindow();
}

TumbaloProcessorEditor::~TumbaloProcessorEditor()
{
    setLookAndFeel (nullptr);

    // A size chosen just before closing is kept, not only the ones the timer got to.
    if (isTimerRunning())
    {
        stopTimer();
        audioProcessor.saveGlobalSettings();
    }

    window.reset();
}

juce::Point<int> TumbaloProcessorEditor::sizeForWindowSize (double windowSize) noexcept
{
    const auto limited = std::isfinite (windowSize) ? juce::jlimit (0.5, 2.0, windowSize) : 1.0;
    return editorSizes().sizeForHeight ((int) std::ceil (limited * baseHeight - 0.5));
}

double TumbaloProcessorEditor::windowSizeForHeight (int height) noexcept
{
    return (double) height / (double) baseHeight;
}

HostWindowSizer* TumbaloProcessorEditor::findHostSizer() const
{
    if (auto* sizer = findParentComponentOfClass<HostWindowSizer>())
        return sizer;

    return audioProcessor.getVst2WindowSizer();
}

bool TumbaloProcessorEditor::requestSize (int width, int height)
{
    if (width == getWidth() && height == getHeight())
        return true;

    // With no host around the editor (shown on its own) there is nobody to ask.
    auto* sizer = findHostSizer();
    if (sizer != nullptr && ! sizer->askHostForEditorSize (*this, width, height))
        return false;

    const juce::ScopedValueSetter<bool> own (takingOwnSize, true);
    setSize (width, height);
    return true;
}

void TumbaloProcessorEditor::HostFirstConstrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    if (auto* editor = dynamic_cast<TumbaloProcessorEditor*> (&component))
    {
        const auto size = FixedAspectSizes (*this).nearest ({ bounds.getWidth(), bounds.getHeight() });
        if (editor->requestSize (size.x, size.y))
            editor->setTopLeftPosition (bounds.getPosition());
        return;
    }

    juce::ComponentBoundsConstrainer::applyBoundsToComponent (component, bounds);
}

double TumbaloProcessorEditor::scaleForWidth (int width) noexcept
{
    return juce::jlimit (0.5, 2.0, (double) width / (double) baseWidth);
}

void TumbaloProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void TumbaloProcessorEditor::layOutWindow()
{
    const auto scale = scaleForWidth (getWidth());
    window->setBounds (0, 0, baseWidth, baseHeight);
    window->setTransform (juce::AffineTransform::scale ((float) scale));
    window->setTopLeftPosition (0, 0);
}

void TumbaloProcessorEditor::resized()
{
    if (window == nullptr)
        return;

    layOutWindow();

    const juce::Point<int> size (getWidth(), getHeight());
    if (size == ownSize)
        return;

    auto* sizer = findHostSizer();
    if (fitting || (sizer != nullptr && sizer->isFittingEditor()))
    {
        ownSize = size;
        return;
    }

    if (! takingOwnSize && audioProcessor.getVst2WindowSizer() != nullptr)
    {
        setSize (ownSize.x, ownSize.y);
        return;
    }

    ownSize = size;
    keepUsersSize();
}

void TumbaloProcessorEditor::keepUsersSize()
{
    audioProcessor.windowSize = windowSizeForHeight (getHeight());
    audioProcessor.windowSizeChosen = true;

    // A burst of size changes (a drag) saves once, 1.5 s after its first change.
    if (! isTimerRunning())
        startTimer (saveSizeDelayMs);
}

void TumbaloProcessorEditor::setScaleFactor (float newScale)
{
    const auto before = getTransform();
    const auto hostBox = pictureBox (*this, ownSize);
    juce::AudioProcessorEditor::setScaleFactor (newScale);

    // Only in a VST2 host's window: the CLAP wrapper asks its host itself, and the scale a VST2
    // wrapper gives before the editor is in its window has no window to fit yet.
    auto* vst2 = audioProcessor.getVst2WindowSizer();
    if (vst2 == nullptr || getParentComponent() == nullptr || getTransform() == before)
        return;

    // JUCE's wrapper asks the host to follow right after this call, but does not tell the answer.
    if (vst2->askHostForEditorSize (*this, ownSize.x, ownSize.y))
        return;

    // The wrapper gives the editor its earlier size back once this call returns: the fit follows that.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<TumbaloProcessorEditor> (this), hostBox]
    {
        if (safeThis != nullptr)
            safeThis->fitInto (hostBox);
    });
}

void TumbaloProcessorEditor::fitInto (juce::Rectangle<int> hostBox)
{
    const auto fitsBox = [this, hostBox] (juce::Point<int> size)
    {
        const auto box = pictureBox (*this, size);
        return box.getWidth() <= hostBox.getWidth() && box.getHeight() <= hostBox.getHeight();
    };

    // The wrapper's window is the smallest whole pixels around the picture, which may be one more
    // than rounding gives.
    auto size = editorSizes().largestWithin ({ hostBox.getWidth(), hostBox.getHeight() }, getTransform().mat00);
    while (size.y > minHeight && ! fitsBox (size))
        size = editorSizes().sizeForHeight (size.y - 1);

    const juce::ScopedValueSetter<bool> hostsSize (fitting, true);
    setSize (size.x, size.y);
}

void TumbaloProcessorEditor::parentHierarchyChanged()
{
    // Once on screen, the first picture is drawn at the next turn of the message loop rather than
    // at JUCE's next repaint tick: a host that pumps our messages from its idle calls (VST2) would
    // otherwise show the window empty for one more of its idle periods.
    if (firstPictureAsked || getPeer() == nullptr)
        return;

    firstPictureAsked = true;
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<TumbaloProcessorEditor> (this)]
    {
        if (safeThis != nullptr)
            if (auto* peer = safeThis->getPeer())
                peer->performAnyPendingRepaintsNow();
    });
}

void TumbaloProcessorEditor::timerCallback()
{
    audioProcessor.saveGlobalSettings();
    stopTimer();
}
