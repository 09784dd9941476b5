// The engine's exception lives in engine/base (below the cipher library and the foundation).
#pragma once

#include "engine/base/krb_exception.h"
