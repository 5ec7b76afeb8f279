#include "gameplay/BlorvinObject.h"

using namespace irr;

// ---- least behaviour until the face lands ----

void BlorvinObject::setEmotionAnimName(const c8* name) { m_emotionAnimName = name ? name : ""; }
void BlorvinObject::updateFaceJoints() {}
void BlorvinObject::updateMouthJoints() {}
void BlorvinObject::updateEyelidJoints() {}
void BlorvinObject::animateSkeleton(bool force) { CharacterObject::animateSkeleton(force); }
void BlorvinObject::updateQuestSticker() {}
void BlorvinObject::setQuestSticker(const char*) {}
void BlorvinObject::setQuestStickerWanted(bool wanted) { m_questStickerWanted = wanted; }
StatusBillboard* BlorvinObject::getQuestStickerBillboard() const { return nullptr; }
