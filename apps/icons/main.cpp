// qvr-icons: writes the game's app icons, drawn with its own art.
//   qvr-icons OUT_DIR SIZE...             OUT_DIR/icon-SIZE.png and OUT_DIR/icon-maskable-SIZE.png for each
//   SIZE qvr-icons --window-icon FILE SIZE     the rounded icon as a C++ source that defines the desktop
//   game's
//                                         qvr::desktop::WindowIcon() (apps/desktop/WindowIcon.hpp)
// Exit codes: 0 written, 2 bad arguments, 1 a file could not be written.
#include <cstdio>
#include <fstream>
#include <string>

#include "CommandLine.hpp"
#include "IconArt.hpp"

namespace {
using namespace qvr::icons;

bool ReadSize(const char* text, int& size) {
    int64_t value = 0;
    if (!qvr::ParseWholeNumber(text, value) || value < 16 || value > 4096) {
        std::fprintf(stderr, "qvr-icons: '%s' is not a size from 16 to 4096 pixels\n", text);
        return false;
    }
    size = static_cast<int>(value);
    return true;
}

// The pixels as an array the desktop game links in, so its window wears the icon without drawing it.
bool WriteWindowIconSource(const IconImage& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "// Drawn by qvr-icons --window-icon when the game was built: " << image.size << " x "
        << image.size
        << " RGBA.\n#include \"WindowIcon.hpp\"\n\nnamespace qvr::desktop {\nnamespace {\nconst unsigned "
           "char "
           "kPixels[] = {";
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        const uint8_t byte = image.rgba[i];
        out << (i % 24 == 0 ? "\n" : "") << "0x" << digits[byte >> 4] << digits[byte & 15] << ',';
    }
    out << "\n};\n}  // namespace\n\nWindowIconImage WindowIcon() { return {" << image.size
        << ", kPixels}; }\n\n}  // namespace qvr::desktop\n";
    out.close();
    if (out) return true;
    std::fprintf(stderr, "qvr-icons: cannot write the window icon to \"%s\"\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--window-icon") {
        int size = 0;
        if (!ReadSize(argv[3], size)) return 2;
        return WriteWindowIconSource(DrawIcon(size, IconShape::Rounded), argv[2]) ? 0 : 1;
    }
    if (argc < 3) {
        std::fputs(
            "usage: qvr-icons OUT_DIR SIZE...  or  qvr-icons --window-icon FILE SIZE  (sizes 16 to 4096 "
            "pixels)\n",
            stderr);
        return 2;
    }
    const std::string dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        int size = 0;
        if (!ReadSize(argv[i], size)) return 2;
        for (IconShape shape : {IconShape::Rounded, IconShape::Maskable}) {
            std::string path = dir + (shape == IconShape::Maskable ? "/icon-maskable-" : "/icon-") +
                               std::to_string(size) + ".png";
            std::string error;
            if (!WritePng(DrawIcon(size, shape), path, error)) {
                std::fprintf(stderr, "qvr-icons: %s\n", error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
