#include "engine/sgomanager.h"

// The pair pass: filled in with the collision tests.
void SGOManager::detectCollisions(SceneGraphObject* /*obj*/, int /*next*/) {}
void SGOManager::testIntersection(int /*first*/, int /*second*/) {}
