// The product's name, maker and version as the dialogues and the standalone program show them. The
// version comes from the build (the CMake project version), so hosts, the bundle and the settings
// dialogue all read the same one. Any thread.
#pragma once

namespace tavrin::ProductInfo
{
inline constexpr const char* name = "Vorda";
inline constexpr const char* manufacturer = "Tavrin";
inline constexpr const char* version = JucePlugin_VersionString;
} // namespace tavrin::ProductInfo
