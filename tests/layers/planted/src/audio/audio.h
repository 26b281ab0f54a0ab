#pragma once
#include "progress/saved_data.h"
#include "screens/menu.h"
