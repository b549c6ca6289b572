// Precompiled for every test program: GoogleTest and the standard headers most tests use. Not
// GoogleMock: no test uses it, and with it every test source compiled about a quarter slower.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
