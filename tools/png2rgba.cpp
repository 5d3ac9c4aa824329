// Build tool: decodes a PNG and writes a C++ source holding its pixels as straight RGBA bytes.
// usage: png2rgba <in.png> <out.cpp> <namespace> <symbol> <width> <height>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <in.png> <out.cpp> <namespace> <symbol> <width> <height>\n", argv[0]);
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "png2rgba: %s: %s\n", argv[1], image.message);
        return 1;
    }
    const unsigned want_w = std::strtoul(argv[5], nullptr, 10);
    const unsigned want_h = std::strtoul(argv[6], nullptr, 10);
    if (image.width != want_w || image.height != want_h) {
        std::fprintf(stderr, "png2rgba: %s is %ux%u, expected %ux%u\n", argv[1], image.width, image.height, want_w,
                     want_h);
        png_image_free(&image);
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "png2rgba: %s: %s\n", argv[1], image.message);
        return 1;
    }
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp);
        out << "// Generated from " << argv[1] << "; do not edit.\n"
            << "#include \"support/rgba_image.hpp\"\n"
            << "namespace " << argv[3] << " {\nnamespace {\nconstexpr unsigned char pixels[] = {";
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (i % 20 == 0) out << "\n";
            out << unsigned(pixels[i]) << ",";
        }
        out << "\n};\n}\nextern const kelvaro::support::RgbaImage " << argv[4] << ";\n"
            << "const kelvaro::support::RgbaImage " << argv[4] << "{pixels, " << want_w << ", " << want_h << "};\n}\n";
        if (!out) return 1;
    }
    return std::rename(tmp.c_str(), argv[2]) == 0 ? 0 : 1;
}
