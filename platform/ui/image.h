// TImage: a picture on a window, JPEG read from a file, shown centred and/or stretched.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/picture.h"
#include "platform/ui/control.h"

namespace ui {

class TImage : public TControl {
 public:
  TImage(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TImage"; }

  // Reads a JPEG file (program paths are mapped); raises rtl::Exception when the file is
  // missing or no readable JPEG, and keeps the previous picture then.
  void LoadFromFile(const std::string& path);
  void Clear();
  const std::shared_ptr<const gfx::TPicture>& Picture() const { return picture_; }
  bool Empty() const { return !picture_; }
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);

 private:
  std::shared_ptr<const gfx::TPicture> picture_;
  bool center_ = false;
  bool stretch_ = false;
};

}  // namespace ui
