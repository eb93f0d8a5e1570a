// qvr-icons: writes the game's app icons, drawn with its own art, as PNGs.
//   qvr-icons OUT_DIR SIZE...   writes OUT_DIR/icon-SIZE.png and OUT_DIR/icon-maskable-SIZE.png for each SIZE
// Exit codes: 0 written, 2 bad arguments, 1 a file could not be written.
#include <cstdio>
#include <string>

#include "CommandLine.hpp"
#include "IconArt.hpp"

int main(int argc, char** argv) {
    using namespace qvr::icons;
    if (argc < 3) {
        std::fputs("usage: qvr-icons OUT_DIR SIZE...  (sizes 16 to 4096 pixels)\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        int64_t size = 0;
        if (!qvr::ParseWholeNumber(argv[i], size) || size < 16 || size > 4096) {
            std::fprintf(stderr, "qvr-icons: '%s' is not a size from 16 to 4096 pixels\n", argv[i]);
            return 2;
        }
        for (IconShape shape : {IconShape::Rounded, IconShape::Maskable}) {
            std::string path = dir + (shape == IconShape::Maskable ? "/icon-maskable-" : "/icon-") +
                               std::to_string(size) + ".png";
            std::string error;
            if (!WritePng(DrawIcon(static_cast<int>(size), shape), path, error)) {
                std::fprintf(stderr, "qvr-icons: %s\n", error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
