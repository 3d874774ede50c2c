/*
 * Draws tinted quads and plain rectangles to a browser canvas through WebGL 2, gathering them in
 * batches on the CPU. A run goes from create(), which makes the context and pipeline, through
 * beginFrame(), the draw calls and present(). addQuad() collects vertices until the texture, the
 * blend or the clip changes or the batch is full, and flush() then draws them and records the
 * batch. batch_ mirrors the GL texture and blend state, so code that binds another texture flushes
 * first and then sets batch_.texture to 0. The frame has its own size and is letterboxed into the
 * canvas, which is why readPixels() may replay the recorded batches offscreen.
 */
#include "platform/backends/web/webgl_render_device.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "platform/backends/device_checks.hpp"
#include "platform/log.hpp"

namespace engine {

namespace {

// Quads per batch: 4 vertices each, so the indices fit 16 bits.
constexpr std::size_t kMaxQuads = 4096;

// A visible draw reaching beyond this many output pixels is a mistake, as on the desktop.

const char* const kVertexShader = R"(#version 300 es
uniform vec2 targetSize;
in vec2 position;
in vec2 texCoord;
in vec4 tint;
out vec2 uv;
out vec4 colour;
void main() {
  // Output pixels, y down, to clip space, y up.
  gl_Position = vec4(position.x / targetSize.x * 2.0 - 1.0, 1.0 - position.y / targetSize.y * 2.0, 0.0, 1.0);
  uv = texCoord;
  colour = tint;
}
)";

// Multiplies texture by tint, so a white texel gives the plain tint; fillRect() relies on this to
// share the program with textured quads.
const char* const kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D image;
in vec2 uv;
in vec4 colour;
out vec4 fragColour;
void main() {
  fragColour = texture(image, uv) * colour;
}
)";

std::string sizeText(int w, int h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

// Returns a shader that the caller must delete. On failure the shader is deleted before the throw,
// and the message carries at most 1023 bytes of the driver's log.
GLuint compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw std::runtime_error(std::string("WebGL: cannot compile the ") +
                             (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log);
  }
  return shader;
}

// Acts on whichever texture is bound to GL_TEXTURE_2D, so bind first. The minifying filter must be
// one without mipmaps, because only level 0 is filled and the GL default would leave the texture
// incomplete.
void setFilter(TextureFilter filter) {
  const GLint f = filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Fits the logical frame into the canvas at one scale for both axes, centred. For 800 x 600 in
// 1600 x 900, sx is 2 and sy 1.5, so the scale is 1.5 and the box is 1200 x 900 at x 200, y 0. A
// size of zero or less on either side returns the default box.
Letterbox letterboxFor(PixelSize logical, PixelSize drawable) {
  Letterbox box;
  if (logical.w <= 0 || logical.h <= 0 || drawable.w <= 0 || drawable.h <= 0) return box;
  const float sx = static_cast<float>(drawable.w) / static_cast<float>(logical.w);
  const float sy = static_cast<float>(drawable.h) / static_cast<float>(logical.h);
  box.scale = std::min(sx, sy);
  // Whole pixels, bars split evenly, as the desktop window's logical size does it.
  box.w = std::floor(static_cast<float>(logical.w) * box.scale);
  box.h = std::floor(static_cast<float>(logical.h) * box.scale);
  // The axis that limits the scale takes the canvas size itself, because the floored float product
  // could come out one pixel short and leave a thin bar. With equal ratios both axes do.
  if (sx <= sy) box.w = static_cast<float>(drawable.w);
  if (sy <= sx) box.h = static_cast<float>(drawable.h);
  box.x = std::floor((static_cast<float>(drawable.w) - box.w) / 2);
  box.y = std::floor((static_cast<float>(drawable.h) - box.h) / 2);
  return box;
}

// Throws when the context or the pipeline cannot be made. A logical size of 0 x 0 means taking the
// canvas's current size, raised to at least 1 x 1 so that later divisions by the frame size hold.
std::unique_ptr<WebGlRenderDevice> WebGlRenderDevice::create(const std::string& selector, PixelSize logical) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = EM_FALSE;  // the page behind never shows through
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.premultipliedAlpha = EM_FALSE;
  // The browser may discard the canvas contents once they are shown, so beginFrame() clears the
  // whole canvas anew and readPixels() works only inside a frame.
  attributes.preserveDrawingBuffer = EM_FALSE;
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(selector.c_str(), &attributes);
  // Emscripten returns a positive handle on success and zero or a negative error code otherwise.
  if (context <= 0)
    throw std::runtime_error("this browser offers no WebGL 2 on the canvas '" + selector + "' (error " +
                             std::to_string(static_cast<long>(context)) + ")");
  if (logical == PixelSize{0, 0}) {
    emscripten_get_canvas_element_size(selector.c_str(), &logical.w, &logical.h);
    logical.w = std::max(logical.w, 1);
    logical.h = std::max(logical.h, 1);
  }
  // The device owns the context from here on, so if buildPipeline() throws, the destructor still
  // destroys it.
  std::unique_ptr<WebGlRenderDevice> device(new WebGlRenderDevice(context, selector, logical));
  device->buildPipeline();
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  logInfo("video", "drawing with WebGL 2 (" + std::string(renderer ? renderer : "unknown renderer") + ", " +
                       sizeText(logical.w, logical.h) + " logical frame)");
  return device;
}

WebGlRenderDevice::WebGlRenderDevice(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context, std::string selector,
                                     PixelSize output)
    : context_(context), selector_(std::move(selector)), output_(output) {
  clip_ = {0, 0, output_.w, output_.h};
  shape_->logical = output_;
  // Room for one full batch. The vector holds the vertices of the whole frame, so it can grow past
  // this.
  vertices_.reserve(kMaxQuads * 4);
  batches_.reserve(256);
}

WebGlRenderDevice::~WebGlRenderDevice() {
  // GL deletes act on the current context, so this one must be current before any name is
  // released, and it is destroyed last.
  makeCurrent();
  textures_.forEach([](TextureHandle, const auto& slot) { glDeleteTextures(1, &slot.texture); });
  releaseFrameTexture();
  glDeleteTextures(1, &white_);
  glDeleteBuffers(1, &vertexBuffer_);
  glDeleteBuffers(1, &indexBuffer_);
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteProgram(program_);
  emscripten_webgl_destroy_context(context_);
}

void WebGlRenderDevice::makeCurrent() const {
  if (emscripten_webgl_get_current_context() != context_) emscripten_webgl_make_context_current(context_);
}

// Sets up the GL state that stays the same for the life of the context: program, vertex layout,
// indices, blend function and the white texture. Later code changes only bindings, the blend
// switch, the scissor, the viewport and the target size.
void WebGlRenderDevice::buildPipeline() {
  makeCurrent();
  const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  // Locations take effect at link time, so they are bound before glLinkProgram. They must match
  // the attribute numbers 0 to 2 used for the vertex layout below.
  glBindAttribLocation(program_, 0, "position");
  glBindAttribLocation(program_, 1, "texCoord");
  glBindAttribLocation(program_, 2, "tint");
  glLinkProgram(program_);
  // The program keeps the attached shaders alive; deleting them here only lets them go together
  // with it.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("WebGL: cannot link the drawing program: ") + log);
  }
  glUseProgram(program_);
  targetSizeUniform_ = glGetUniformLocation(program_, "targetSize");
  // The sampler reads texture unit 0, the unit made active below and left active, so a plain
  // glBindTexture chooses the image.
  glUniform1i(glGetUniformLocation(program_, "image"), 0);

  glGenVertexArrays(1, &vertexArray_);
  glBindVertexArray(vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // Only reserves storage for one full batch; drawVertices() fills it from the start for each
  // draw.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuads * 4 * sizeof(Vertex)), nullptr,
               GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  // Reads four bytes from r onwards, so r, g, b and a must stay adjacent in Vertex. Normalising
  // turns 255 into 1.0 for the shader.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, r)));
  // Each quad becomes two triangles that share the diagonal from corner 0 to corner 2. Quad 1 gets
  // 4, 5, 6 and 4, 6, 7; the last quad ends at index 16383, well within 16 bits. The pattern is
  // fixed, so it is uploaded once.
  std::vector<std::uint16_t> indices(kMaxQuads * 6);
  for (std::size_t q = 0; q < kMaxQuads; ++q) {
    const auto base = static_cast<std::uint16_t>(q * 4);
    const std::uint16_t quad[6] = {
        base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
        base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)};
    std::copy(std::begin(quad), std::end(quad), indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
  }
  glGenBuffers(1, &indexBuffer_);
  // The vertex array remembers this binding, so drawing needs only the vertex array bound and not
  // the index buffer again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
               indices.data(), GL_STATIC_DRAW);

  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // Straight alpha, source over; the frame's alpha builds up the same way.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);

  // One opaque white texel, the texture of fillRect().
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  setFilter(TextureFilter::Nearest);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
}

// Asks the canvas each time, so a canvas resized by the page is noticed at the next bindCanvas().
PixelSize WebGlRenderDevice::drawableSize() const {
  PixelSize size;
  emscripten_get_canvas_element_size(selector_.c_str(), &size.w, &size.h);
  return size;
}

bool WebGlRenderDevice::isValid(TextureHandle texture) const {
  return textures_.isValid(texture);
}

std::optional<PixelSize> WebGlRenderDevice::textureSize(TextureHandle texture) const {
  return textures_.size(texture);
}

void WebGlRenderDevice::requireFrame(const char* operation) const {
  if (!inFrame_) throw std::logic_error(std::string(operation) + " outside a frame: call beginFrame first");
}

// Copies `area` of the image to the same place in the bound texture, so the image is laid out like
// the whole texture and not like the area alone.
void WebGlRenderDevice::upload(const Image& image, PixelRect area) {
  const auto rowBytes = static_cast<std::size_t>(area.w) * 4;
  const std::uint8_t* pixels = image.bytes().data();
  if (area.x == 0 && area.w == image.width()) {
    // Whole rows lie one after the other already.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, area.y, area.w, area.h, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels + static_cast<std::size_t>(area.y) * image.pitch());
    return;
  }
  // A narrower area has gaps between its rows in the image, so the rows are packed together first.
  // An area 10 pixels wide takes 40 bytes from each row, starting area.x * 4 bytes in.
  rowScratch_.resize(rowBytes * static_cast<std::size_t>(area.h));
  for (int row = 0; row < area.h; ++row)
    std::memcpy(rowScratch_.data() + rowBytes * static_cast<std::size_t>(row),
                pixels + static_cast<std::size_t>(area.y + row) * image.pitch() +
                    static_cast<std::size_t>(area.x) * 4,
                rowBytes);
  glTexSubImage2D(GL_TEXTURE_2D, 0, area.x, area.y, area.w, area.h, GL_RGBA, GL_UNSIGNED_BYTE,
                  rowScratch_.data());
  // Gives the buffer back once it exceeds 1 MiB, so one large update does not hold memory; an area
  // of 1024 x 512 needs 2 MiB and is released. Swapping with an empty vector really frees it,
  // while clear() would keep the capacity.
  if (rowScratch_.capacity() > (1u << 20)) std::vector<std::uint8_t>().swap(rowScratch_);
}

TextureHandle WebGlRenderDevice::createTexture(const Image& image, TextureFilter filter) {
  checkTextureImage(image);
  if (image.width() > maxTextureSide_ || image.height() > maxTextureSide_)
    throw std::runtime_error("createTexture: a " + sizeText(image.width(), image.height()) +
                             " texture is larger than this browser's WebGL allows (" +
                             std::to_string(maxTextureSide_) + " pixels a side)");
  makeCurrent();
  flush();  // binding the new texture must not change what the batch draws with
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  setFilter(filter);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.bytes().data());
  if (glGetError() == GL_OUT_OF_MEMORY) {
    // The new name is deleted before the throw and was not yet added to textures_, so a failed
    // creation leaves no handle behind.
    glDeleteTextures(1, &texture);
    batch_.texture = 0;
    throw std::runtime_error("createTexture: out of video memory for a " +
                             sizeText(image.width(), image.height()) + " texture");
  }
  batch_.texture = 0;  // the bound texture changed under the batch's feet

  return textures_.add(texture, {image.width(), image.height()});
}

void WebGlRenderDevice::updateTexture(TextureHandle texture, const Image& image, PixelRect area) {
  const GLuint name = textures_.requireUpdate(texture, image, area).texture;
  // An empty area returns before the flush, so it does not split the current batch.
  if (area.w == 0 || area.h == 0) return;
  makeCurrent();
  // Draws batched before the update show the old pixels.
  flush();
  glBindTexture(GL_TEXTURE_2D, name);
  upload(image, area);
  batch_.texture = 0;
}

// A handle that is not found is ignored. The GL name is copied out first, because the slot goes
// with textures_.remove().
void WebGlRenderDevice::destroyTexture(TextureHandle texture) {
  const auto* slot = textures_.find(texture);
  if (slot == nullptr) return;
  makeCurrent();
  const GLuint name = slot->texture;
  // Quads still waiting to be drawn need this texture, so they are drawn while it exists.
  if (batch_.texture == name) {
    flush();
    batch_.texture = 0;
  }
  // GL may give a deleted name to the next texture created. Zeroing it in the recorded batches
  // keeps readPixels() from replaying them with another picture.
  for (Batch& batch : batches_)
    if (batch.texture == name) batch.texture = 0;
  glDeleteTextures(1, &name);
  textures_.remove(texture);
}

// Makes the offscreen target of readPixels() at the output size and reuses it while that size
// stays the same. Pending quads are flushed first, because they belong to the canvas and to the
// texture bound now.
void WebGlRenderDevice::ensureFrameTexture() {
  if (frameTexture_ != 0 && frameTextureSize_ == output_) return;
  flush();
  releaseFrameTexture();
  glGenTextures(1, &frameTexture_);
  glBindTexture(GL_TEXTURE_2D, frameTexture_);
  setFilter(TextureFilter::Linear);
  // Storage without contents; readPixels() clears it before drawing.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, output_.w, output_.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &frameBuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTexture_, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  batch_.texture = 0;
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    releaseFrameTexture();
    throw std::runtime_error("WebGL: cannot make a " + sizeText(output_.w, output_.h) +
                             " frame to draw into (framebuffer status " + std::to_string(status) + ")");
  }
  // Set only after the framebuffer proved complete, so a failed attempt is not taken for a usable
  // one next time.
  frameTextureSize_ = output_;
}

// Can be called with nothing allocated, and zeroes the names so that a second call does nothing.
void WebGlRenderDevice::releaseFrameTexture() {
  if (frameBuffer_ != 0) glDeleteFramebuffers(1, &frameBuffer_);
  if (frameTexture_ != 0) glDeleteTextures(1, &frameTexture_);
  frameBuffer_ = 0;
  frameTexture_ = 0;
  frameTextureSize_ = {};
}

// Directs drawing at the canvas and refreshes drawable_ and box_, which applyClip() and
// fillsCanvas() read; it must therefore run before them. It leaves the scissor alone, so callers
// follow it with applyClip().
void WebGlRenderDevice::bindCanvas() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  drawable_ = drawableSize();
  box_ = letterboxFor(output_, drawable_);
  // Output pixels map onto the letterbox through the viewport; the projection stays in output pixels.
  glViewport(static_cast<GLint>(box_.x), drawable_.h - static_cast<GLint>(box_.y + box_.h),
             static_cast<GLsizei>(box_.w), static_cast<GLsizei>(box_.h));
  glUseProgram(program_);
  glBindVertexArray(vertexArray_);
  glUniform2f(targetSizeUniform_, static_cast<float>(output_.w), static_cast<float>(output_.h));
}

// When the sizes match, the letterbox is the whole canvas at scale 1 and canvas pixels are frame
// pixels: beginFrame() needs no bars and readPixels() can read directly.
bool WebGlRenderDevice::fillsCanvas() const {
  return drawable_ == output_;
}

void WebGlRenderDevice::applyClip() {
  // The clip in canvas pixels, through the letterbox; scissor rectangles count rows from the bottom.
  const float sx = box_.w / static_cast<float>(output_.w), sy = box_.h / static_cast<float>(output_.h);
  // Edges are rounded rather than sizes, so clips that touch in the frame also touch on the
  // canvas. With an 800 x 600 frame in a 1600 x 900 canvas, the clip 100, 50, 200 x 100 gets left
  // 350, right 650, top 75 and bottom 225, and the scissor starts at row 675, 300 x 150.
  const auto left = static_cast<GLint>(std::lround(box_.x + static_cast<float>(clip_.x) * sx));
  const auto right = static_cast<GLint>(std::lround(box_.x + static_cast<float>(clip_.x + clip_.w) * sx));
  const auto top = static_cast<GLint>(std::lround(box_.y + static_cast<float>(clip_.y) * sy));
  const auto bottom = static_cast<GLint>(std::lround(box_.y + static_cast<float>(clip_.y + clip_.h) * sy));
  glScissor(left, drawable_.h - bottom, right - left, bottom - top);
}

void WebGlRenderDevice::setBlend(Blend blend) {
  if (blend == Blend::Alpha)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
}

// Forgets both recorded batches and quads not yet drawn. batchStart_ must go back to 0 with the
// vertices, since flush() subtracts it from their count.
void WebGlRenderDevice::dropFrame() {
  vertices_.clear();
  batches_.clear();
  batchStart_ = 0;
}

void WebGlRenderDevice::beginFrame(Color clear) {
  makeCurrent();
  dropFrame();  // a frame that was never presented is dropped
  bindCanvas();
  inFrame_ = true;
  // Kept so that readPixels() can start its replay from the same colour.
  clear_ = clear;
  clip_ = {0, 0, output_.w, output_.h};
  glDisable(GL_SCISSOR_TEST);
  if (!fillsCanvas()) {
    // Black bars around the letterbox, then the frame's own clear inside it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The scissor limits glClear too, so this clear fills the letterbox and leaves the bars black.
  glEnable(GL_SCISSOR_TEST);
  applyClip();
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT);
  // Texture 0 matches no real texture, so the first quad binds its own. The blend recorded here
  // must agree with the GL switch set next, because addQuad() changes the switch only on a
  // difference.
  batch_ = {0, Blend::Opaque};
  setBlend(Blend::Opaque);
}

// No value means the whole output. The clip is cut to the output, so one lying wholly outside
// becomes empty and addQuad() then drops the quads.
void WebGlRenderDevice::setClip(std::optional<PixelRect> clip) {
  requireFrame("setClip");
  PixelRect visible{0, 0, output_.w, output_.h};
  if (clip) {
    if (clip->w < 0 || clip->h < 0)
      throw std::invalid_argument("setClip: clip rectangle " + pixelRectText(*clip) + " has a negative size");
    const int left = std::max(clip->x, 0), top = std::max(clip->y, 0);
    // The sum is taken in 64 bits, since x + w could overflow an int. A clip at x -10 that is 50
    // wide gives left 0 and right 40, so 40 columns remain.
    const int right = std::min<long long>(static_cast<long long>(clip->x) + clip->w, output_.w);
    const int bottom = std::min<long long>(static_cast<long long>(clip->y) + clip->h, output_.h);
    visible = {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
  }
  if (visible == clip_) return;
  // Pending quads were added under the old clip, and flush() records clip_ with them, so they must
  // go out before it changes.
  flush();
  clip_ = visible;
  applyClip();
}

// Expects four corners in order around the quad, as the fixed indices assume. Quads are drawn in
// the order of the calls, so an A, B, A sequence of textures costs three batches.
void WebGlRenderDevice::addQuad(GLuint texture, Blend blend, const Vertex (&corners)[4]) {
  if (clip_.w == 0 || clip_.h == 0) return;  // the clip leaves nothing of the output
  const BatchState wanted{texture, blend};
  // Subtracting batchStart_ counts only the vertices not yet drawn. A batch of 16384 is full, and
  // the next quad starts another with the same texture and blend, without binding anything.
  if (wanted != batch_ || vertices_.size() - batchStart_ + 4 > kMaxQuads * 4) {
    flush();
    if (wanted.texture != batch_.texture) glBindTexture(GL_TEXTURE_2D, texture);
    if (wanted.blend != batch_.blend) setBlend(blend);
    batch_ = wanted;
  }
  vertices_.insert(vertices_.end(), std::begin(corners), std::end(corners));
}

// Copies the range to the start of the vertex buffer, so the indices from 0 fit any batch. `count`
// must be a multiple of 4 and at most 16384; 8 vertices draw 12 indices.
void WebGlRenderDevice::drawVertices(std::size_t first, std::size_t count) {
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(Vertex)),
                  vertices_.data() + first);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
}

// Draws with whatever texture, blend and scissor GL has now, so call it before changing any of
// them. With nothing pending it does nothing and records no batch.
void WebGlRenderDevice::flush() {
  const std::size_t count = vertices_.size() - batchStart_;
  if (count == 0) return;
  drawVertices(batchStart_, count);
  // Kept until present(), for a read-back that has to draw the frame again at its own size.
  batches_.push_back({batch_.texture, batch_.blend, clip_, batchStart_, count});
  batchStart_ = vertices_.size();
}

void WebGlRenderDevice::drawQuad(const QuadDraw& quad) {
  requireFrame("drawQuad");
  const auto& slot = textures_.require("drawQuad", quad.texture);
  const PixelRect source = drawSource(quad.source, slot.size);
  if (!std::isfinite(quad.rotationDegrees))
    throw std::invalid_argument("drawQuad: rotation must be a finite number of degrees");
  // Whole turns reduce to 0, so 720 degrees takes the upright path with its snapped edges just as
  // 0 does.
  const float angle = std::fmod(quad.rotationDegrees, 360.0f);
  const bool upright = angle == 0;
  // The farthest the quad extends from its centre: half the longer side when upright, half the
  // diagonal when turned. A 30 x 40 quad gives 20 or 25.
  const float reach =
      upright ? std::max(quad.size.x, quad.size.y) / 2 : std::hypot(quad.size.x, quad.size.y) / 2;
  if (!drawPlaceable("drawQuad", quad.centre, quad.size, reach, output_)) return;

  const auto tw = static_cast<float>(slot.size.w), th = static_cast<float>(slot.size.h);
  // Source pixels become fractions of the texture: 16 pixels from x 16 in a texture 64 wide run
  // from 0.25 to 0.5. A flip swaps these ends and leaves the corners in place.
  float u0 = static_cast<float>(source.x) / tw, u1 = static_cast<float>(source.x + source.w) / tw;
  float v0 = static_cast<float>(source.y) / th, v1 = static_cast<float>(source.y + source.h) / th;
  if (quad.flipX) std::swap(u0, u1);
  if (quad.flipY) std::swap(v0, v1);
  const std::uint8_t r = colourChannel(quad.tint.r), g = colourChannel(quad.tint.g),
                     b = colourChannel(quad.tint.b), a = colourChannel(quad.tint.a);
  // Corners clockwise from the top-left, in output pixels.
  float xs[4], ys[4];
  if (upright) {
    const auto [left, top, right, bottom] = snappedEdges(quad.centre, quad.size);
    // Snapping can bring two opposite edges together; such a quad covers nothing and is skipped.
    if (right <= left || bottom <= top) return;
    xs[0] = left, ys[0] = top, xs[1] = right, ys[1] = top;
    xs[2] = right, ys[2] = bottom, xs[3] = left, ys[3] = bottom;
  } else {
    const float radians = angle * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float hw = quad.size.x / 2, hh = quad.size.y / 2;
    const float lx[4] = {-hw, hw, hw, -hw}, ly[4] = {-hh, -hh, hh, hh};
    // Clockwise on screen with y down: +x turns towards +y.
    for (int i = 0; i < 4; ++i) {
      // Rotates each corner about the centre. At 90 degrees c is about 0 and s is 1, so the
      // top-left corner (-hw, -hh) moves to (hh, -hw), the top right.
      xs[i] = quad.centre.x + lx[i] * c - ly[i] * s;
      ys[i] = quad.centre.y + lx[i] * s + ly[i] * c;
    }
  }
  const Vertex corners[4] = {{xs[0], ys[0], u0, v0, r, g, b, a},
                             {xs[1], ys[1], u1, v0, r, g, b, a},
                             {xs[2], ys[2], u1, v1, r, g, b, a},
                             {xs[3], ys[3], u0, v1, r, g, b, a}};
  addQuad(slot.texture, quad.blend, corners);
}

void WebGlRenderDevice::fillRect(const FillDraw& fill) {
  requireFrame("fillRect");
  const float reach = std::max(fill.size.x, fill.size.y) / 2;
  if (!drawPlaceable("fillRect", fill.centre, fill.size, reach, output_)) return;
  const auto [left, top, right, bottom] = snappedEdges(fill.centre, fill.size);
  if (right <= left || bottom <= top) return;
  const std::uint8_t r = colourChannel(fill.color.r), g = colourChannel(fill.color.g),
                     b = colourChannel(fill.color.b), a = colourChannel(fill.color.a);
  // All corners sample the middle of the single white texel, so the rectangle takes its colour
  // from the vertices alone.
  const Vertex corners[4] = {{left, top, 0.5f, 0.5f, r, g, b, a},
                             {right, top, 0.5f, 0.5f, r, g, b, a},
                             {right, bottom, 0.5f, 0.5f, r, g, b, a},
                             {left, bottom, 0.5f, 0.5f, r, g, b, a}};
  addQuad(white_, fill.blend, corners);
}

// Gives the frame as drawn so far, at output size with the top row first, and leaves the frame
// open for more draws. The image is replaced only when its size differs, so a caller can reuse
// one.
void WebGlRenderDevice::readPixels(Image& frame) {
  requireFrame("readPixels");
  flush();
  if (frame.width() != output_.w || frame.height() != output_.h) frame = Image(output_.w, output_.h);
  std::uint8_t* bytes = frame.bytes().data();
  if (fillsCanvas()) {
    // The whole frame whatever the clip. The canvas has no alpha channel: every pixel of it is opaque.
    glReadPixels(0, 0, output_.w, output_.h, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    for (std::size_t i = 3; i < frame.bytes().size(); i += 4)
      bytes[i] = 255;
  } else {
    // The canvas holds the frame scaled; the frame at its own size is drawn again from this frame's batches
    // into the frame texture. A texture changed since it was drawn with shows its new pixels there.
    ensureFrameTexture();
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    glViewport(0, 0, output_.w, output_.h);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clear_.r, clear_.g, clear_.b, clear_.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (const Batch& batch : batches_) {
      if (batch.texture == 0) continue;  // its texture was destroyed during the frame
      // The replay target has the output's size, so the recorded clip needs no letterbox, only the
      // turn to rows counted from the bottom.
      glScissor(batch.clip.x, output_.h - (batch.clip.y + batch.clip.h), batch.clip.w, batch.clip.h);
      glBindTexture(GL_TEXTURE_2D, batch.texture);
      setBlend(batch.blend);
      drawVertices(batch.first, batch.count);
    }
    glReadPixels(0, 0, output_.w, output_.h, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    // Photos are rare and the frame texture large: it goes until the next one.
    releaseFrameTexture();
    // Back to the canvas for the rest of the frame.
    bindCanvas();
    // bindCanvas() does not restore the scissor, and the replay also left its own texture and
    // blend behind. All three are put right here, so later quads draw as if nothing was read.
    applyClip();
    batch_.texture = 0;
    setBlend(batch_.blend);
  }
  // WebGL hands the rows bottom first.
  const std::size_t pitch = frame.pitch();
  rowScratch_.resize(pitch);
  // Swaps rows from both ends towards the middle, in place. With 5 rows, 0 and 4 then 1 and 3
  // change places, and row 2 stays.
  for (int top = 0, bottom = output_.h - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = bytes + static_cast<std::size_t>(top) * pitch;
    std::uint8_t* b = bytes + static_cast<std::size_t>(bottom) * pitch;
    std::memcpy(rowScratch_.data(), a, pitch);
    std::memcpy(a, b, pitch);
    std::memcpy(b, rowScratch_.data(), pitch);
  }
}

// Does nothing outside a frame. The last batch is flushed before dropFrame(), which would
// otherwise discard it undrawn.
void WebGlRenderDevice::present() {
  if (!inFrame_) return;
  makeCurrent();
  flush();
  inFrame_ = false;
  // The browser shows the canvas when this animation frame's callback returns.
  dropFrame();
}

// Checks the size before touching anything, so a refused size leaves the frame in progress intact.
// An equal size returns early for the same reason.
void WebGlRenderDevice::resizeOutput(PixelSize size) {
  if (size.w < 1 || size.h < 1 || size.w > Image::kMaxSide || size.h > Image::kMaxSide)
    throw std::invalid_argument("frame size " + sizeText(size.w, size.h) + " is outside 1 .. " +
                                std::to_string(Image::kMaxSide) + " per side");
  if (size == output_) return;
  // The frame being drawn is dropped; textures stay, as with a window on the desktop.
  dropFrame();
  inFrame_ = false;
  // No GL call is needed: the next beginFrame() sets the viewport and projection from output_, and
  // ensureFrameTexture() notices the new size.
  output_ = size;
  shape_->logical = size;
  clip_ = {0, 0, size.w, size.h};
}

}  // namespace engine
