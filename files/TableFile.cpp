#include "TableFile.h"
