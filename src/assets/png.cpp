/*
 * Unpacks 32-bit pixels into separate colour bytes, then passes them to stb_image_write. One
 * writer drops alpha and can enlarge, the other keeps alpha at original size.
 */
#include "assets/png.h"

#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace vessamire::assets {

bool writePng(const std::string& path, int w, int h, const uint32_t* pixels, int scale) {
    if (w <= 0 || h <= 0 || scale <= 0) return false;
    const int ow = w * scale, oh = h * scale;
    std::vector<unsigned char> rgb(static_cast<size_t>(ow) * oh * 3);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            // Integer division repeats source pixels: at scale 3, output columns 0 to 2 read
            // source column 0 and columns 3 to 5 read column 1.
            const uint32_t c = pixels[static_cast<size_t>(y / scale) * w + x / scale];
            unsigned char* o = &rgb[(static_cast<size_t>(y) * ow + x) * 3];
            o[0] = static_cast<unsigned char>(c >> 16);
            o[1] = static_cast<unsigned char>(c >> 8);
            o[2] = static_cast<unsigned char>(c);
        }
    // The last argument is the row stride in bytes, three per output pixel.
    return stbi_write_png(path.c_str(), ow, oh, 3, rgb.data(), ow * 3) != 0;
}

bool writePngWithAlpha(const std::string& path, int w, int h, const uint32_t* pixels) {
    if (w <= 0 || h <= 0) return false;
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const uint32_t c = pixels[i];
        rgba[i * 4] = static_cast<unsigned char>(c >> 16);
        rgba[i * 4 + 1] = static_cast<unsigned char>(c >> 8);
        rgba[i * 4 + 2] = static_cast<unsigned char>(c);
        // Alpha moves from the top byte to last place, the RGBA order PNG uses.
        rgba[i * 4 + 3] = static_cast<unsigned char>(c >> 24);
    }
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace vessamire::assets
