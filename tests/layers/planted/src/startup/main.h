#pragma once
#include "engine/bitmap.h"
#include "leveldata/pack.h"
