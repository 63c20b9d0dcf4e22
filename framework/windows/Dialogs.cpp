#include "framework/windows/Dialogs.h"

#include <memory>

namespace corvel::Dialogs
{
namespace
{
/** Ties a box to its parent: deleting the parent deletes the box, whose modal callback then ends
    without running the caller's function. */
class BoxOwner : private juce::ComponentListener
{
public:
    explicit BoxOwner (juce::Component& p) : parent (&p)
    {
        p.addComponentListener (this);
    }

    ~BoxOwner() override
    {
        if (auto* p = parent.getComponent())
            p->removeComponentListener (this);
    }

    void setBox (juce::Component* b) { box = b; }

    bool parentExists() const { return parent != nullptr; }

private:
    void componentBeingDeleted (juce::Component& c) override
    {
        c.removeComponentListener (this);
        parent = nullptr;
        // The modal manager stops owning a box that is deleted while it waits, and then ends its
        // callback with the result 0.
        delete box.getComponent();
    }

    juce::Component::SafePointer<juce::Component> parent;
    juce::Component::SafePointer<juce::Component> box;
};

enum class Kind { message, confirm };

bool show (Kind kind, juce::Component& parent, const juce::String& title, const juce::String& text,
           std::function<void()> function)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto owner = std::make_shared<BoxOwner> (parent);

    // The box is made exactly as JUCE's asynchronous alert functions make it, but here, so that its
    // life can be tied to the parent's.
    auto& lookAndFeel = parent.getLookAndFeel();
    std::unique_ptr<juce::AlertWindow> box (
        kind == Kind::confirm
            ? lookAndFeel.createAlertWindow (title, text, TRANS ("OK"), TRANS ("Cancel"), {},
                                             juce::MessageBoxIconType::QuestionIcon, 2, &parent)
            : lookAndFeel.createAlertWindow (title, text, TRANS ("OK"), {}, {},
                                             juce::MessageBoxIconType::WarningIcon, 1, &parent));
    if (box == nullptr)
        return false;

    box->setLookAndFeel (&lookAndFeel);
    owner->setBox (box.get());

    auto callback = juce::ModalCallbackFunction::create (
        [owner, kind, function = std::move (function)] (int result)
        {
            if (! owner->parentExists() || function == nullptr)
                return;

            if (kind == Kind::confirm && result == 0)
                return;

            function();
        });

    box->enterModalState (true, callback, true);
    box.release();
    return true;
}
} // namespace

bool message (juce::Component& parent, const juce::String& title, const juce::String& text,
              std::function<void()> onClose)
{
    return show (Kind::message, parent, title, text, std::move (onClose));
}

void confirm (juce::Component& parent, const juce::String& title, const juce::String& text,
              std::function<void()> onConfirm)
{
    show (Kind::confirm, parent, title, text, std::move (onConfirm));
}
} // namespace corvel::Dialogs
