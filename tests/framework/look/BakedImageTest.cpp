/*
 * Checks BakedImage::wrap, which builds a juce::Image over pixel bytes it does not own. Every way
 * of writing into such an image must move it onto its own copy and leave the source bytes
 * unchanged. The source is placed in read-only pages, so a write into it would end the process
 * instead of passing silently. The second test reads /proc/self/maps to check that the first and
 * last pixel byte of every baked picture lie in a read-only mapping backed by a file.
 */
#include "SharedDataTestSupport.h"

#include "framework/look/BakedImage.h"
#include "resources/BakedPictures.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using tumbalo::test::samePixels;

namespace
{
/** Bytes in pages of their own that are made read-only, as the baked pictures are: a write through
    them kills the process. */
class ReadOnlyBytes
{
public:
    // Maps private anonymous pages writable, copies the content in and then takes write permission
    // away. Empty content makes mmap fail, and a failed mapping leaves data() null, which the test
    // asserts against.
    explicit ReadOnlyBytes (const std::vector<juce::uint8>& content)
        : size (content.size())
    {
        mapping = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure with MAP_FAILED rather than null, so it is turned into null for the
        // checks that follow.
        if (mapping == MAP_FAILED)
            mapping = nullptr;
        if (mapping != nullptr)
        {
            std::memcpy (mapping, content.data(), size);
            mprotect (mapping, size, PROT_READ);
        }
    }

    ~ReadOnlyBytes()
    {
        if (mapping != nullptr)
            munmap (mapping, size);
    }

    const juce::uint8* data() const { return static_cast<const juce::uint8*> (mapping); }

private:
    size_t size;
    void* mapping = nullptr;
};

// One parsed line of /proc/self/maps: the address range as numbers (end exclusive), the permission
// field such as r-xp, and the path column.
struct Mapping
{
    std::uintptr_t start = 0, end = 0;
    std::string permissions, path;
};

/** The line of /proc/self/maps whose range holds the address (an empty one when none does). */
Mapping mappingOf (const void* address)
{
    const auto where = reinterpret_cast<std::uintptr_t> (address);
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
    {
        std::istringstream fields (line);
        std::string range, offset, device, inode;
        Mapping m;
        // Fields come in the order range, permissions, offset, device, inode, path; anonymous
        // mappings have no path, so m.path stays empty for them.
        fields >> range >> m.permissions >> offset >> device >> inode >> m.path;
        const auto dash = range.find ('-');
        m.start = (std::uintptr_t) std::stoull (range.substr (0, dash), nullptr, 16);
        m.end = (std::uintptr_t) std::stoull (range.substr (dash + 1), nullptr, 16);
        if (where >= m.start && where < m.end)
            return m;
    }
    return {};
}

const juce::uint8* pixelsOf (const juce::Image& image)
{
    // The first pixel's address as read-only BitmapData sees it, used to tell whether an image
    // still points at the wrapped bytes.
    return juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).data;
}
} // namespace

TEST (BakedImage, EveryWayOfWritingIntoItWorksOnACopyAndLeavesReadOnlyBytesAlone)
{
    // 16 by 24 ARGB pixels of 4 bytes, rows packed with no padding: 64 bytes per row, 1536 bytes
    // in all.
    constexpr int width = 16, height = 24, lineStride = width * 4;
    std::vector<juce::uint8> content ((size_t) (lineStride * height));
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = (juce::uint8) (i % 4 == 3 ? 255 : (i * 7) & 0x7f);   // opaque, so premultiplied as is
    const ReadOnlyBytes bytes (content);
    ASSERT_NE (bytes.data(), nullptr);

    const auto red = juce::Colours::red;
    struct Case
    {
        const char* name;
        std::function<void (juce::Image&)> write;
    };
    const Case cases[] = {
        { "Graphics", [&] (juce::Image& image) { juce::Graphics g (image); g.fillAll (red); } },
        { "clear", [&] (juce::Image& image) { image.clear (image.getBounds(), red); } },
        { "setPixelAt", [&] (juce::Image& image) { image.setPixelAt (3, 5, red); } },
        { "readWrite", [&] (juce::Image& image)
          {
              juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
              data.setPixelColour (3, 5, red);
          } },
        { "writeOnly", [&] (juce::Image& image)
          {
              juce::Image::BitmapData data (image, 3, 5, 1, 1, juce::Image::BitmapData::writeOnly);
              data.setPixelColour (0, 0, red);
          } },
        { "clipped area", [&] (juce::Image& image)
          {
              auto area = image.getClippedImage ({ 2, 4, 6, 6 });
              juce::Graphics g (area);
              g.fillAll (red);
          } },
        { "multiplyAllAlphas", [&] (juce::Image& image) { image.multiplyAllAlphas (0.5f); } },
    };

    for (const auto& c : cases)
    {
        auto image = BakedImage::wrap (juce::Image::ARGB, width, height, lineStride, bytes.data());
        ASSERT_TRUE (image.isValid()) << c.name;
        // A second handle to the same image, taken before the write.
        const auto sharedHandle = image;
        EXPECT_EQ (pixelsOf (image), bytes.data()) << c.name;
        // Pixel (3, 5) lies inside every case's write, including the clipped area at (2, 4) with
        // size 6 by 6, so every case must change it.
        const auto before = image.getPixelAt (3, 5);

        c.write (image);

        EXPECT_NE (image.getPixelAt (3, 5), before) << c.name;
        EXPECT_NE (pixelsOf (image), bytes.data()) << c.name;
        // One image, however many handles: all of them see the write, as with any juce::Image.
        EXPECT_EQ (sharedHandle.getPixelAt (3, 5), image.getPixelAt (3, 5)) << c.name;
        // After the write the read-only source still matches the original content byte for byte,
        // and a fresh wrap of it still shows the old pixel.
        EXPECT_EQ (std::memcmp (bytes.data(), content.data(), content.size()), 0) << c.name;
        EXPECT_EQ (BakedImage::wrap (juce::Image::ARGB, width, height, lineStride, bytes.data()).getPixelAt (3, 5), before) << c.name;
        // The same write into an ordinary heap copy gives the same picture: nothing else changed.
        auto reference = BakedImage::wrap (juce::Image::ARGB, width, height, lineStride, bytes.data()).createCopy();
        c.write (reference);
        EXPECT_TRUE (samePixels (image, reference)) << c.name;
    }
}

TEST (BakedImage, TheBakedPicturesLieInReadOnlyMemoryMappedFromAFile)
{
    // Read-only pages of a file are shared by every process that maps it; writable ones may be
    // counted (and, once touched, copied) as each process's own memory.
    for (const auto& picture : tumbalo::artwork::bakedStorePictures())
    {
        const auto* first = picture.pixels;
        // The last byte sits lineStride * height - 1 past the first; checking both ends covers a
        // picture that runs across more than one mapping.
        const auto* last = picture.pixels + (size_t) picture.lineStride * (size_t) picture.height - 1;
        for (const auto* address : { first, last })
        {
            const auto mapping = mappingOf (address);
            ASSERT_FALSE (mapping.permissions.empty()) << picture.resourceName << " is in no mapping";
            // The first two characters r- mean readable and not writable.
            EXPECT_EQ (mapping.permissions.substr (0, 2), "r-") << picture.resourceName << " in " << mapping.path;
            // Anonymous mappings have no path, and bracketed names such as [heap] or [stack] are
            // not files.
            EXPECT_FALSE (mapping.path.empty() || mapping.path.front() == '[') << picture.resourceName;
        }
    }
}
