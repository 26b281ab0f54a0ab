#pragma once
#include "../engine/bitmap.h"
