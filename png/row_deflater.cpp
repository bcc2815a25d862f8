#include "png/row_deflater.h"
