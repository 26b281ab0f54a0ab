#pragma once
#include "assets/font.h"
#include "startup/main.h"
