#include "menus/FeedingScreen.h"

// W fills this file: the feeding flow and the quest availability tests.

void FeedingScreen::chooseCreature(GUIButton* option) { (void)option; }
void FeedingScreen::queueFeed(const char* creaturePath, GUIButton* option)
{
    (void)creaturePath;
    (void)option;
}
void FeedingScreen::consumeCreature(const char* creaturePath) { (void)creaturePath; }
void FeedingScreen::applyFeeding(const char* creaturePath) { (void)creaturePath; }
void FeedingScreen::applyFeedingToSelectedLimb(const char* creaturePath) { (void)creaturePath; }
void FeedingScreen::returnLastCreature() {}
void FeedingScreen::openLimbSelection(const char* creaturePath) { (void)creaturePath; }
void FeedingScreen::openExperiment() {}
void FeedingScreen::toggleRandomize() {}

bool isRandomizerAvailable() { return false; }
bool isSelectLimbAvailable() { return false; }
bool isExperimentAvailable() { return false; }
bool isLegTransformAvailable() { return false; }
void resetFeedingQuestNames() {}
