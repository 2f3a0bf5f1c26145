#pragma once

#include "app/kit/Theme.h"
#include "app/shell/AppServices.h"
