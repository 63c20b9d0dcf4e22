// A name is followed to the place the kernel itself opens: every case below is also asked of the
// kernel (open with O_CREAT, which follows links and makes a dangling link's file), and the
// follower must name the very file the kernel opened, or fail where the kernel fails.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "framework/files/LinkFollower.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A temporary folder by its real path, where a case makes its links with raw bytes. */
struct Folder
{
    Folder()
    {
        made = tumbalo::test::createUniqueTemporaryFolder ("link-follower");
        char real[PATH_MAX] {};
        root = ::realpath (made.getFullPathName().toRawUTF8(), real) != nullptr ? real : "";
    }

    ~Folder() { made.deleteRecursively(); }

    std::string at (const std::string& relative) const { return root + "/" + relative; }
    bool folder (const std::string& relative) const { return ::mkdir (at (relative).c_str(), 0755) == 0; }
    bool file (const std::string& relative) const
    {
        const auto fd = ::open (at (relative).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && ::close (fd) == 0;
    }
    bool link (const std::string& relative, const std::string& text) const { return ::symlink (text.c_str(), at (relative).c_str()) == 0; }

    juce::File made;
    std::string root;
};

struct LinkCase
{
    const char* name;
    std::function<bool (const Folder&)> make;
    const char* follow;       // relative to the folder
    const char* lands;        // where it lands, relative to the folder ("" when following fails)
    int error;                // the error following fails with
    const char* causeNames;   // what the failure's message names (relative to the folder)
};

/** A chain of n links, chain0 -> chain1 -> ... -> chain<n-1> -> real, each relative. */
bool chainOf (const Folder& f, int n)
{
    bool ok = f.file ("real");
    for (int i = 0; i < n; ++i)
        ok = ok && f.link ("chain" + std::to_string (i), i + 1 < n ? "chain" + std::to_string (i + 1) : std::string ("real"));
    return ok;
}

const LinkCase linkCases[] {
    { "PlainFile", [] (const Folder& f) { return f.file ("x"); }, "x", "x", 0, "" },
    { "NothingYet", [] (const Folder&) { return true; }, "x", "x", 0, "" },
    { "AbsoluteLink", [] (const Folder& f) { return f.folder ("dots") && f.file ("dots/x") && f.link ("name", f.at ("dots/x")); }, "name", "dots/x", 0, "" },
    { "RelativeLinkReadFromItsOwnFolder",
      [] (const Folder& f) { return f.folder ("data") && f.folder ("dots") && f.file ("dots/x") && f.link ("data/name", "../dots/x"); },
      "data/name", "dots/x", 0, "" },
    // The user's case: the settings file links to DOTS/../x, DOTS being a link to a folder elsewhere:
    // ".." is the folder above DOTS's target, not the folder that holds DOTS.
    { "DotDotAfterALinkedFolder",
      [] (const Folder& f)
      {
          return f.folder ("data") && f.folder ("elsewhere") && f.folder ("elsewhere/inner") && f.file ("elsewhere/x")
                 && f.link ("data/DOTS", f.at ("elsewhere/inner")) && f.link ("data/name", "DOTS/../x");
      },
      "data/name", "elsewhere/x", 0, "" },
    { "DotDotAfterALinkedFolderInTheNameItself",
      [] (const Folder& f) { return f.folder ("elsewhere") && f.folder ("elsewhere/inner") && f.link ("DOTS", "elsewhere/inner"); },
      "DOTS/../new", "elsewhere/new", 0, "" },
    { "DanglingLinkMakesItsFile", [] (const Folder& f) { return f.folder ("dots") && f.link ("name", "dots/later"); }, "name", "dots/later", 0, "" },
    { "ChainOfRelativeAndAbsoluteLinks",
      [] (const Folder& f)
      {
          return f.folder ("a") && f.folder ("b") && f.folder ("b/c") && f.file ("real") && f.link ("a/one", f.at ("b/c/two"))
                 && f.link ("b/c/two", "../three") && f.link ("b/three", "../real");
      },
      "a/one", "real", 0, "" },
    { "FortyLinksInARow", [] (const Folder& f) { return chainOf (f, 40); }, "chain0", "real", 0, "" },
    { "FortyOneLinksInARow", [] (const Folder& f) { return chainOf (f, 41); }, "chain0", "", ELOOP, "loops" },
    { "Loop", [] (const Folder& f) { return f.link ("a", "b") && f.link ("b", "a"); }, "a", "", ELOOP, "loops" },
    { "LinkToItself", [] (const Folder& f) { return f.link ("a", "a"); }, "a", "", ELOOP, "loops" },
    { "LinkIntoAMissingFolder", [] (const Folder& f) { return f.link ("name", "gone/x"); }, "name", "", ENOENT, "gone" },
    { "MissingFolderInTheName", [] (const Folder&) { return true; }, "gone/x", "", ENOENT, "gone" },
    { "AFileUsedAsAFolder", [] (const Folder& f) { return f.file ("plain"); }, "plain/x", "", ENOTDIR, "plain" },
    // Names are bytes: one that is not UTF-8 reaches the file system as it is, in the name and in
    // a link's text.
    { "NameThatIsNotUtf8", [] (const Folder& f) { return f.file ("caf\xe9") && f.file ("caf\t"); }, "caf\xe9", "caf\xe9", 0, "" },
    { "LinkTextThatIsNotUtf8",
      [] (const Folder& f) { return f.folder ("d") && f.file ("d/x\x80y") && f.file ("d/x") && f.link ("name", "d/x\x80y"); },
      "name", "d/x\x80y", 0, "" },
};

class LinkFollowerCases : public testing::TestWithParam<LinkCase>
{
};

TEST_P (LinkFollowerCases, LandsWhereTheKernelOpensOrFailsWhereItFails)
{
    const auto& c = GetParam();
    Folder f;
    ASSERT_FALSE (f.root.empty());
    ASSERT_TRUE (c.make (f)) << "the case could not be made";

    const auto name = f.at (c.follow);
    const auto place = LinkFollower::follow (name);

    // The kernel's own answer, asked last: O_CREAT makes the file where the name leads.
    const auto fd = ::open (name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const auto kernelError = fd < 0 ? errno : 0;

    if (c.error == 0)
    {
        ASSERT_TRUE (place.ok()) << place.cause;
        EXPECT_EQ (place.path, f.at (c.lands));
        ASSERT_GE (fd, 0) << "the kernel does not open the name";

        struct stat opened {}, landed {};
        ASSERT_EQ (::fstat (fd, &opened), 0);
        ASSERT_EQ (::lstat (place.path.c_str(), &landed), 0) << "nothing where the follower landed";
        EXPECT_EQ (opened.st_ino, landed.st_ino) << "the kernel opened another file";
        EXPECT_EQ (opened.st_dev, landed.st_dev);
    }
    else
    {
        EXPECT_FALSE (place.ok()) << place.path;
        EXPECT_EQ (place.error, c.error) << place.cause;
        EXPECT_EQ (kernelError, c.error) << "the kernel fails otherwise";
        EXPECT_TRUE (place.cause.contains (c.causeNames)) << place.cause;
        EXPECT_TRUE (place.path.empty());
    }

    if (fd >= 0)
        ::close (fd);
}

INSTANTIATE_TEST_SUITE_P (Names, LinkFollowerCases, testing::ValuesIn (linkCases),
                          [] (const testing::TestParamInfo<LinkCase>& param) { return std::string (param.param.name); });

// The end of a name that is a folder, a FIFO or the kernel's own link to a pipe is found as what it
// is, for the writer to refuse or write into.
TEST (LinkFollower, FindsWhatIsNotAPlainFileAsWhatItIs)
{
    Folder f;
    ASSERT_TRUE (f.folder ("dir") && f.link ("toDir", "dir/") && ::mkfifo (f.at ("fifo").c_str(), 0600) == 0 && f.link ("toFifo", "fifo"));

    for (const auto& [name, lands, isFolder] : { std::tuple { "dir/..", "", true }, { "toDir", "dir", true }, { "toFifo", "fifo", false } })
    {
        const auto place = LinkFollower::follow (f.at (name));
        ASSERT_TRUE (place.ok()) << name << ": " << place.cause;
        EXPECT_EQ (place.path, std::string (lands).empty() ? f.root : f.at (lands)) << name;
        EXPECT_TRUE (place.exists) << name;
        EXPECT_EQ (S_ISDIR (place.mode), isFolder) << name;
        EXPECT_EQ (S_ISFIFO (place.mode), ! isFolder) << name;
    }

    int ends[2] {};
    ASSERT_EQ (::pipe (ends), 0);
    const auto magic = "/proc/self/fd/" + std::to_string (ends[1]);
    const auto place = LinkFollower::follow (magic);
    EXPECT_TRUE (place.ok()) << place.cause;
    EXPECT_EQ (place.path, magic);
    EXPECT_TRUE (S_ISFIFO (place.mode));
    ::close (ends[0]);
    ::close (ends[1]);
}

TEST (LinkFollower, ShowsEveryNameSoThatTwoNamesNeverLookTheSame)
{
    EXPECT_EQ (LinkFollower::printable ("/a/caf\xc3\xa9"), juce::String::fromUTF8 ("/a/caf\xc3\xa9"));
    EXPECT_EQ (LinkFollower::printable ("caf\xe9"), "caf\\xe9");
    EXPECT_EQ (LinkFollower::printable ("caf\t"), "caf\\x09");
    EXPECT_EQ (LinkFollower::printable ("caf\\xe9"), "caf\\\\xe9");
    EXPECT_EQ (LinkFollower::printable ("\xed\xa0\x80"), "\\xed\\xa0\\x80") << "a surrogate is no UTF-8";
}
} // namespace
