#include "menus/FeedingScreen.h"

#include "characters/CharacterObject.h"

// I fills this file: the food items, their arch, focus, drag, label and the eating flight.

CharacterObject* FoodItemRecord::getModel() const { return static_cast<CharacterObject*>(model.get()); }
FeedItem::~FeedItem() {}

void FeedingScreen::buildFoodItems() {}
irr::core::vector3df FeedingScreen::foodSlotPosition(float index) const
{
    (void)index;
    return {};
}
void FeedingScreen::stepFoodIntro(TimedAnimator* intro, FoodItemRecord* record, float progress)
{
    (void)intro;
    (void)record;
    (void)progress;
}
void FeedingScreen::syncFocusFromMenu() {}
void FeedingScreen::pickFoodUnderPointer() {}
void FeedingScreen::updateDrag() {}
void FeedingScreen::updateFoodPerView() {}
void FeedingScreen::updateNameLabel() {}
void FeedingScreen::refreshNameLabel() {}
void FeedingScreen::highlightFocusedFood() {}
void FeedingScreen::startFeedItem(std::unique_ptr<FeedItem> item) { (void)item; }
void FeedingScreen::stepFeedItem(float progress, FeedItem& item, TimedAnimator* animator)
{
    (void)progress;
    (void)item;
    (void)animator;
}
void FeedingScreen::stopFoodAnimations() {}
bool FeedingScreen::isFoodAnimating() const { return false; }
void FeedingScreen::playIdleAnimation() {}
void FeedingScreen::playOpenMouth() {}
void FeedingScreen::fadeFoodColor(SceneObject* model, irr::video::SColor from, irr::video::SColor to, float seconds)
{
    (void)model;
    (void)from;
    (void)to;
    (void)seconds;
}
void FeedingScreen::fadeOutFoodItems() {}
void FeedingScreen::buildNameLabel() {}
void FeedingScreen::putFoodItemBack(int index) { (void)index; }
FoodItemRecord* FeedingScreen::getFoodRecord(size_t index) const
{
    return index < m_foodRecords.size() ? m_foodRecords[index].get() : nullptr;
}
irr::core::position2di FeedingScreen::getPointerPosition(bool* moved)
{
    if (moved)
        *moved = false;
    return {};
}
