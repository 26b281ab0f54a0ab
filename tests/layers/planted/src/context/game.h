#pragma once
#include "engine/bitmap.h"
#include "progress/saved_data.h"
