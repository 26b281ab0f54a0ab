/*
 * Copies a parsed picture pixel by pixel into a bitmap on first request and hands out that same
 * bitmap afterwards.
 */
#include "content/pictures.h"

#include <map>

#include "content/library.h"

namespace vessamire::assets {

std::shared_ptr<const Bitmap> pictureBitmap(const std::string& name) {
    static std::map<std::string, std::shared_ptr<const Bitmap>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    const assets::Picture& pic = assets::picture(name);
    auto bmp = std::make_shared<Bitmap>(pic.w, pic.h);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) bmp->set(x, y, pic.at(x, y));
    // The cache's own share keeps the bitmap alive when callers drop theirs.
    cache.emplace(name, bmp);
    return bmp;
}

}  // namespace vessamire::assets
