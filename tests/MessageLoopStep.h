#pragma once

// JUCE's own one-message step of the message loop (juce_linux_Messaging.cpp; its modal loops are
// compiled out), which the tests run by hand. JUCE declares it only in a header of its plug-in
// client, which a test may have included before this one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wredundant-decls"
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#pragma GCC diagnostic pop
