#include "png/graphic_read_stream.h"
