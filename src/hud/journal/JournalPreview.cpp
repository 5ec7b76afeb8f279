#include "hud/journal/JournalPreview.h"
#include "hud/journal/JournalScreen.h"

#include <IAnimatedMesh.h>

AttributeValue JournalScreen::stageLightPosition;

PreviewModelRequest::~PreviewModelRequest()
{
    if (loadedMesh)
        loadedMesh->drop();
}

void JournalScreen::buildPreviewStage() {}
void JournalScreen::buildJournalLights() {}
void JournalScreen::applyPreviewModel(PreviewModelRequest* request) { (void)request; }
void JournalScreen::renderPediaPreview() {}
void JournalScreen::renderPreviewNode() {}
void JournalScreen::releaseJournalLights() {}
void JournalScreen::loadAreaBackgrounds() {}
void JournalScreen::loadPreview(const irr::core::stringc& definitionPath) { (void)definitionPath; }
bool JournalScreen::isPreviewTabShown(int tab) const { return tab == currentTab; }
void JournalScreen::mapPageRect(const irr::core::recti& in, irr::core::recti& out,
                                const irr::core::dimension2di& pageSize, const irr::core::dimension2di& windowSize,
                                float scale) const
{
    (void)pageSize;
    (void)windowSize;
    (void)scale;
    out = in;
}
void JournalScreen::updatePreviewVisibility() {}
void JournalScreen::updateBookLighting() {}
void JournalScreen::updateStageLight() {}
void JournalScreen::updatePediaInput() {}
void JournalScreen::updateInventoryInput() {}
void JournalScreen::updateMapButtonColours() {}
irr::video::ITexture* JournalScreen::getPreviewTexture() const { return nullptr; }
void JournalScreen::releasePreviewStage() {}
