// The notifications server's reply, as the notifications thread keeps and reads it.
#include "tests/fuzz/FuzzSupport.h"

#include "framework/notifications/PluginNotifications.h"
#include "framework/settings/GlobalSettings.h"

#include <cstring>

using namespace tumbalo::fuzz;
using corvel::PluginNotifications;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    writeInput (juce::File (GlobalSettings().getNotificationsCacheFile()), data, size);

    // Never started, so it never reaches the network.
    PluginNotifications notifications ("tumbalo");
    notifications.parseNotifications();

    const auto* list = notifications.getLatestNotifications();
    require (list != nullptr, "no notification list was published");
    require (list->size() == notifications.getNumNotifications(), "the count disagrees with the list");

    for (const auto& notice : *list)
    {
        require (notice.link.startsWith (PluginNotifications::siteAddress), "a notice links outside the maker's site");
        require (notice.title.length() < 1024 && notice.text.length() < 4096, "a notice text is unbounded");
    }

    // The same bytes as a version or an endpoint, given as valid text as the readers always get it.
    const auto* chars = reinterpret_cast<const char*> (data);

    if (size < 4096 && std::memchr (chars, 0, size) == nullptr && juce::CharPointer_UTF8::isValidString (chars, (int) size))
    {
        const auto text = juce::String::fromUTF8 (chars, (int) size);
        PluginNotifications::isNewerVersion (text, JucePlugin_VersionString);
        const auto url = PluginNotifications::makeRequestUrl (text, "tumbalo");
        require (url.isEmpty() || url.toString (false).startsWithIgnoreCase ("http"), "a request would leave http(s)");
    }

    requireOutsideUntouched();
    return 0;
}
