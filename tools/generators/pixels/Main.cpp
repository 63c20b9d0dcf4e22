// tumbalo_pixels --blob <file.bin> --source <file.cpp> <resource name>=<picture.png> ...
//
// Decodes the image store's pictures at build time, so that the plug-in draws them straight from its
// own file instead of decoding them whenever a process first opens an editor. The blob holds each
// picture's pixels exactly as juce::Image keeps them in memory (premultiplied ARGB, or RGB for a
// picture without alpha; rows padded to four bytes), each picture starting on a 4 KiB boundary.
// The source embeds the blob in read-only data (the assembler's .incbin) and lists where each picture
// lies; it carries the blob's digest, so that a compiler cache never mistakes a changed blob for the
// old one.
//
// The pictures are decoded with the same decoder the plug-in falls back on, so the pixels are the
// ones the plug-in would have decoded itself.

#include "framework/look/PngDecoder.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t pictureAlignment = 4096;

struct Picture
{
    std::string name;
    int format, width, height, lineStride;
    std::size_t offset;
};

std::vector<char> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw std::runtime_error ("cannot read " + path);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::uint64_t fnv1a (const std::vector<unsigned char>& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (auto b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

void writeFile (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << text;
    if (! out)
        throw std::runtime_error ("cannot write " + path);
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        std::string blobPath, sourcePath;
        std::vector<std::pair<std::string, std::string>> inputs;

        for (int i = 1; i < argc; ++i)
        {
            const std::string arg (argv[i]);
            if (arg == "--blob" && i + 1 < argc)
                blobPath = argv[++i];
            else if (arg == "--source" && i + 1 < argc)
                sourcePath = argv[++i];
            else if (const auto equals = arg.find ('='); equals != std::string::npos && equals > 0)
                inputs.emplace_back (arg.substr (0, equals), arg.substr (equals + 1));
            else
                throw std::runtime_error ("unexpected argument " + arg);
        }

        if (blobPath.empty() || sourcePath.empty() || inputs.empty())
            throw std::runtime_error ("usage: tumbalo_pixels --blob FILE --source FILE NAME=PICTURE.png ...");

        std::vector<unsigned char> blob;
        std::vector<Picture> pictures;

        for (const auto& [name, path] : inputs)
        {
            const auto bytes = readFile (path);
            const auto image = PngDecoder::decode (bytes.data(), bytes.size());
            if (! image.isValid())
                throw std::runtime_error (path + " is not a picture the plug-in can decode");

            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            const auto rowBytes = (std::size_t) (data.pixelStride * image.getWidth());
            const auto lineStride = (int) ((rowBytes + 3) & ~(std::size_t) 3);

            blob.resize ((blob.size() + pictureAlignment - 1) / pictureAlignment * pictureAlignment, 0);
            pictures.push_back ({ name, (int) image.getFormat(), image.getWidth(), image.getHeight(), lineStride, blob.size() });

            for (int y = 0; y < image.getHeight(); ++y)
            {
                const auto* line = data.getLinePointer (y);
                blob.insert (blob.end(), line, line + rowBytes);
                blob.resize (blob.size() + ((std::size_t) lineStride - rowBytes), 0);
            }
        }

        {
            std::ofstream out (blobPath, std::ios::binary | std::ios::trunc);
            out.write (reinterpret_cast<const char*> (blob.data()), (std::streamsize) blob.size());
            if (! out)
                throw std::runtime_error ("cannot write " + blobPath);
        }

        std::ostringstream digest;
        digest << std::hex << fnv1a (blob);

        std::ostringstream source;
        source << "// Written by tumbalo_pixels; do not edit.\n"
               << "#include \"resources/BakedPictures.h\"\n\n"
               << "// The pixels lie in read-only data: the system reads their pages from the file only when they\n"
               << "// are drawn and shares them between every process that loads the file, instead of counting\n"
               << "// them as this process's own memory. Nothing may write into them (BakedImage copies first).\n"
               << "asm (\".section .rodata.tumbalo_baked_pixels,\\\"a\\\",@progbits\\n\"\n"
               << "     \".balign " << pictureAlignment << "\\n\"\n"
               << "     \".globl tumbalo_baked_pixels\\n\"\n"
               << "     \".hidden tumbalo_baked_pixels\\n\"\n"
               << "     \"tumbalo_baked_pixels:\\n\"\n"
               << "     \".incbin \\\"" << blobPath << "\\\"\\n\"\n"
               << "     \"/* digest " << digest.str() << " */\\n\"\n"
               << "     \".previous\\n\");\n\n"
               << "extern \"C\" __attribute__ ((visibility (\"hidden\"))) const unsigned char tumbalo_baked_pixels[];\n\n"
               << "namespace tumbalo::artwork\n{\n"
               << "const std::array<BakedPicture, " << pictures.size() << ">& bakedStorePictures()\n{\n"
               << "    static const std::array<BakedPicture, " << pictures.size() << "> pictures { {\n";
        for (const auto& p : pictures)
            source << "        { \"" << p.name << "\", " << p.format << ", " << p.width << ", " << p.height << ", " << p.lineStride
                   << ", tumbalo_baked_pixels + " << p.offset << " },\n";
        source << "    } };\n    return pictures;\n}\n} // namespace tumbalo::artwork\n";

        writeFile (sourcePath, source.str());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "tumbalo_pixels: " << e.what() << std::endl;
        return 1;
    }
}
