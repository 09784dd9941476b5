/*
 * Holds a shared picture with two display flags, and every change ends in Changed(); a load that
 * throws leaves the old picture in place.
 */
#include "platform/ui/image.h"

namespace ui {

TImage::TImage(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) { SetTabStop(false); }

void TImage::LoadFromFile(const std::string& path) {
  picture_ = gfx::TPicture::LoadFromFile(path);
  Changed();
}

void TImage::Clear() {
  picture_.reset();
  Changed();
}

void TImage::SetCenter(bool value) {
  center_ = value;
  Changed();
}

void TImage::SetStretch(bool value) {
  stretch_ = value;
  Changed();
}

}  // namespace ui
