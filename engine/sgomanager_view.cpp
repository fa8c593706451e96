// The answered contacts kept for the collision view.
#include "engine/sgomanager.h"

#include "engine/scenegraphobject.h"

void SGOManager::keepAnsweredContacts(bool keep)
{
    keepingAnswered = keep;
    if (!keep) answered.clear();
}

// Called right after record k was answered (before, for a missile's, whose answer deletes
// objects), while the record's indices still name its objects.
void SGOManager::copyAnswered(int k)
{
    CollisionRecord record = collisions[k];
    if (record.contactType == 2) {
        // Two balls: they touch on the line between their centres, in proportion to the radii.
        const SceneGraphObject* a = sgoList[record.first];
        const SceneGraphObject* b = sgoList[record.second];
        SbVec3f between = b->getPosition() - a->getPosition();
        const float radii = a->getRadius() + b->getRadius();
        record.point = a->getPosition() + between * (radii > 0 ? a->getRadius() / radii : 0.5f);
        if (between.length() > 0) between.normalize();
        record.normal = between;
    } else if (record.normal == SbVec3f(0, 0, 0) && !record.points.empty()) {
        // A missile's contact never reaches the contact geometry: the mean of its points.
        SbVec3f sum(0, 0, 0);
        for (const SbVec3f& p : record.points) sum += p;
        record.point = sum / static_cast<float>(record.points.size());
    }
    answered.push_back(record);
}
