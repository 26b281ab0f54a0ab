#pragma once
#include "content/library.h"
#include "engine/bitmap.h"
