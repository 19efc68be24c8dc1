#pragma once

// What the library exports: its classes and functions for the libraries that use it.
#define SKINDRA_API __attribute__((visibility("default")))
