#include "output/regional_formats.h"
