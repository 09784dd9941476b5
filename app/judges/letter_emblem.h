// The small neutral picture that heads the commitment letter.
#pragma once

#include <memory>

#include "platform/graphics/picture.h"

namespace kw {

std::shared_ptr<const gfx::TPicture> LetterEmblem();

}  // namespace kw
