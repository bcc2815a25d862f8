#include "png/graphic_write_stream.h"
