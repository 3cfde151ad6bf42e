// SPDX-License-Identifier: MIT

// The implementation of Debian's stb_image_resize (libstb-dev), compiled here with the
// engine's flags, so that its float32 steps round the same on every platform
// (-ffp-contract=off). It takes its memory from malloc and gives it back before each call
// returns; it keeps no state between calls, so threads may use it at once.

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
