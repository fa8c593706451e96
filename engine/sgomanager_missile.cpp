#include "engine/sgomanager.h"

void SGOManager::ExpMiss(int, double, double, bool) {}
