// The implementations of the header-only image and glTF libraries, which the desktop takes from
// Debian's shared builds of them. tinygltf includes both stb headers itself.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
