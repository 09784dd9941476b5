#include "platform/graphics/picture.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"

namespace gfx {

namespace {

// A picture of a report never needs more; a larger header is damage or an attack.
constexpr std::uint64_t kMaxPixels = 100'000'000;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings (a truncated file among them) count as damage: a half picture must not print.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0) OnError(info);
}

// Decodes `bytes`; with `rgb` null the rows are only checked. Returns false and fills
// `error` on damage. Kept free of objects with destructors between setjmp and longjmp.
bool Decode(const std::string& bytes, int& width, int& height, std::vector<std::uint8_t>* rgb,
            std::string& error) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<unsigned long>::max()) {
    error = "empty picture";
    return false;
  }
  jpeg_decompress_struct info;
  ErrorManager manager;
  info.err = jpeg_std_error(&manager.base);
  manager.base.error_exit = OnError;
  manager.base.emit_message = OnMessage;
  manager.message[0] = '\0';
  if (setjmp(manager.jump)) {
    jpeg_destroy_decompress(&info);
    error = manager.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  if (static_cast<std::uint64_t>(info.output_width) * info.output_height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    error = "picture too large";
    return false;
  }
  // The scratch row comes from the decoder's own pool, which jpeg_destroy frees on every path.
  JSAMPARRAY scratch = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                 static_cast<JDIMENSION>(stride), 1);
  if (rgb != nullptr) rgb->resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW target = rgb != nullptr ? rgb->data() + stride * info.output_scanline : scratch[0];
    jpeg_read_scanlines(&info, &target, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::shared_ptr<const TPicture> TPicture::FromJpeg(std::string bytes) {
  auto picture = std::make_shared<TPicture>();
  std::string error;
  if (!Decode(bytes, picture->width_, picture->height_, nullptr, error)) {
    throw rtl::Exception("Ungültiges JPEG-Bild: " + error);
  }
  picture->jpeg_ = std::move(bytes);
  return picture;
}

std::shared_ptr<const TPicture> TPicture::LoadFromFile(const std::string& path) {
  std::ifstream in(rtl::MapPath(path), std::ios::binary);
  if (!in) throw rtl::Exception("Datei \"" + path + "\" kann nicht geöffnet werden");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromJpeg(std::move(bytes));
}

std::vector<std::uint8_t> TPicture::DecodeRgb() const {
  std::vector<std::uint8_t> rgb;
  int width = 0;
  int height = 0;
  std::string error;
  if (!Decode(jpeg_, width, height, &rgb, error)) rgb.clear();
  return rgb;
}

}  // namespace gfx
