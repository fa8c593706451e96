#include "engine/sgomanager.h"

void SGOManager::resolveCollisions(double /*time*/, double /*dt*/) {}
void SGOManager::CollBall(int, int, bool) {}
void SGOManager::collideRigid(int, int, int, bool) {}
