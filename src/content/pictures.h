#pragma once
// Embedded pictures as shared bitmaps, converted once and kept for the run.
#include <memory>
#include <string>

#include "engine/bitmap.h"

namespace vessamire::assets {

// Throws std::runtime_error when no picture of that name is embedded.
std::shared_ptr<const Bitmap> pictureBitmap(const std::string& name);

}  // namespace vessamire::assets
