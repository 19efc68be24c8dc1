#pragma once

// Marks what Zelkcli exports; everything else in the library stays hidden.
#define ZELK_API __attribute__((visibility("default")))
