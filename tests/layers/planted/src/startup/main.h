#pragma once
#include "engine/bitmap.h"
#include "leveldata/pack.h"
#include "screens/menu.h"
#include "app/step.h"
