#include "editor/TumbaloProcessorEditor.h"

#include "processor/TumbaloAudioProcessor.h"

TumbaloProcessorEditor::TumbaloProcessorEditor (TumbaloAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    // The look-and-feel also draws the corner resizer.
    setLookAndFeel (&audioProcessor.lookAndFeel());
    constrainer.setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    constrainer.setFixedAspectRatio (aspectRatio);
    setConstrainer (&constrainer);
    setResizable (true, true);

    // Truncated, as the stored scale gives it: 1.25 opens at 1143 x 731.
    const auto scale = juce::jlimit (0.5, 2.0, audioProcessor.windowSize);
    setSize ((int) (baseWidth * scale), (int) (baseHeight * scale));
    setOpaque (true);

    window = std::make_unique<TumbaloPluginWindow> (audioProcessor, *this);
    addAndMakeVisible (*window);
    resized();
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

bool TumbaloProcessorEditor::requestSize (int width, int height)
{
    if (width == getWidth() && height == getHeight())
        return true;

    auto* sizer = findParentComponentOfClass<HostWindowSizer>();
    if (sizer == nullptr)
        sizer = audioProcessor.getVst2WindowSizer();

    // With no host around the editor (shown on its own) there is nobody to ask.
    if (sizer != nullptr && ! sizer->askHostForEditorSize (*this, width, height))
        return false;

    setSize (width, height);
    return true;
}

void TumbaloProcessorEditor::HostFirstConstrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    if (auto* editor = dynamic_cast<TumbaloProcessorEditor*> (&component))
    {
        if (editor->requestSize (bounds.getWidth(), bounds.getHeight()))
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

void TumbaloProcessorEditor::resized()
{
    if (window == nullptr)
        return;

    const auto scale = scaleForWidth (getWidth());
    audioProcessor.windowSize = scale;
    window->setBounds (0, 0, baseWidth, baseHeight);
    window->setTransform (juce::AffineTransform::scale ((float) scale));
    window->setTopLeftPosition (0, 0);

    // A burst of size changes (a drag) saves once, 1.5 s after its first change.
    if (! isTimerRunning())
        startTimer (saveSizeDelayMs);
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
