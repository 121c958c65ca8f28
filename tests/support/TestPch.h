// The headers nearly every test source includes, compiled once for all test
// programs. Only headers from outside the project belong here, so a change to
// our own code never rebuilds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
