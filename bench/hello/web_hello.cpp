// The least a browser game does before its first frame: a WebGL context on the page's canvas, cleared in
// one animation frame, built with the game's own flags. The bundle benchmark loads it beside the game and
// reads the same mark (Module.firstFrameMs).
#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>

namespace {

// clang-format off
EM_JS(void, hello_mark_first_frame, (), {
    if (!Module.firstFrameMs) Module.firstFrameMs = performance.now();
});
// clang-format on

EM_BOOL DrawOnce(double, void*) {
    glClearColor(16 / 255.0f, 24 / 255.0f, 48 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    hello_mark_first_frame();
    return EM_FALSE;  // one frame
}

}  // namespace

int main() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        std::puts("hello: no WebGL context");
        return 1;
    }
    emscripten_request_animation_frame(DrawOnce, nullptr);
    return 0;
}
