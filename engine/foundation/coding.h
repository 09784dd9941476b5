// The coding helpers live in engine/base (below the cipher library and the foundation).
#pragma once

#include "engine/base/coding.h"
