/*
 * Parses the tool's command line into RenderOptions and supplies its usage text. parse resets the
 * options, then walks the arguments once, looking each option up in three tables: flags, options
 * whose value is text (read by strict number helpers), and options whose value is a file name kept
 * as raw bytes. Only --note, --param and --editor-param may appear more than once. After the loop,
 * rules that join several options are checked in order, and the first that fails is returned.
 * Input names become juce::File only once JUCE is known to read them as the kernel does; output
 * names stay byte strings.
 */
#include "RenderOptions.h"

#include "framework/files/AtomicFile.h"
#include "framework/files/LinkFollower.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

namespace
{
// Only plain decimal text: no spaces, no hexadecimal, no "inf" or "nan", nothing after the number.
bool isPlainNumberText (const juce::String& text, bool allowFraction)
{
    // Only characters a plain decimal can use are allowed, and at least one digit must be present.
    // This refuses "inf", "nan", hexadecimal and whitespace, which strtod or strtoll would accept.
    // Text such as "1e" or "1-" still passes here; the callers' full-length check refuses it.
    const auto allowed = allowFraction ? juce::String ("0123456789+-.eE") : juce::String ("0123456789+-");
    return text.isNotEmpty() && text.containsOnly (allowed) && text.containsAnyOf ("0123456789");
}

// Reads a base-10 integer into 64 bits and leaves result unchanged when the text is refused.
bool parseInteger (const juce::String& text, juce::int64& result)
{
    if (! isPlainNumberText (text, false))
        return false;

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    // errno is cleared first because strtoll only sets it on failure. ERANGE for a value outside
    // long long then refuses the text, rather than taking the clamped LLONG_MAX or LLONG_MIN.
    errno = 0;
    const auto value = std::strtoll (utf8.c_str(), &end, 10);
    // The end pointer must reach the end of the text, so "12+3" is refused although strtoll reads
    // a leading 12.
    if (errno != 0 || end != utf8.c_str() + utf8.size())
        return false;

    result = (juce::int64) value;
    return true;
}

// The fractional counterpart of parseInteger, with the same rule that result is untouched on
// failure.
bool parseNumber (const juce::String& text, double& result)
{
    if (! isPlainNumberText (text, true))
        return false;

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    errno = 0;
    const auto value = std::strtod (utf8.c_str(), &end);
    // ERANGE (1e400, say, which strtod returns as HUGE_VAL) and any non-finite result are refused.
    // A trailing "e" or sign leaves end short of the text and fails too.
    if (errno != 0 || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

bool isPowerOfTwo (int value) noexcept
{
    // value & (value - 1) clears the lowest set bit, so only a single set bit leaves zero: 8 & 7 =
    // 0, while 12 & 11 = 8. Zero and negatives are excluded before the test.
    return value > 0 && (value & (value - 1)) == 0;
}

juce::Result invalid (const juce::String& option, const juce::String& value, const juce::String& expectation)
{
    // Every value error has one shape: the option, the value in quotes, a colon, then what was
    // expected.
    return juce::Result::fail (option + " " + value.quoted() + ": " + expectation);
}

juce::Result parseIntegerInRange (const juce::String& option, const juce::String& text, juce::int64 minimum,
                                  juce::int64 maximum, const juce::String& what, int& result)
{
    juce::int64 value = 0;
    // The range is checked on the 64-bit value before the cast to int, so a value such as
    // 5000000000 is refused rather than wrapped.
    if (! parseInteger (text, value) || value < minimum || value > maximum)
        return invalid (option, text, "expected " + what + " from " + juce::String (minimum) + " to " + juce::String (maximum));

    result = (int) value;
    return juce::Result::ok();
}

// Fills numerator and denominator only when both parts pass; on failure both keep their earlier
// values.
juce::Result parseSignature (const juce::String& text, int& numerator, int& denominator)
{
    const auto expectation = "expected N/D with N from 1 to " + juce::String (RenderOptions::maximumNumerator)
                             + " and D a power of two from 1 to " + juce::String (RenderOptions::maximumDenominator);
    const auto parts = juce::StringArray::fromTokens (text, "/", "");
    juce::int64 n = 0, d = 0;
    // Bounds are checked on the 64-bit values before the int cast, so isPowerOfTwo only sees 1 to
    // maximumDenominator. 6/8 passes; 4/6 fails because 6 & 5 = 4.
    if (parts.size() != 2 || ! parseInteger (parts[0], n) || ! parseInteger (parts[1], d)
        || n < 1 || n > RenderOptions::maximumNumerator || d < 1 || d > RenderOptions::maximumDenominator
        || ! isPowerOfTwo ((int) d))
        return invalid ("--sig", text, expectation);

    numerator = (int) n;
    denominator = (int) d;
    return juce::Result::ok();
}

juce::Result parseNote (const juce::String& text, RenderOptions::Note& note)
{
    // A note is exactly three colon-separated plain integers; anything else fails with the first
    // message, before any range is tested.
    const auto parts = juce::StringArray::fromTokens (text, ":", "");
    juce::int64 start = 0, number = 0, length = 0;
    if (parts.size() != 3 || ! parseInteger (parts[0], start) || ! parseInteger (parts[1], number)
        || ! parseInteger (parts[2], length))
        return invalid ("--note", text, "expected SAMPLE:NOTE:LENGTH, three whole numbers");

    // start > INT_MAX - length is the overflow-free form of start + length > INT_MAX. With length
    // 10, the last start accepted is INT_MAX - 10. Both sides are 64-bit and start is already
    // non-negative, so the subtraction cannot overflow.
    if (start < 0 || length < 1 || number < 0 || number > 127
        || start > (juce::int64) std::numeric_limits<int>::max() - length)
        return invalid ("--note", text, "expected SAMPLE >= 0, NOTE from 0 to 127, LENGTH >= 1 samples, and the note must end before sample "
                                            + juce::String (std::numeric_limits<int>::max()));

    note = { start, (int) number, length };
    return juce::Result::ok();
}

// True when juce::String (and so juce::File) holds exactly these bytes: valid UTF-8, which it
// neither cuts short nor reads past.
bool keptByJuce (const std::string& bytes)
{
    // isValidString refuses malformed bytes. The round trip compares what juce::String keeps with
    // the original bytes, so any name JUCE would shorten or change fails.
    return juce::CharPointer_UTF8::isValidString (bytes.c_str(), (int) bytes.size())
           && juce::String::fromUTF8 (bytes.data(), (int) bytes.size()).toStdString() == bytes;
}

// The name as the system takes it: an absolute one as it is, a relative one below the working
// folder (as it is when the working folder is not known).
std::string absoluteName (const std::string& name, const std::string& workingFolder)
{
    // front() needs a non-empty name, and both callers refuse an empty one first. "x.wav" with
    // working folder /home/u gives /home/u/x.wav; with working folder "/" it gives /x.wav, not
    // //x.wav.
    if (name.front() == '/' || workingFolder.empty())
        return name;
    return workingFolder + (workingFolder.back() == '/' ? "" : "/") + name;
}

// True when juce::File would read the name otherwise than the kernel: it takes a ".." off with
// the folder before it (which may be a link to anywhere), drops "." parts, doubled and trailing
// slashes.
bool hasPartsJuceRewrites (const std::string& name)
{
    // A slash is appended so that a final "." or ".." part also matches: "/a/.." becomes "/a/../".
    // Doubled slashes and a trailing slash are sought in the name itself, and a lone "/" does not
    // count as trailing.
    const auto padded = name + "/";
    return padded.find ("/./") != std::string::npos || padded.find ("/../") != std::string::npos || name.find ("//") != std::string::npos
           || (name.size() > 1 && name.back() == '/');
}

// Writes target only on success. On failure it returns a message naming the option and the name,
// shown with escapes where the bytes are not UTF-8.
juce::Result readInputName (const char* option, const std::string& value, const std::string& workingFolder, juce::File& target)
{
    // Refused first: absoluteName reads the name's first byte.
    if (value.empty())
        return juce::Result::fail ("empty file name");

    auto name = absoluteName (value, workingFolder);
    // The name can still be relative only when the working folder was empty, because absoluteName
    // then returns it unchanged.
    if (name.front() != '/')
        return juce::Result::fail (juce::String (option) + " " + LinkFollower::printable (value) + ": the working folder cannot be found");

    if (! keptByJuce (name))
        return juce::Result::fail (juce::String (option) + " " + LinkFollower::printable (name)
                                   + ": the name is not UTF-8, and the tool reads files by UTF-8 names only (give it a link with one)");

    // Only names that JUCE would rewrite go through realpath, which resolves links before "..":
    // for /link/../x the result is x in the folder above link's target. realpath also needs every
    // part to exist, so a missing input of this kind fails here with the system's reason.
    if (hasPartsJuceRewrites (name))
    {
        char real[PATH_MAX];
        if (::realpath (name.c_str(), real) == nullptr)
            return juce::Result::fail (juce::String (option) + " " + LinkFollower::printable (name) + ": " + AtomicFile::describeError (errno));
        name = real;
        // The resolved name is checked again, because a link may lead into a folder whose name is
        // not UTF-8.
        if (! keptByJuce (name))
            return juce::Result::fail (juce::String (option) + " " + LinkFollower::printable (name)
                                       + ": the name is not UTF-8, and the tool reads files by UTF-8 names only (give it a link with one)");
    }

    // From here the name is known to survive juce::String unchanged.
    target = juce::File (juce::String::fromUTF8 (name.data(), (int) name.size()));
    return juce::Result::ok();
}

// True when the last part of the name ends in "." and the extension, in any case.
bool hasExtension (const std::string& name, const std::string& extension)
{
    // The last dot must lie in the last part of the name, with exactly the extension's length of
    // bytes after it: "shot.PNG" matches "png"; "a.png/b" and "a.pngx" do not.
    const auto dot = name.rfind ('.');
    if (dot == std::string::npos || name.find ('/', dot) != std::string::npos || name.size() - dot - 1 != extension.size())
        return false;
    for (size_t i = 0; i < extension.size(); ++i)
        if (std::tolower ((unsigned char) name[dot + 1 + i]) != std::tolower ((unsigned char) extension[i]))
            return false;
    return true;
}

juce::Result parseParameter (const juce::String& text, RenderOptions::ParameterSetting& setting, const char* option = "--param")
{
    // indexOfChar gives -1 when there is no '=', and jmax keeps the substring start at 0. The
    // check below (equals <= 0) then refuses both a missing '=' and an empty ID such as "=0.5".
    // Only the first '=' splits: "a=b=1" gives ID "a" and value text "b=1", which fails as a
    // number.
    const auto equals = text.indexOfChar ('=');
    const auto id = text.substring (0, juce::jmax (0, equals));
    const auto valueText = text.substring (equals + 1);
    double value = 0.0;
    // The ID may not hold whitespace, and the value must be plain decimal text in [0, 1].
    // "gain=0.25" passes; "gain=1.5" and "gain=.5e1" fail on range.
    if (equals <= 0 || id.containsAnyOf (" \t\r\n") || ! parseNumber (valueText, value) || value < 0.0 || value > 1.0)
        return invalid (option, text, "expected ID=VALUE with a normalised VALUE from 0 to 1");

    setting = { id, value };
    return juce::Result::ok();
}
} // namespace

// llround rounds half away from zero. 8 s at 44100 Hz gives 352800; 0.00001 s at 44100 Hz gives
// llround (0.441) = 0, which parse refuses as shorter than one sample.
juce::int64 RenderOptions::getTotalSamples() const noexcept
{
    return (juce::int64) std::llround (seconds * sampleRate);
}

// Empty when no screenshot was asked for, so callers treat an empty result as "no first picture".
std::string RenderOptions::getFirstFrameFile() const
{
    if (screenshotFile.empty())
        return {};

    const auto slash = screenshotFile.rfind ('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = screenshotFile.rfind ('.');
    // The extension is cut only when the last dot lies in the last name part. "/out/shot.png"
    // gives "/out/shot-first-frame.png"; "/a.b/shot" gives "/a.b/shot-first-frame.png"; ".png"
    // alone gives "-first-frame.png".
    const auto nameEnd = dot != std::string::npos && dot >= nameStart ? dot : screenshotFile.size();
    return screenshotFile.substr (0, nameEnd) + "-first-frame.png";
}

juce::Result RenderOptions::parse (const std::vector<std::string>& arguments, const std::string& workingFolder, RenderOptions& options)
{
    // Resetting first gives every field its default, so nothing survives from an earlier parse.
    // The handlers below capture options by reference and write into it directly.
    options = {};

    using ValueHandler = std::function<juce::Result (const juce::String&)>;
    using NameHandler = std::function<juce::Result (const std::string&)>;
    // Each call makes a handler bound to one option's name and target field. The tables are local
    // to parse, so the references they capture stay valid for as long as they are used.
    const auto inputOption = [&workingFolder] (const char* option, juce::File& target)
    {
        return NameHandler ([option, &target, &workingFolder] (const std::string& value)
        {
            return readInputName (option, value, workingFolder, target);
        });
    };

    const auto outputOption = [&workingFolder] (std::string& target)
    {
        return NameHandler ([&target, &workingFolder] (const std::string& value)
        {
            // Refused here because absoluteName reads the first byte.
            if (value.empty())
                return juce::Result::fail ("empty file name");

            // Never through juce::File: its reading of a name that begins with "~" (the home or the
            // working folder; a shell has expanded any "~" the user meant as home already), of one
            // that is not UTF-8, or of a ".", a "..", a doubled slash, is not the kernel's.
            target = absoluteName (value, workingFolder);
            // Stored as an absolute byte string, with no check of existence, encoding or parts;
            // the outputs are checked when RenderJob opens them.
            return juce::Result::ok();
        });
    };

    // These handlers get the argument's raw bytes; every other option's value is read from UTF-8
    // into juce::String first.
    const std::map<juce::String, NameHandler> nameOptions {
        { "--plugin", inputOption ("--plugin", options.plugin) },
        { "--out", outputOption (options.outFile) },
        { "--midi", inputOption ("--midi", options.midiFile) },
        { "--save-state", outputOption (options.saveStateFile) },
        { "--load-state", inputOption ("--load-state", options.loadStateFile) },
        { "--state-xml", inputOption ("--state-xml", options.stateXmlFile) },
        { "--screenshot", outputOption (options.screenshotFile) },
    };

    const std::map<juce::String, ValueHandler> valueOptions {
        { "--editor", [&options] (const juce::String& value)
          {
              // The word "input" is tested first; any other text must be a number of seconds above
              // 0, at most maximumSeconds. editorUntilInput is set even when that number then
              // fails, but the failure ends the parse.
              options.editorUntilInput = value == "input";
              if (! options.editorUntilInput
                  && (! parseNumber (value, options.editorSeconds) || options.editorSeconds <= 0.0 || options.editorSeconds > maximumSeconds))
                  return invalid ("--editor", value, "expected a number of seconds above 0, at most " + juce::String (maximumSeconds) + ", or input");
              return juce::Result::ok();
          } },
        { "--editor-openings", [&options] (const juce::String& value)
          { return parseIntegerInRange ("--editor-openings", value, 1, maximumEditorOpenings, "a number of openings", options.editorOpenings); } },
        { "--editor-scale", [&options] (const juce::String& value)
          {
              // The later checks read editorScale > 0.0 as the scale having been given.
              if (! parseNumber (value, options.editorScale) || options.editorScale < minimumEditorScale || options.editorScale > maximumEditorScale)
                  return invalid ("--editor-scale", value, "expected a scale from " + juce::String (minimumEditorScale) + " to "
                                                               + juce::String (maximumEditorScale));
              return juce::Result::ok();
          } },
        { "--host-resize", [&options] (const juce::String& value)
          {
              // Only the exact lower-case words are accepted, so "Accept" is refused.
              if (value != "accept" && value != "decline")
                  return invalid ("--host-resize", value, "expected accept or decline");
              options.hostAcceptsResize = value == "accept";
              return juce::Result::ok();
          } },
        { "--audio-thread-check", [&options] (const juce::String& value)
          {
              if (value != "yes" && value != "no")
                  return invalid ("--audio-thread-check", value, "expected yes or no");
              options.renderThreadIsAudioThread = value == "yes";
              return juce::Result::ok();
          } },
        { "--instances", [&options] (const juce::String& value)
          { return parseIntegerInRange ("--instances", value, 1, maximumInstances, "a number of instances", options.instances); } },
        { "--reader-wait", [&options] (const juce::String& value)
          {
              // Zero is accepted here, unlike --seconds and --editor.
              if (! parseNumber (value, options.readerWaitSeconds) || options.readerWaitSeconds < 0.0
                  || options.readerWaitSeconds > maximumReaderWaitSeconds)
                  return invalid ("--reader-wait", value, "expected a number of seconds from 0 to " + juce::String (maximumReaderWaitSeconds));
              return juce::Result::ok();
          } },
        { "--seconds", [&options] (const juce::String& value)
          {
              // Zero is refused here. An --editor input run may still end with seconds at 0,
              // because parse sets it after the loop when --seconds was not given.
              if (! parseNumber (value, options.seconds) || options.seconds <= 0.0 || options.seconds > maximumSeconds)
                  return invalid ("--seconds", value, "expected a number of seconds above 0, at most " + juce::String (maximumSeconds));
              return juce::Result::ok();
          } },
        { "--bpm", [&options] (const juce::String& value)
          {
              if (! parseNumber (value, options.bpm) || options.bpm < minimumBpm || options.bpm > maximumBpm)
                  return invalid ("--bpm", value, "expected a tempo from " + juce::String (minimumBpm) + " to " + juce::String (maximumBpm));
              return juce::Result::ok();
          } },
        { "--sig", [&options] (const juce::String& value) { return parseSignature (value, options.numerator, options.denominator); } },
        { "--rate", [&options] (const juce::String& value)
          { return parseIntegerInRange ("--rate", value, minimumSampleRate, maximumSampleRate, "a whole number of Hz", options.sampleRate); } },
        { "--block", [&options] (const juce::String& value)
          { return parseIntegerInRange ("--block", value, 1, maximumBlockSize, "a block size in samples", options.blockSize); } },
        { "--channels", [&options] (const juce::String& value)
          { return parseIntegerInRange ("--channels", value, 1, 2, "a number of output channels", options.numChannels); } },
        { "--note", [&options] (const juce::String& value)
          {
              // Each repeatable option appends to its list. A value that fails is not added, and
              // its error ends the parse.
              Note note;
              auto result = parseNote (value, note);
              if (result.wasOk())
                  options.notes.push_back (note);
              return result;
          } },
        { "--param", [&options] (const juce::String& value)
          {
              ParameterSetting setting;
              auto result = parseParameter (value, setting);
              if (result.wasOk())
                  options.parameters.push_back (setting);
              return result;
          } },
        { "--editor-param", [&options] (const juce::String& value)
          {
              ParameterSetting setting;
              auto result = parseParameter (value, setting, "--editor-param");
              if (result.wasOk())
                  options.editorParameters.push_back (setting);
              return result;
          } },
    };

    const std::map<juce::String, std::function<void()>> flagOptions {
        { "--stopped", [&options] { options.playing = false; } },
        { "--baseline", [&options] { options.editorBaseline = true; } },
        { "--host-window-only", [&options] { options.editorHostWindowOnly = true; } },
        { "--info", [&options] { options.infoOnly = true; } },
        { "--help", [&options] { options.helpOnly = true; } },
    };

    // Only these escape the duplicate check, so they are never recorded in seen; seen thus lists
    // every other option given.
    const std::set<juce::String> repeatable { "--note", "--param", "--editor-param" };
    std::set<juce::String> seen;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        // Option names are compared as juce::String. A name that matches no table is reported with
        // its original bytes through LinkFollower::printable.
        const auto option = juce::String::fromUTF8 (arguments[i].data(), (int) arguments[i].size());

        // The duplicate check applies to flags too, so "--info --info" fails.
        if (! repeatable.count (option) && ! seen.insert (option).second)
            return juce::Result::fail (option + " is given more than once");

        // Flags take no value and are handled before the value tables are consulted.
        if (auto flag = flagOptions.find (option); flag != flagOptions.end())
        {
            flag->second();
            continue;
        }

        const auto handler = valueOptions.find (option);
        const auto nameHandler = nameOptions.find (option);
        if (handler == valueOptions.end() && nameHandler == nameOptions.end())
            return juce::Result::fail ("Unknown option " + LinkFollower::printable (arguments[i]).quoted());

        // An option given last with no value fails here rather than reading past the arguments.
        if (i + 1 >= arguments.size())
            return juce::Result::fail (option + " needs a value");

        // ++i consumes the value, so it is never read as an option. In "--out --info", "--info" is
        // taken as the output's file name.
        const auto& value = arguments[++i];
        auto result = nameHandler != nameOptions.end() ? nameHandler->second (value)
                                                       : handler->second (juce::String::fromUTF8 (value.data(), (int) value.size()));
        if (result.failed())
            return result;
    }

    // --help skips every later check, even the required --plugin.
    if (options.helpOnly)
        return juce::Result::ok();

    if (options.plugin == juce::File())
        return juce::Result::fail ("--plugin PATH is required");

    // Both options fill the same state, so only one source is accepted.
    if (options.loadStateFile != juce::File() && options.stateXmlFile != juce::File())
        return juce::Result::fail ("--load-state and --state-xml both give the state; use one of them");

    // At least one of these makes the run produce something; --screenshot alone does not count,
    // because it needs --editor anyway.
    if (! options.infoOnly && options.outFile.empty() && options.saveStateFile.empty() && ! options.showsEditor())
        return juce::Result::fail ("Nothing to do: give --out FILE.wav, --save-state FILE, --editor S (or input) or --info");

    // Options that matter only with an editor are refused without one. seen tells whether
    // --editor-openings and --host-resize were given at all, since their values may equal the
    // defaults.
    if (! options.showsEditor() && (! options.screenshotFile.empty() || options.editorScale > 0.0 || seen.count ("--editor-openings")
                                    || seen.count ("--host-resize") || options.editorNeverOpensFlag() != nullptr))
        return juce::Result::fail ("--screenshot, --editor-scale, --editor-openings, --host-resize, --baseline and --host-window-only "
                                   "need --editor SECONDS (or input)");

    // Both flags replace the editor with a baseline, and only one baseline can run at a time.
    if (options.editorBaseline && options.editorHostWindowOnly)
        return juce::Result::fail ("--baseline and --host-window-only are two baselines; give one of them");

    // With an option named by editorNeverOpensFlag, the run lasts a fixed time and makes no editor
    // pictures, so input mode and the options for pictures and openings are refused.
    if (const auto* neverOpens = options.editorNeverOpensFlag())
    {
        if (options.editorUntilInput)
            return juce::Result::fail (juce::String (neverOpens) + " never opens the editor: it plays for --editor SECONDS, not --editor input");

        if (! options.screenshotFile.empty() || options.editorScale > 0.0 || seen.count ("--editor-openings"))
            return juce::Result::fail (juce::String (neverOpens) + " never opens the editor: --screenshot, --editor-scale and --editor-openings do not go with it");
    }

    // Driven from outside, the render ends with the editor's last closing unless told to play on.
    if (options.editorUntilInput && ! seen.count ("--seconds"))
        options.seconds = 0.0;

    // The extension test ignores case: "shot.PNG" is accepted.
    if (! options.screenshotFile.empty() && ! hasExtension (options.screenshotFile, "png"))
        return juce::Result::fail ("--screenshot " + LinkFollower::printable (options.screenshotFile) + ": the screenshot is a .png file");

    // The first picture's name is longer than the one given: a legal name can make an illegal one.
    if (const auto firstFrame = options.getFirstFrameFile(); ! firstFrame.empty())
    {
        // The length of the last name part: everything after the last slash, or the whole string
        // when there is none, since npos + 1 wraps to 0.
        const auto nameLength = [] (const std::string& path) { return path.size() - (path.rfind ('/') + 1); };
        // "-first-frame.png" replaces ".png", adding 12 bytes, so a 250-byte "x.png" name gives a
        // 262-byte first picture. The suggested limit in the message is maximumNameBytes minus
        // that growth.
        if (nameLength (firstFrame) > maximumNameBytes)
            return juce::Result::fail ("--screenshot " + LinkFollower::printable (options.screenshotFile) + ": the name of its first picture ("
                                       + LinkFollower::printable (firstFrame.substr (firstFrame.rfind ('/') + 1)) + ") would be "
                                       + juce::String ((int) nameLength (firstFrame)) + " bytes long, more than the "
                                       + juce::String ((int) maximumNameBytes) + " a file name may have: give --screenshot a name of at most "
                                       + juce::String ((int) (maximumNameBytes - (nameLength (firstFrame) - nameLength (options.screenshotFile))))
                                       + " bytes");
    }

    // JUCE's VST2 hosting answers audioMasterSizeWindow itself, always yes.
    if (! options.hostAcceptsResize && options.plugin.hasFileExtension (".so"))
        return juce::Result::fail ("--host-resize decline works with CLAP only: the VST2 hosting here always agrees to the editor's resize requests");

    // Zero samples are allowed only when --editor input has left seconds at 0 and the editor ends
    // the render; otherwise --seconds 0.00001 at 44100 Hz rounds to 0 samples and fails.
    if (options.getTotalSamples() < 1 && ! (options.editorUntilInput && options.seconds == 0.0))
        return juce::Result::fail ("--seconds " + juce::String (options.seconds) + " is shorter than one sample at "
                                   + juce::String (options.sampleRate) + " Hz");

    return juce::Result::ok();
}

juce::String RenderOptions::getUsage()
{
    // The usage text is one raw string literal, so backslashes such as \xNN and quotes appear as
    // written. The defaults and ranges it states are not derived from the constants parse uses, so
    // the two must be kept in step by hand.
    return R"(usage: tumbalo-render --plugin PATH [options]

Loads a Tumbalo deliverable (Tumbalo.so as VST2, Tumbalo.clap as CLAP) the way a host does, plays
it with the given transport and MIDI, and writes what it renders to a 24-bit WAV file.

  --plugin PATH            the deliverable to load (.so or .clap)
  --out FILE.wav           write the rendered audio here (24-bit WAV)
  --seconds S              length of the render (default 8)
  --bpm B                  host tempo (default 120)
  --sig N/D                host time signature (default 4/4)
  --rate HZ                sample rate, 8000 to 384000 (default 44100)
  --block N                block size in samples, 1 to 65536 (default 512)
  --channels 1|2           mono or stereo output (default 2)
  --stopped                the host transport is stopped (default: playing from zero)
  --note SAMPLE:NOTE:LENGTH  a note at a sample position, lasting LENGTH samples (repeatable)
  --midi FILE.mid          play the channel events of a standard MIDI file
  --param ID=VALUE         set a parameter by its ID to a normalised value 0..1 (repeatable)
  --load-state FILE        restore the plug-in's raw state chunk from FILE before rendering
  --state-xml FILE.xml     restore a settings element given as XML text
  --save-state FILE        write the plug-in's raw state chunk to FILE after rendering
  --instances N            host N instances of the deliverable in this process, 1 to 64 (default
                           1): all play on the one audio thread; the first one's audio is written,
                           its state saved and its editor shown
  --audio-thread-check yes|no
                           what the host's CLAP thread-check answers for the thread that renders
                           when asked whether it is an audio thread (default yes; no as in hosts
                           whose offline export renders on another thread); VST2 has no such check
  --reader-wait S          how long an output that is a FIFO waits for a program to open it for
                           reading, 0 to 3600 seconds (default 10); it is opened before the plug-in
                           loads, and without a reader by then the tool fails and renders nothing
  --info                   print the plug-in's identity and parameters, then exit

The editor in a real window (needs an X display):
  --editor S               open the plug-in's editor in a top-level window for S seconds while the
                           render plays in real time on an audio thread of its own; prints
                           "Editor window: ID WIDTHxHEIGHT" when it shows, again whenever the
                           window's size changes, and "Editor closed: resident K KiB, render
                           at sample N" after, so that X tools (xdotool) can drive it meanwhile
  --editor input           as --editor S, but each opening lasts until a line arrives on the
                           tool's standard input (or it ends: then no more openings follow), and
                           the render plays on for --seconds S after the last closing (none
                           without --seconds; 3600 s in all at most); the screenshot and the
                           state are saved as with S; for tests and scripts that drive the
                           window at their own pace (a program that starts the tool and dies
                           ends its input, and so the tool); a line "cc NUMBER VALUE" instead
                           plays that controller (0 to 127 each, MIDI channel 1) in the next
                           block, as a MIDI keyboard's knob does, and is reported as "Editor
                           controller played: NUMBER=VALUE" once the plug-in has processed it
  --editor-openings N      open and close the editor N times in a row, S seconds each (default 1)
  --editor-scale X         the host's display scale X, 0.5 to 2, given before the editor opens
                           (CLAP: set_scale, the window sized from get_size, or set_size when
                           set_scale is refused; VST2: the content scale); the editor's own
                           window size multiplies it
  --host-resize accept|decline
                           how the host answers the editor's own resize requests (CLAP
                           request_resize); default accept; CLAP requests are reported as
                           "Editor resize request: WxH accepted" (or declined); decline is for
                           CLAP only: the VST2 hosting always agrees (audioMasterSizeWindow), and
                           decline with a .so is refused
  --editor-param ID=VALUE  with --editor S: the host sets the parameter half a second after the
                           window shows, behind the editor's back (repeatable)
  --screenshot FILE.png    save a picture of the editor's window at the end of its time, once the
                           picture has stopped changing, and its first picture next to the name
                           given, as FILE-first-frame.png (so FILE's own name may have at most
                           243 bytes)
  --baseline               with --editor S: play in real time and run the host's message loop for
                           S seconds as with the editor, but never open it; the host then starts no
                           timer and opens no X connection (what the host costs by itself, for
                           measurements: every other thread is the plug-in's)
  --host-window-only       with --editor S: the baseline of an open editor's cost: as --baseline, but
                           the host also opens the window it gives an editor and runs its timers
                           as for an open editor (VST2: effEditIdle's ticks, calling nothing); it
                           never asks the plug-in for its editor
  --help                   print this text

Output files (--out, --save-state, --screenshot) are checked before the plug-in loads: the
folder must take new files, an existing file must be one the tool may write (a read-only or an
append-only file is refused and left as it is; root may write any), no output may name an input
(--plugin, --midi, --load-state, --state-xml) nor two outputs the same file (links followed, by
device and inode; exit status 2), and a FIFO must have a reader (--reader-wait). Each is written
whole before it reaches its target, every write checked and flushed to the disk: a failed or
short write (a full disk, no permission, a read-only file system) fails the run with the system's
reason and leaves the old file as it was. The outputs reach their targets together at the end,
once every one of them is whole: a run that fails writes none of them, and where one fails as it
reaches its target (a device, a FIFO), the message says which were written. A plain file is
replaced atomically (written into a file that has no name until it is whole, where the file
system allows, else a hidden sibling; then renamed over it), so that a kill or a crash leaves
nothing behind, and keeps its permission bits (a new file gets the umask's); a symbolic link is followed
to the file it names, which is replaced the same way in its own folder, and the link stays; a
device or a FIFO (/dev/null, a pipe's reader) is written into directly and stays what it is; a
folder is refused. A link is followed as the kernel follows it: "LINK/../x.wav" is x.wav in the
folder above the one LINK leads to. A file the tool may not replace (another user's in a sticky
folder such as /tmp, any in an append-only folder) is refused before the plug-in loads. The output
of a device or a FIFO waits in the temporary folder ($TMPDIR, else /tmp) until it is whole, in a
file without a name; that folder is checked, and the room a WAV file needs taken, before the
plug-in loads. An output's name is kept as the bytes given, UTF-8 or not, and shown with \xNN for
each byte that is not UTF-8; an input's name (--plugin, --midi, --load-state, --state-xml) must be
UTF-8. Stopped by Ctrl-C, SIGTERM or SIGHUP, the tool removes its work files first.

What the tool says of its work ("Rendered ...", "Host edits ...", the editor's lines) goes to its
standard output, or to its standard error when an output is its standard output itself (--out
/dev/stdout), so that the output holds nothing else; errors always go to standard error.

Two renders of the same input are not identical: each hit varies slightly in level and tuning,
as the plug-in's takes are humanised on purpose. Compare renders with a tolerance, never byte for
byte.

After a render the tool prints what the plug-in reported to the host as edits of its own
(VST2 automate, begin-edit and end-edit calls; CLAP parameter value and gesture events):
"Host edits: V values, B gesture begins, E gesture ends".

--info prints tab-separated lines: format, name, vendor, id, version, parameters (the count),
then one "parameter ID NAME DEFAULT" line per parameter.
Exit status: 0 done, 1 the plug-in or a file failed (a state the plug-in refuses, say), 2 bad
arguments (an output that names an input, an option the chosen format cannot honour).
)";
}
