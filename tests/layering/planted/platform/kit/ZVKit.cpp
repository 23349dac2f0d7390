#include "ZVContract.h"
#include "ZVModel.h"
