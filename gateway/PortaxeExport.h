#pragma once

// Marks what Portaxe exports; everything else in the library stays hidden.
#define PORTAXE_API __attribute__((visibility("default")))
