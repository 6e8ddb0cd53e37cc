#pragma once

#include <cstdint>
#include <string>

namespace devstack {

// A staff photo for the seeded people: a head-and-shoulders silhouette in
// `figure` on a `background` that lightens towards the top, as a baseline
// JPEG of 300 by 380 pixels. Colours are 0xRRGGBB.
std::string samplePortraitJpeg(std::uint32_t background, std::uint32_t figure);

} // namespace devstack
