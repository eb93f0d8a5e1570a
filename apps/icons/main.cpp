// qvr-icons: writes the game's app icons, the desktop window's icon and the browser's loading page
// pictures, drawn with its own art.
//   qvr-icons OUT_DIR SIZE...          OUT_DIR/icon-SIZE.png and OUT_DIR/icon-maskable-SIZE.png per SIZE
//   qvr-icons --window-icon FILE SIZE  the rounded icon as a C++ source defining the desktop game's
//                                      qvr::desktop::WindowIcon() (apps/desktop/WindowIcon.hpp)
//   qvr-icons --loading-page OUT_DIR   plays a new game to its home screen and writes OUT_DIR/title.png
//                                      (title and subtitle) and OUT_DIR/loading-page.json (the sky, and where
//                                      the title and the main button sit), which the page's build reads
// Exit codes: 0 written, 2 bad arguments, 1 a file could not be written or the home screen not read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "CommandLine.hpp"
#include "GameHost.hpp"
#include "HomeLook.hpp"
#include "IconArt.hpp"
#include "engine/core/Log.hpp"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && whole;
}

// Pixels of the title picture per canvas unit: as sharp as the game on a phone of 1440 x 2560 pixels or
// a 4K monitor (a canvas scale of 1.33 and 1.13); a larger tablet scales it up a little.
constexpr float kTitleScale = 1.34f;

int WriteLoadingPage(const std::string& dir) {
    using namespace qvr;
    // A build step: only failures are worth a line, the game's errors among them.
    Log::SetEcho(false);
    Log::AddSink([](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error)
            std::fprintf(stderr, "qvr-icons: the game: %.*s\n", static_cast<int>(text.size()), text.data());
    });
    HostConfig config;
    config.session.platform = RuntimePlatform::Other;  // as the browser plays
    GameHost host(config);
    std::string error;
    icons::HomeLook look;
    if (!host.Init(error) || !icons::SettleHome(host, kTitleScale, look, error)) {
        std::fprintf(stderr, "qvr-icons: cannot read the home screen: %s\n", error.c_str());
        return 1;
    }
    const std::string json = dir + "/loading-page.json";
    if (!icons::WritePng(icons::DrawHomeTitle(host.GetEngine(), look), dir + "/title.png", error)) {
        std::fprintf(stderr, "qvr-icons: %s\n", error.c_str());
        return 1;
    }
    if (!WriteText(json, icons::HomeLookJson(look))) {
        std::fprintf(stderr, "qvr-icons: cannot write \"%s\": check that its folder exists and is writable\n",
                     json.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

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
bool WriteWindowIconSource(const RgbaImage& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "// Drawn by qvr-icons --window-icon when the game was built: " << image.width << " x "
        << image.height << " RGBA.\n#include \"WindowIcon.hpp\"\n\nnamespace qvr::desktop {\nnamespace {\n"
        << "const unsigned char kPixels[] = {";
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        const uint8_t byte = image.rgba[i];
        out << (i % 24 == 0 ? "\n" : "") << "0x" << digits[byte >> 4] << digits[byte & 15] << ',';
    }
    out << "\n};\n}  // namespace\n\nWindowIconImage WindowIcon() { return {" << image.width
        << ", kPixels}; }\n\n}  // namespace qvr::desktop\n";
    out.close();
    if (out) return true;
    std::fprintf(stderr, "qvr-icons: cannot write the window icon to \"%s\"\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qvr::icons;
    if (argc == 3 && std::strcmp(argv[1], "--loading-page") == 0) return WriteLoadingPage(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--window-icon") == 0) {
        int size = 0;
        if (!ReadSize(argv[3], size)) return 2;
        return WriteWindowIconSource(DrawIcon(size, IconShape::Rounded), argv[2]) ? 0 : 1;
    }
    if (argc < 3) {
        std::fputs(
            "usage: qvr-icons OUT_DIR SIZE...  (sizes 16 to 4096 pixels)\n"
            "       qvr-icons --window-icon FILE SIZE\n"
            "       qvr-icons --loading-page OUT_DIR\n",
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
