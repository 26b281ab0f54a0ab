#pragma once
#include "audio/audio.h"
#include "puzzle/level.h"
