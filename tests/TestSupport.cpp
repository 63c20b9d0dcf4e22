#include "TestSupport.h"

#include <cstdlib>

namespace tumbalo::test
{
juce::File useFreshDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("tumbalo-test-data", "", false);
    folder.createDirectory();
    ::setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}
} // namespace tumbalo::test
