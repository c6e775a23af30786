// Preprocessed, never compiled: cmake/key_names.cmake runs the tree's own
// compiler with its flags and sysroot over this file (-E -dD), so that the
// key names come from the very header the product is built against.
#include <linux/input.h>
