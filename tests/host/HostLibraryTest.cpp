/*
 * Checks what loading a deliverable does on its own and how the render tool rejects bad input.
 * dlopen of the library must start no thread, create no file under the data folder, and leave only
 * the format's entry point exported. The tool must exit with 2 for bad arguments and 1 for a file
 * that is not a usable plug-in, naming the problem on stderr and writing no output.
 */
#include "HostTestSupport.h"
#include "TestPaths.h"

#include <dlfcn.h>

using namespace tumbalo::host;

namespace
{
int countThreads()
{
    // On Linux each thread of the process appears as one directory under /proc/self/task.
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

// A host scans many plug-ins by loading each library: static initialisers must not start threads,
// touch the user's data or do other heavy work before the host asks for an instance.
TEST_P (HostDeliverable, LoadingTheLibraryStartsNoThreadAndWritesNoFile)
{
    const juce::File dataFolder (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
    // The test environment must point XDG_DATA_HOME at an existing folder. Entries beneath it are
    // counted recursively, so any new file or folder shows up, though changed contents do not.
    ASSERT_TRUE (dataFolder.isDirectory());
    const auto filesBefore = dataFolder.findChildFiles (juce::File::findFilesAndDirectories, true).size();
    const auto threadsBefore = countThreads();

    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here. RTLD_LOCAL keeps
    // the library's symbols away from later loads.
    auto* library = ::dlopen (deliverable().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << ::dlerror();

    EXPECT_EQ (countThreads(), threadsBefore);
    EXPECT_EQ (dataFolder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), filesBefore);

    // The expected entry point depends on the format: clap_entry for CLAP, VSTPluginMain
    // otherwise.
    const auto* entry = ::dlsym (library, format() == "CLAP" ? "clap_entry" : "VSTPluginMain");
    EXPECT_NE (entry, nullptr);
    // Our own JUCE is never handed out: a host that loads another JUCE plug-in keeps its own.
    EXPECT_EQ (::dlsym (library, "_ZN4juce6String8fromUTF8EPKci"), nullptr);
    EXPECT_EQ (::dlsym (library, "createPluginFilter"), nullptr);

    // dlclose returns 0 on success.
    EXPECT_EQ (::dlclose (library), 0);
}

TEST_P (HostDeliverable, ToolRefusesBadArgumentsWithExitStatusTwo)
{
    // messagePart must appear on stderr, so each refusal names the option or value at fault.
    struct Case { juce::StringArray extra; const char* messagePart; };
    const Case cases[] = {
        { { "--block", "0" }, "--block" },
        { { "--rate", "7999" }, "--rate" },
        { { "--rate", "400000" }, "--rate" },
        { { "--seconds", "abc" }, "--seconds" },
        { { "--sig", "3/5" }, "--sig" },
        { { "--channels", "3" }, "--channels" },
        { { "--note", "10:60" }, "--note" },
        { { "--frobnicate" }, "--frobnicate" },
        { { "--param", "no-such-parameter=0.5" }, "no-such-parameter" },
    };

    TemporaryFolder temp;
    const auto out = temp.getFile ("never.wav");
    for (const auto& c : cases)
    {
        // The base arguments are valid on their own. Entries 4 and 5 are the default "--seconds"
        // pair.
        juce::StringArray arguments { "--plugin", deliverable().getFullPathName(), "--out", out.getFullPathName(), "--seconds", "0.1" };
        // For the --seconds case the default pair is removed, so the bad value is the only
        // --seconds given.
        if (c.extra[0] == "--seconds")
            arguments.removeRange (4, 2);
        arguments.addArray (c.extra);

        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 2) << c.extra.joinIntoString (" ") << ": " << run.err;
        EXPECT_TRUE (run.err.contains (c.messagePart)) << run.err;
        // The output must not exist, so a refusal comes before anything is written.
        EXPECT_FALSE (out.exists()) << c.extra.joinIntoString (" ");
    }
}

TEST_P (HostDeliverable, ToolSaysWhatIsWrongWithAPluginFileThatIsNoPlugin)
{
    TemporaryFolder temp;
    // Each bad file takes the deliverable's own extension, so the tool cannot reject it by name
    // and must inspect it.
    const auto extension = deliverable().getFileExtension();

    const auto text = temp.getFile ("text" + extension);
    ASSERT_TRUE (text.replaceWithText ("not a library"));
    const auto empty = temp.getFile ("empty" + extension);
    ASSERT_TRUE (empty.create().wasOk());
    const auto otherLibrary = temp.getFile ("other" + extension);
    ASSERT_TRUE (juce::File (TUMBALO_NOT_A_PLUGIN_PATH).copyFileTo (otherLibrary));
    const auto missing = temp.getFile ("missing" + extension);
    const auto folder = temp.getFile ("folder" + extension);
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // The five cases are plain text, an empty file, a library that is no plug-in, a path that does
    // not exist, and a folder. Each must exit with 1, name its full path, and print nothing to
    // stdout.
    for (const auto& file : { text, empty, otherLibrary, missing, folder })
    {
        const auto run = runTool ({ "--plugin", file.getFullPathName(), "--info" });
        EXPECT_EQ (run.exitCode, 1) << file.getFileName() << ": " << run.err;
        EXPECT_TRUE (run.err.contains (file.getFullPathName())) << file.getFileName() << ": " << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << run.out;
    }
}

TEST (HostTool, RefusesAFileOfNoKnownPluginFormat)
{
    TemporaryFolder temp;
    const auto wrongEnding = temp.getFile ("Tumbalo.dll");
    // A working VST2 library under a .dll name, so only its file ending can be the reason for the
    // refusal.
    ASSERT_TRUE (getVst2Deliverable().copyFileTo (wrongEnding));

    const auto run = runTool ({ "--plugin", wrongEnding.getFullPathName(), "--info" });
    EXPECT_EQ (run.exitCode, 1) << run.err;
    EXPECT_TRUE (run.err.contains ("Not a plug-in file")) << run.err;
}

TEST (HostTool, HelpListsTheOptionsAndSucceeds)
{
    const auto run = runTool ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.out.contains ("--plugin"));
    EXPECT_TRUE (run.out.contains ("--state-xml"));
}
