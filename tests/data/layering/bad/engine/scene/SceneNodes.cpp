// Found through the include path, written with angle brackets: still
// an upward include.
#include <vector>
#include <landscape/Landscape.h>
