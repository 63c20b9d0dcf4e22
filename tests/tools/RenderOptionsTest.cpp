/*
 * Runs RenderOptions::parse on command lines split at spaces, with a fixed working folder, then
 * checks the parsed fields, the sample count derived from them, both ends of each range and the
 * error text of each refusal. Relative file names are resolved against that folder. Several tests
 * reuse one RenderOptions object across parse calls, and getUsage is checked for the option names
 * and the warnings a script author needs.
 */
#include <gtest/gtest.h>

#include "tools/render/RenderOptions.h"

namespace
{
// Matches the folder string passed to parse below, so expected paths can be built from it.
const juce::File workingFolder ("/work/folder");

// parse takes its arguments as std::string byte strings, so each token is converted here.
std::vector<std::string> argumentBytes (const juce::StringArray& arguments)
{
    std::vector<std::string> bytes;
    for (const auto& argument : arguments)
        bytes.push_back (argument.toStdString());
    return bytes;
}

// Splits at single spaces with no quote characters, so no test argument can contain a space; the
// working folder is always /work/folder.
juce::Result parse (const juce::String& commandLine, RenderOptions& options)
{
    return RenderOptions::parse (argumentBytes (juce::StringArray::fromTokens (commandLine, " ", "")), "/work/folder", options);
}
} // namespace

TEST (RenderOptions, DefaultsAreEightSecondsAt120BpmInFourFour)
{
    RenderOptions options;
    // Only --plugin and --out are given, so every other field shows its default.
    ASSERT_TRUE (parse ("--plugin Tumbalo.so --out demo.wav", options).wasOk());
    EXPECT_EQ (options.plugin, workingFolder.getChildFile ("Tumbalo.so"));
    EXPECT_EQ (options.outFile, "/work/folder/demo.wav");
    EXPECT_EQ (options.seconds, 8.0);
    EXPECT_EQ (options.bpm, 120.0);
    EXPECT_EQ (options.numerator, 4);
    EXPECT_EQ (options.denominator, 4);
    EXPECT_EQ (options.sampleRate, 44100);
    EXPECT_EQ (options.numChannels, 2);
    EXPECT_TRUE (options.playing);
    EXPECT_FALSE (options.infoOnly);
    EXPECT_TRUE (options.hostAcceptsResize);
    EXPECT_EQ (options.instances, 1);
    // Eight seconds at 44100 Hz gives 8 × 44100 = 352800 samples, which at 120 bpm in 4/4 is 16
    // quarters, or four bars.
    EXPECT_EQ (options.getTotalSamples(), 352800);

    EXPECT_TRUE (options.renderThreadIsAudioThread);

    // The same object is parsed again; this line has no --out, but --editor gives the run
    // something to do, and decline is accepted for a .clap plugin.
    ASSERT_TRUE (parse ("--plugin Tumbalo.clap --editor 1 --host-resize decline", options).wasOk());
    EXPECT_FALSE (options.hostAcceptsResize);

    ASSERT_TRUE (parse ("--plugin Tumbalo.clap --out o.wav --audio-thread-check no", options).wasOk());
    // --audio-thread-check no clears renderThreadIsAudioThread, which was true by default above.
    EXPECT_FALSE (options.renderThreadIsAudioThread);
}

TEST (RenderOptions, FileNamesAreReadFromTheWorkingFolderWhateverTheyBeginWith)
{
    // A leading tilde is not expanded to a home folder: only an absolute path escapes the working
    // folder.
    struct Case { const char* name; const char* path; };
    const Case cases[] { { "~.wav", "/work/folder/~.wav" }, { "~root/x.wav", "/work/folder/~root/x.wav" },
                         { "sub/a.wav", "/work/folder/sub/a.wav" }, { "/abs/a.wav", "/abs/a.wav" } };
    for (const auto& c : cases)
    {
        RenderOptions options;
        ASSERT_TRUE (parse (juce::String ("--plugin Tumbalo.so --out ") + c.name, options).wasOk()) << c.name;
        EXPECT_EQ (options.outFile, c.path) << c.name;
    }
}

TEST (RenderOptions, ReadsEveryOption)
{
    RenderOptions options;
    // Every option at a non-default value; --note takes a start sample, a note number and a length
    // in samples, and --param takes an id and a value from 0 to 1.
    const auto result = parse ("--plugin /abs/Tumbalo.clap --out out.wav --seconds 1.5 --bpm 97.5 --sig 7/8 --rate 96000 "
                               "--block 17 --channels 1 --stopped --note 0:60:100 --note 44100:62:1 --midi in.mid "
                               "--param 3=0.25 --param 27=1 --save-state s.bin --load-state l.bin --instances 16",
                               options);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (options.plugin, juce::File ("/abs/Tumbalo.clap"));
    EXPECT_EQ (options.seconds, 1.5);
    EXPECT_EQ (options.bpm, 97.5);
    EXPECT_EQ (options.numerator, 7);
    EXPECT_EQ (options.denominator, 8);
    EXPECT_EQ (options.sampleRate, 96000);
    EXPECT_EQ (options.blockSize, 17);
    EXPECT_EQ (options.numChannels, 1);
    EXPECT_FALSE (options.playing);
    // The notes keep command-line order, so index 1 is the note given second.
    ASSERT_EQ (options.notes.size(), 2u);
    EXPECT_EQ (options.notes[1].startSample, 44100);
    EXPECT_EQ (options.notes[1].noteNumber, 62);
    EXPECT_EQ (options.notes[1].lengthInSamples, 1);
    // --midi and --load-state are compared as juce::File, while --out and --save-state compare
    // equal to plain path strings.
    EXPECT_EQ (options.midiFile, workingFolder.getChildFile ("in.mid"));
    ASSERT_EQ (options.parameters.size(), 2u);
    EXPECT_EQ (options.parameters[0].id, "3");
    EXPECT_EQ (options.parameters[0].value, 0.25);
    EXPECT_EQ (options.parameters[1].id, "27");
    EXPECT_EQ (options.parameters[1].value, 1.0);
    EXPECT_EQ (options.saveStateFile, "/work/folder/s.bin");
    EXPECT_EQ (options.loadStateFile, workingFolder.getChildFile ("l.bin"));
    EXPECT_EQ (options.instances, 16);
    // 1.5 s × 96000 Hz = 144000 samples.
    EXPECT_EQ (options.getTotalSamples(), 144000);
}

TEST (RenderOptions, HostChangesWhileTheEditorShowsAreReadInOrder)
{
    RenderOptions options;
    // --param and --editor-param values go to separate lists, and the editor changes keep
    // command-line order.
    const auto result = parse ("--plugin a.so --editor 2 --param 27=0 --editor-param 27=1 --editor-param 26=0.5", options);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    ASSERT_EQ (options.parameters.size(), 1u);
    ASSERT_EQ (options.editorParameters.size(), 2u);
    EXPECT_EQ (options.editorParameters[0].id, "27");
    EXPECT_EQ (options.editorParameters[0].value, 1.0);
    EXPECT_EQ (options.editorParameters[1].id, "26");
    EXPECT_EQ (options.editorParameters[1].value, 0.5);

    // A value above 1 and an empty id are both refused, each with a message naming --editor-param.
    for (const auto* bad : { "--plugin a.so --editor 2 --editor-param 27=2", "--plugin a.so --editor 2 --editor-param =1" })
    {
        RenderOptions refused;
        const auto r = parse (bad, refused);
        EXPECT_TRUE (r.failed()) << bad;
        EXPECT_TRUE (r.getErrorMessage().contains ("--editor-param")) << r.getErrorMessage();
    }
    EXPECT_TRUE (RenderOptions::getUsage().contains ("--editor-param"));
}

TEST (RenderOptions, AnEditorDrivenByInputLastsUntilToldAndTheRenderPlaysOnAfterIt)
{
    RenderOptions options;
    // --editor input keeps the editor open until told; with --seconds 2 the render still lasts 2 ×
    // 44100 = 88200 samples.
    const auto result = parse ("--plugin a.so --out o.wav --seconds 2 --editor input --editor-openings 2 --screenshot s.png", options);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (options.editorUntilInput);
    // showsEditor is true in input mode as well as for a timed --editor.
    EXPECT_TRUE (options.showsEditor());
    EXPECT_EQ (options.editorOpenings, 2);
    EXPECT_EQ (options.getTotalSamples(), 88200);

    // Without --seconds the render ends with the editor's last closing.
    RenderOptions untilClosed;
    // --editor-scale, --screenshot and --save-state are all accepted alongside input mode.
    ASSERT_TRUE (parse ("--plugin a.so --editor input --editor-scale 2 --screenshot s.png --save-state s.bin", untilClosed).wasOk());
    EXPECT_TRUE (untilClosed.showsEditor());
    EXPECT_EQ (untilClosed.getTotalSamples(), 0);

    RenderOptions timed;
    ASSERT_TRUE (parse ("--plugin a.so --editor 2", timed).wasOk());
    // A number after --editor leaves editorUntilInput false.
    EXPECT_FALSE (timed.editorUntilInput);

    // The mode word is case-sensitive, and input mode cannot be combined with --baseline or
    // --host-window-only.
    for (const auto* bad : { "--plugin a.so --editor Input", "--plugin a.so --editor input --baseline",
                              "--plugin a.so --editor input --host-window-only" })
    {
        RenderOptions refused;
        const auto r = parse (bad, refused);
        EXPECT_TRUE (r.failed()) << bad;
        EXPECT_TRUE (r.getErrorMessage().contains ("--editor")) << r.getErrorMessage();
    }
    EXPECT_TRUE (RenderOptions::getUsage().contains ("--editor input"));
}

TEST (RenderOptions, InfoAndSaveStateNeedNoOutputFile)
{
    // Each line has work other than writing audio, so the missing --out is accepted, and --help
    // needs not even --plugin; a bare --plugin is refused below with Nothing to do.
    for (const auto* line : { "--plugin a.so --info", "--plugin a.so --save-state s.bin", "--plugin a.so --editor 2",
                              "--plugin a.so --editor input", "--help" })
    {
        RenderOptions options;
        const auto result = parse (line, options);
        EXPECT_TRUE (result.wasOk()) << line << ": " << result.getErrorMessage();
    }
}

TEST (RenderOptions, AcceptsTheLimitsOfEveryRange)
{
    // Both ends of each range are accepted: rate 8000 to 384000, block 1 to 65536, bpm 1 to 999,
    // signature parts up to 64, note length up to the largest int, param value 0 to 1, editor 1 to
    // 3600 and instances 1 to 64.
    for (const auto* extra : { "--rate 8000", "--rate 384000", "--block 1", "--block 65536", "--bpm 1", "--bpm 999",
                               "--seconds 3600", "--sig 1/1", "--sig 64/64", "--note 0:0:1", "--note 0:127:2147483647",
                               "--param 0=0", "--param Master=1", "--channels 2", "--editor 3600", "--editor 1 --editor-openings 1000",
                               "--editor 1 --editor-scale 0.5", "--editor 1 --editor-scale 2", "--editor 1 --screenshot s.png",
                               "--editor 1 --baseline", "--editor 1 --host-window-only", "--editor 1 --host-resize accept", "--editor 1 --host-resize decline",
                               "--instances 1", "--instances 64", "--reader-wait 0", "--reader-wait 3600" })
    {
        RenderOptions options;
        // CLAP: every option's every value applies to it (--host-resize decline is CLAP's only).
        const auto result = parse (juce::String ("--plugin a.clap --out o.wav ") + extra, options);
        EXPECT_TRUE (result.wasOk()) << extra << ": " << result.getErrorMessage();
    }
}

TEST (RenderOptions, RefusesBadArgumentsWithAMessageNamingThem)
{
    struct Case { const char* arguments; const char* messagePart; };
    // Each case holds one fault, and the message must contain the given text. Integer options take
    // whole decimals only, so 44100.5, hex notation and 12abc fail. --seconds 0.00001 at 44100 Hz
    // is 0.441 samples, hence shorter than one sample. A note may not start at the largest int
    // even with length 1. --load-state and --state-xml exclude each other, as do --baseline and
    // --host-window-only, and options that act only on the editor need --editor.
    const Case cases[] = {
        { "--out o.wav", "--plugin" },
        { "--plugin a.so", "Nothing to do" },
        { "--plugin a.so --out o.wav --frobnicate", "--frobnicate" },
        { "--plugin a.so --out o.wav --block 0", "--block" },
        { "--plugin a.so --out o.wav --block 65537", "--block" },
        { "--plugin a.so --out o.wav --block -4", "--block" },
        { "--plugin a.so --out o.wav --block 12abc", "--block" },
        { "--plugin a.so --out o.wav --rate 7999", "--rate" },
        { "--plugin a.so --out o.wav --rate 384001", "--rate" },
        { "--plugin a.so --out o.wav --rate 44100.5", "--rate" },
        { "--plugin a.so --out o.wav --rate 0x10000", "--rate" },
        { "--plugin a.so --out o.wav --seconds 0", "--seconds" },
        { "--plugin a.so --out o.wav --seconds -1", "--seconds" },
        { "--plugin a.so --out o.wav --seconds nan", "--seconds" },
        { "--plugin a.so --out o.wav --seconds inf", "--seconds" },
        { "--plugin a.so --out o.wav --seconds 1e400", "--seconds" },
        { "--plugin a.so --out o.wav --seconds 3600.5", "--seconds" },
        { "--plugin a.so --out o.wav --seconds 0.00001", "shorter than one sample" },
        { "--plugin a.so --out o.wav --bpm 0", "--bpm" },
        { "--plugin a.so --out o.wav --bpm 1000", "--bpm" },
        { "--plugin a.so --out o.wav --sig 4", "--sig" },
        { "--plugin a.so --out o.wav --sig 4/3", "--sig" },
        { "--plugin a.so --out o.wav --sig 0/4", "--sig" },
        { "--plugin a.so --out o.wav --sig 4/128", "--sig" },
        { "--plugin a.so --out o.wav --sig 4/4/4", "--sig" },
        { "--plugin a.so --out o.wav --channels 0", "--channels" },
        { "--plugin a.so --out o.wav --channels 3", "--channels" },
        { "--plugin a.so --out o.wav --note 1:60", "--note" },
        { "--plugin a.so --out o.wav --note -1:60:10", "--note" },
        { "--plugin a.so --out o.wav --note 0:128:10", "--note" },
        { "--plugin a.so --out o.wav --note 0:60:0", "--note" },
        { "--plugin a.so --out o.wav --note 2147483647:60:1", "--note" },
        { "--plugin a.so --out o.wav --param 3", "--param" },
        { "--plugin a.so --out o.wav --param =0.5", "--param" },
        { "--plugin a.so --out o.wav --param 3=1.01", "--param" },
        { "--plugin a.so --out o.wav --param 3=-0.1", "--param" },
        { "--plugin a.so --out o.wav --param 3=", "--param" },
        { "--plugin a.so --out o.wav --seconds", "needs a value" },
        { "--plugin a.so --out o.wav --out p.wav", "more than once" },
        { "--plugin a.so --out o.wav --load-state a --state-xml b", "--load-state and --state-xml" },
        { "--plugin a.so --out o.wav --instances 0", "--instances" },
        { "--plugin a.so --out o.wav --instances 65", "--instances" },
        { "--plugin a.so --out o.wav --editor 0", "--editor" },
        { "--plugin a.so --out o.wav --editor 3601", "--editor" },
        { "--plugin a.so --out o.wav --editor 1 --editor-openings 0", "--editor-openings" },
        { "--plugin a.so --out o.wav --editor 1 --editor-openings 1001", "--editor-openings" },
        { "--plugin a.so --out o.wav --editor 1 --editor-scale 0.49", "--editor-scale" },
        { "--plugin a.so --out o.wav --editor 1 --editor-scale 2.01", "--editor-scale" },
        { "--plugin a.so --out o.wav --editor 1 --screenshot s.jpg", ".png" },
        { "--plugin a.so --out o.wav --screenshot s.png", "need --editor" },
        { "--plugin a.so --out o.wav --editor-scale 1", "need --editor" },
        { "--plugin a.so --out o.wav --editor-openings 2", "need --editor" },
        { "--plugin a.so --out o.wav --baseline", "need --editor" },
        { "--plugin a.so --out o.wav --host-resize accept", "need --editor" },
        { "--plugin a.so --out o.wav --editor 1 --host-resize maybe", "--host-resize" },
        // The VST2 hosting agrees to every resize request: a decline it cannot honour is refused.
        { "--plugin a.so --out o.wav --editor 1 --host-resize decline", "CLAP only" },
        { "--plugin a.so --out o.wav --audio-thread-check sometimes", "--audio-thread-check" },
        { "--plugin a.so --out o.wav --editor 1 --baseline --screenshot s.png", "never opens the editor" },
        { "--plugin a.so --out o.wav --editor 1 --baseline --editor-openings 2", "never opens the editor" },
        { "--plugin a.so --out o.wav --host-window-only", "need --editor" },
        { "--plugin a.so --out o.wav --editor 1 --host-window-only --editor-scale 2", "--host-window-only never opens the editor" },
        { "--plugin a.so --out o.wav --editor 1 --baseline --host-window-only", "give one of them" },
        { "--plugin a.so --out o.wav --editor stdout", "--editor" },
        { "--plugin a.so --out o.wav --reader-wait -1", "--reader-wait" },
        { "--plugin a.so --out o.wav --reader-wait 3601", "--reader-wait" },
        { "--plugin a.so --out o.wav --reader-wait soon", "--reader-wait" },
    };

    for (const auto& c : cases)
    {
        // A fresh object for each case, so no field carries over from an earlier case.
        RenderOptions options;
        const auto result = parse (c.arguments, options);
        // ASSERT stops at the first case that parse accepts, since such a result has no error
        // message to check.
        ASSERT_TRUE (result.failed()) << c.arguments;
        EXPECT_TRUE (result.getErrorMessage().contains (c.messagePart)) << c.arguments << " gave: " << result.getErrorMessage();
    }
}

TEST (RenderOptions, AFifoOutputWaitsTenSecondsForItsReaderUnlessTold)
{
    RenderOptions options;
    ASSERT_TRUE (parse ("--plugin a.so --out o.wav", options).wasOk());
    // With no --reader-wait the wait defaults to 10 seconds, and the usage text must say so.
    EXPECT_EQ (options.readerWaitSeconds, 10.0);
    ASSERT_TRUE (parse ("--plugin a.so --out o.wav --reader-wait 0.5", options).wasOk());
    EXPECT_EQ (options.readerWaitSeconds, 0.5);
    EXPECT_TRUE (RenderOptions::getUsage().contains ("default 10"));
}

TEST (RenderOptions, TheScreenshotsFirstPictureLiesNextToTheNameGiven)
{
    RenderOptions options;
    ASSERT_TRUE (parse ("--plugin a.so --editor 1 --screenshot pictures/shot.png", options).wasOk());
    // The suffix -first-frame goes before the extension, and the relative folder is resolved
    // against the working folder.
    EXPECT_EQ (options.getFirstFrameFile(), "/work/folder/pictures/shot-first-frame.png");
    ASSERT_TRUE (parse ("--plugin a.so --editor 1", options).wasOk());
    // The same object, parsed again without --screenshot, gives an empty name, so nothing of the
    // earlier picture name remains.
    EXPECT_EQ (options.getFirstFrameFile(), "");
}

// The first picture's name adds 12 bytes to the one given: a name the file system takes can make
// one it does not, and the message names the option whose name is too long.
TEST (RenderOptions, AScreenshotNameWhoseFirstPictureNameIsTooLongIsRefusedByName)
{
    struct Case { size_t nameBytes; bool accepted; };
    // 243 + 12 = 255 bytes is the longest first-picture name accepted; 244 gives 256 and is
    // refused.
    for (const auto& c : { Case { 243, true }, Case { 244, false }, Case { 255, false } })
    {
        // The name is nameBytes long: nameBytes - 4 letters followed by the four bytes of .png.
        const auto name = std::string (c.nameBytes - 4, 's') + ".png";
        RenderOptions options;
        // parse is called directly with a brace list, so the name reaches it as one argument.
        const auto result = RenderOptions::parse ({ "--plugin", "a.clap", "--editor", "1", "--screenshot", name }, "/work/folder", options);
        EXPECT_EQ (result.wasOk(), c.accepted) << c.nameBytes << " bytes: " << result.getErrorMessage();
        if (! c.accepted)
        {
            // The message must lead with the option and state the 243-byte limit.
            EXPECT_TRUE (result.getErrorMessage().startsWith ("--screenshot ")) << result.getErrorMessage();
            EXPECT_TRUE (result.getErrorMessage().contains ("first picture")) << result.getErrorMessage();
            EXPECT_TRUE (result.getErrorMessage().contains ("at most 243 bytes")) << result.getErrorMessage();
        }
    }
}

TEST (RenderOptions, AnEmptyFileNameIsRefused)
{
    RenderOptions options;
    // An empty --plugin value is refused even though --info needs no other file.
    const auto result = RenderOptions::parse ({ "--plugin", "", "--info" }, "/work/folder", options);
    EXPECT_TRUE (result.failed());
}

TEST (RenderOptions, UsageNamesEveryOption)
{
    const auto usage = RenderOptions::getUsage();
    // Only the presence of each option name is checked, not what the usage text says about it.
    for (const auto* option : { "--plugin", "--out", "--seconds", "--bpm", "--sig", "--rate", "--block", "--channels", "--stopped",
                                "--note", "--midi", "--param", "--save-state", "--load-state", "--state-xml", "--info", "--help",
                                "--reader-wait" })
        EXPECT_TRUE (usage.contains (option)) << option;
}

// What a script author must know before comparing renders, and which option is one format's only.
TEST (RenderOptions, UsageSaysThatHitsVaryAndThatDecliningResizesIsForClapOnly)
{
    // Read as words, whatever the line breaks.
    const auto words = RenderOptions::getUsage().removeCharacters (" \n");
    // The expected phrases are written without spaces so they match the stripped text.
    EXPECT_TRUE (words.contains ("eachhitvariesslightlyinlevelandtuning")) << RenderOptions::getUsage();
    EXPECT_TRUE (words.contains ("declineisforCLAPonly")) << RenderOptions::getUsage();
}
