/*
 * Draws the game's triangle list on a page canvas. Open sizes the canvas, makes the context and
 * builds the GPU objects; after that SyncCanvasSize runs before each Present, which repacks the
 * vertices, brings the atlas texture up to date and issues the draw. The program, buffer and
 * texture bound in CreateResources stay bound, and Present and UploadAtlas rely on that instead of
 * binding again. A lost context stops drawing until the restore callback has run CreateResources
 * again, whose zeroed sizes make the next frame upload everything anew.
 */
#include "WebGlRenderer.hpp"

#include <GLES2/gl2.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.hpp"

namespace qvr::web {
namespace {

// Positions arrive in pixels, y down; the scale turns them into clip space.
constexpr const char* kVertexShader = R"(
attribute vec2 aPosition;
attribute vec4 aColor;
attribute vec2 aUv;
uniform vec2 uScale;
varying vec4 vColor;
varying vec2 vUv;
void main() {
    gl_Position = vec4(aPosition.x * uScale.x - 1.0, 1.0 - aPosition.y * uScale.y, 0.0, 1.0);
    vColor = aColor;
    vUv = aUv;
}
)";

constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uAtlas;
varying vec4 vColor;
varying vec2 vUv;
void main() { gl_FragColor = vColor * texture2D(uAtlas, vUv); }
)";

// Rounds to the nearest byte after clamping: 0.5 gives 128 and 1.0 gives 255. Without the clamp a
// channel outside 0 to 1 would not fit the byte.
uint8_t ToByte(float channel) {
    return static_cast<uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Gives 0 on failure, which is never a valid shader name, so CreateResources can test the result
// directly. The log is cut to what fits the 512-byte array.
GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::Error(std::string("WebGL shader does not compile: ") + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The page's safe-area insets in CSS pixels, read off a hidden probe whose padding is env(safe-area-inset-*)
// (the page needs viewport-fit=cover for them to be other than 0).
// clang-format off
EM_JS(void, qvr_read_safe_area, (float* out), {
    var probe = document.getElementById("qvr-safe-area");
    if (!probe) {
        // Made on the first read and found by its id on later ones. It is fixed, empty and hidden,
        // so it neither shifts the page nor takes touches. The computed paddings come back as text
        // such as "47px", which parseFloat turns into 47; text with no number counts as 0.
        probe = document.createElement("div");
        probe.id = "qvr-safe-area";
        probe.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;" +
            "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) " +
            "env(safe-area-inset-left)";
        document.body.appendChild(probe);
    }
    var style = getComputedStyle(probe);
    var sides = [style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft];
    for (var i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = parseFloat(sides[i]) || 0;
});
// clang-format on

}  // namespace

bool WebGlRenderer::Open(const char* selector) {
    selector_ = selector;
    // Sized first, so the context's drawing buffer is made once at its real size, not made at the
    // canvas's default size and then made again (a third of the context's cost in software WebGL).
    SyncCanvasSize();
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = EM_FALSE;  // the page behind never shows through
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_TRUE;  // the shapes are plain triangles: multisampling smooths their edges
    attrs.premultipliedAlpha = EM_FALSE;
    attrs.majorVersion = 1;
    context_ = emscripten_webgl_create_context(selector_, &attrs);
    // Failure is reported as zero or a negative code; storing 0 lets Present's check on the handle
    // catch both.
    if (context_ <= 0) {
        Log::Error(
            "This browser has no WebGL; the game cannot draw. Enable hardware acceleration or try "
            "another browser.");
        context_ = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    // Both callbacks carry this object as their user data, so it must stay alive at the same
    // address while they are registered.
    emscripten_set_webglcontextlost_callback(selector_, this, EM_FALSE, &WebGlRenderer::OnContextLost);
    emscripten_set_webglcontextrestored_callback(selector_, this, EM_FALSE,
                                                 &WebGlRenderer::OnContextRestored);
    vertices_.reserve(1 << 15);
    return CreateResources();
}

// Runs for the first context and again for each restored one. A new context starts with default
// state, so whatever drawing depends on has to be set here, not in Open.
bool WebGlRenderer::CreateResources() {
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // A shader attached to a program is only marked for deletion, so the linked program keeps
    // working and the shaders go when it does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::Error("WebGL shader program does not link");
        return false;
    }
    scaleUniform_ = glGetUniformLocation(program_, "uScale");
    positionAttrib_ = glGetAttribLocation(program_, "aPosition");
    colorAttrib_ = glGetAttribLocation(program_, "aColor");
    uvAttrib_ = glGetAttribLocation(program_, "aUv");
    glGenBuffers(1, &buffer_);
    // Zero makes the next frame with triangles allocate storage, as the new buffer has none.
    bufferBytes_ = 0;

    glUseProgram(program_);
    // Bound before the attribute pointers are set, because each pointer records the buffer bound
    // at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableVertexAttribArray(static_cast<GLuint>(positionAttrib_));
    glEnableVertexAttribArray(static_cast<GLuint>(colorAttrib_));
    glEnableVertexAttribArray(static_cast<GLuint>(uvAttrib_));
    glVertexAttribPointer(static_cast<GLuint>(positionAttrib_), 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
    // The normalize flag maps bytes 0 to 255 onto 0.0 to 1.0 in the shader, undoing ToByte.
    glVertexAttribPointer(static_cast<GLuint>(colorAttrib_), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                          reinterpret_cast<const void*>(offsetof(GpuVertex, rgba)));
    glVertexAttribPointer(static_cast<GLuint>(uvAttrib_), 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<const void*>(offsetof(GpuVertex, u)));

    // The atlas: sampled with linear filtering, never mipmapped (its cells are baked at the size shown).
    glGenTextures(1, &texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The default minifying filter expects mipmaps; without this line the texture would count as
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // WebGL 1 samples a texture whose sides are not powers of two only when it is clamped and has
    // no mipmaps, so both wrap settings matter for an atlas of arbitrary height.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glUniform1i(glGetUniformLocation(program_, "uAtlas"), 0);
    textureRows_ = 0;  // a new texture holds nothing yet
    uploaded_ = 0;
    // Triangles carry straight (not premultiplied) alpha.
    glEnable(GL_BLEND);
    // With a source alpha of 0.25, a pixel becomes a quarter of the new colour and three quarters
    // of what was there.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

EM_BOOL WebGlRenderer::OnContextLost(int, const void*, void* self) {
    auto* r = static_cast<WebGlRenderer*>(self);
    r->lost_ = true;
    // The names died with the context.
    r->program_ = r->buffer_ = r->texture_ = 0;
    Log::Warning("WebGL context lost; drawing resumes when the browser restores it");
    return EM_TRUE;  // preventDefault: asks the browser to restore it
}

EM_BOOL WebGlRenderer::OnContextRestored(int, const void*, void* self) {
    auto* r = static_cast<WebGlRenderer*>(self);
    emscripten_webgl_make_context_current(r->context_);
    // Drawing stays off if the rebuild fails, since Present returns early while the flag is set.
    r->lost_ = !r->CreateResources();
    if (!r->lost_) Log::Info("WebGL context restored");
    return EM_TRUE;
}

void WebGlRenderer::SyncCanvasSize() {
    double cssWidth = 0, cssHeight = 0;
    if (emscripten_get_element_css_size(selector_, &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS ||
        cssWidth <= 0 || cssHeight <= 0)
        return;
    // A ratio of 4 is held to 3, so a 390 by 844 CSS canvas gets 1170 by 2532 pixels; ratios below
    // 1, from a zoomed-out page, count as 1.
    double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    // Taken from the rounded width, not the ratio, so pointer positions match the real pixels:
    // 411.4 CSS pixels at 2.625 round to 1080, giving about 2.6252.
    pixelsPerCss_ = static_cast<double>(width) / cssWidth;
    const bool resized = width != width_ || height != height_;
    if (resized &&
        emscripten_set_canvas_element_size(selector_, width, height) == EMSCRIPTEN_RESULT_SUCCESS) {
        // Stored only on success, so a refused resize is tried again on the next call.
        width_ = width;
        height_ = height;
    }
    // On a new size, and now and then after (a phone may report its insets a little after it turns).
    if (resized || ++syncs_ % 60 == 0) ReadSafeArea();
}

void WebGlRenderer::OverrideSafeArea(const Insets& cssPixels) {
    safeOverridden_ = true;
    safeCss_ = cssPixels;
    // Applied at once; later periodic reads keep the override and only rescale it to the current
    // pixel ratio.
    ReadSafeArea();
}

void WebGlRenderer::ReadSafeArea() {
    Insets css = safeCss_;
    if (!safeOverridden_) {
        float sides[4] = {};
        qvr_read_safe_area(sides);
        // The probe fills the array in CSS order: top, right, bottom, left.
        css = {sides[0], sides[1], sides[2], sides[3]};
    }
    const auto k = static_cast<float>(pixelsPerCss_);
    safe_ = {css.top * k, css.right * k, css.bottom * k, css.left * k};
}

void WebGlRenderer::DrawableSize(int& width, int& height) const {
    width = width_;
    height = height_;
}

void WebGlRenderer::UploadAtlas(const TextureAtlas& atlas) {
    // Both must match: a rebuilt texture has zero rows, so it is filled even if the version
    // numbers happen to agree.
    if (uploaded_ == atlas.Version() && textureRows_ == atlas.TextureRows()) return;
    const uint8_t* pixels = atlas.Pixels().data();
    // A changed height needs new storage, so the whole atlas is sent.
    if (textureRows_ != atlas.TextureRows()) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlas.Size(), atlas.TextureRows(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels);
        textureRows_ = atlas.TextureRows();
    } else {
        // Only the rows this frame's bakes wrote, when the texture holds the pixels they were written over.
        int y0 = 0, y1 = atlas.TextureRows();
        // If the texture holds version 7 and the changes start from 7 with dirty rows 128 to 160,
        // just those 32 rows are sent. A texture still at version 5 missed earlier changes and
        // gets every row.
        if (uploaded_ == atlas.ChangesFrom()) {
            y0 = atlas.DirtyBegin();
            y1 = atlas.DirtyEnd();
        }
        if (y1 > y0)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, atlas.Size(), y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                            pixels + static_cast<size_t>(y0) * atlas.Stride());
    }
    uploaded_ = atlas.Version();
}

void WebGlRenderer::Present(const DrawList& list) {
    if (!context_ || lost_ || !program_) return;
    glViewport(0, 0, width_, height_);
    Color clear = list.ClearColor();
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    const auto& source = list.Vertices();
    // Drops a trailing partial triangle: 3001 vertices become 3000.
    size_t count = source.size() - source.size() % 3;
    const float vScale = list.Atlas().VScale();
    vertices_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const DrawVertex& v = source[i];
        vertices_[i] = GpuVertex{v.x,
                                 v.y,
                                 {ToByte(v.color.r), ToByte(v.color.g), ToByte(v.color.b), ToByte(v.color.a)},
                                 v.u,
                                 v.v * vScale};
    }
    // Done even when there is nothing to draw, so the texture keeps pace with the atlas and the
    // next upload can stay partial.
    UploadAtlas(list.Atlas());
    if (count > 0 && width_ > 0 && height_ > 0) {
        // Two over the size maps pixels onto the clip range of width 2: on a 1080-pixel canvas, x
        // 540 lands at 0 and x 1080 at 1.
        glUniform2f(scaleUniform_, 2.0f / static_cast<float>(width_), 2.0f / static_cast<float>(height_));
        size_t bytes = count * sizeof(GpuVertex);
        // At 20 bytes a vertex, 300 vertices need 6000 bytes and get the 65536 minimum; 5000 need
        // 100000 and get 150000.
        if (bytes > bufferBytes_) {
            // Room to grow, so a busier frame does not reallocate the buffer every time.
            bufferBytes_ = std::max(bytes + bytes / 2, size_t{1} << 16);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferBytes_), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    }
    ++presented_;
}

}  // namespace qvr::web
