// Build step: renders the game's sounds as 16-bit mono WAV files.
// usage: vessamire-synth OUTDIR   (writes rotate.wav, complete.wav, music.wav)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/wav.h"
#include "sounds.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
    // Write aside and rename, so an interrupted build never leaves half a sound.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool emit(const std::string& dir, const char* name, const synth::Rendered& r) {
    vessamire::platform::Wav w;
    w.sampleRate = r.rate;
    w.channels = 1;
    w.samples = r.samples;
    std::string path = dir + "/" + name;
    if (!writeFile(path, vessamire::platform::encodeWav16(w))) {
        std::cerr << "vessamire-synth: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vessamire-synth OUTDIR\n";
        return 2;
    }
    std::string dir = argv[1];
    bool ok = emit(dir, "rotate.wav", synth::makeRotate()) && emit(dir, "complete.wav", synth::makeComplete()) &&
              emit(dir, "music.wav", synth::makeMusic());
    return ok ? 0 : 1;
}
