#pragma once
#include "context/game.h"
#include "puzzle/level.h"
#include "audio/audio.h"
