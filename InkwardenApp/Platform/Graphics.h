#pragma once

#include <filesystem>

namespace inkwarden {

// Whether the machine has a GPU to draw with: a DRM render node ("renderD128" and on) in devices.
// Without one Mesa draws GL in software (llvmpipe), as on virtual machines and remote desktops,
// where drawing with the CPU directly is faster than GL emulated on it.
bool hasGPURenderNode(const std::filesystem::path& devices = "/dev/dri");

}  // namespace inkwarden
