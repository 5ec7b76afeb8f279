#pragma once

// Embeds a GUI layout file as a child: the elements of the file at "GUIPath" are loaded under
// this element, marked as sub-elements, and the element grows to cover them. Layouts nest
// this way; a file that includes itself, directly or through others, is refused.

#include "gui/GUIElementBase.h"

#include <IGUIElement.h>

#include <string>
#include <vector>

class GUISubElement : public GUIElementBase<irr::gui::IGUIElement>
{
public:
    GUISubElement(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                  const irr::core::recti& rectangle);

    const irr::c8* getTypeName() const override { return "GUISubElement"; }
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

    // A path of fewer than two characters changes nothing; one outside Content/ or one that is
    // being loaded already (a layout including itself) is refused with a log line.
    virtual void setGUIPath(const std::string& path);
    const std::string& getGUIPath() const { return m_guiPath; }
    // The layout files being read right now, outermost first.
    static const std::vector<std::string>& loadingFiles();

protected:
    std::string m_guiPath;
};
