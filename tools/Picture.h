#pragma once
// The pictures the satellite sends down in the sample pass, drawn and JPEG-encoded with Qt.
#include <cstdint>
#include <string>

#include "PassFrames.h"

namespace passgen {

enum class PictureKind {
    EarthLimb,   // the Earth's limb with clouds against black space
    Coastline,   // a nadir view: sea, coast, clouds
};

// Returns the JPEG bytes (JFIF, baseline), or an empty vector with error set when Qt's JPEG
// writer is unavailable.
Bytes DrawPictureJpeg(PictureKind kind, int width, int height, std::uint64_t seed, std::string& error);

}  // namespace passgen
