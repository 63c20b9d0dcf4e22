#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel
{
/**
    The scrolled content of the notifications panel: one 64-pixel entry per notification, in the
    order added. It draws nothing itself.

    Threads: message thread only.
*/
class NotificationList : public juce::Component
{
public:
    static constexpr int entryHeight = 64;

    /** One notification: bold title, text, an icon chosen by its type, and an optional link. */
    class NotificationEntry : public juce::Component
    {
    public:
        static constexpr juce::uint32 textColour = 0xff202020;

        NotificationEntry();
        ~NotificationEntry() override;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        void setContent (const juce::String& title, const juce::String& text, const juce::String& link,
                         const juce::String& type);

        /** True when a press on the entry opens its link. */
        bool hasOpenableLink() const;

        const juce::String& getLink() const noexcept { return link; }
        const juce::AttributedString& getText() const noexcept { return text; }
        const juce::Drawable* getIcon() const noexcept { return icon.get(); }
        /** "download", "mehblank" or "newspaper": which embedded icon the type chose. */
        const juce::String& getIconName() const noexcept { return iconName; }
        bool isHovered() const noexcept { return hovered; }

        bool lastEntry = true;
        /** Called with the link when a press should open it. */
        std::function<void (const juce::String&)> onOpenLink;

    private:
        bool hovered = false;
        juce::AttributedString text;
        std::unique_ptr<juce::Drawable> icon;
        juce::String iconName;
        juce::String link;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationEntry)
    };

    NotificationList();
    ~NotificationList() override;

    void paint (juce::Graphics&) override;

    juce::OwnedArray<NotificationEntry> entries;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationList)
};
} // namespace corvel
