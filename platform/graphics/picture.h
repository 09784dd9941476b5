// A picture (of a report or a window): the JPEG bytes as read (so that PDF output can embed them
// as they are) and the pixel size found by decoding them completely once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

class TPicture {
 public:
  // Decodes the bytes fully; raises rtl::Exception when they are no readable JPEG.
  static std::shared_ptr<const TPicture> FromJpeg(std::string bytes);
  // Reads and decodes a JPEG file (a program path, mapped through rtl::MapPath); raises
  // rtl::Exception when the file is missing or unreadable.
  static std::shared_ptr<const TPicture> LoadFromFile(const std::string& path);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& JpegBytes() const { return jpeg_; }
  // The pixels as 8-bit RGB, row by row (decoded again on each call: pictures are kept
  // compressed while pages wait for output).
  std::vector<std::uint8_t> DecodeRgb() const;

 private:
  std::string jpeg_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace gfx
