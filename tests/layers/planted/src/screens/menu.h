#pragma once
#include "puzzle/level.h"
#include "startup/main.h"
