#pragma once

#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"

#include <irrString.h>

class AttributeSet;

// Ties a class to its definition file: keeps its own copy of the definition's attributes so
// that the class, its systems and the objects inside can read them. Sits in the class file
// with the id 9100; an instance may replace the path with its "DefinitionOverridePath".
class DataObject : public SceneObject
{
public:
    DataObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~DataObject() override;

    SCENE_OBJECT_TYPE(SOT_DATA);
    SCENE_OBJECT_FILE_FORM;
    OWN_PROPERTY_TABLE;

    const irr::c8* getDefinitionPathText() const { return m_definitionPath.c_str(); }
    void setDefinitionPath(const irr::c8* path);
    // Copies the definition again (the instance's override path while running). A path that
    // breaks the content-path rule or names no readable file leaves the copy as it was.
    void reloadDefinition();
    AttributeSet* getDefinitionCopy() const { return m_definitionAttributes; }
    bool hasDefinition() const { return m_hasDefinition; }

    // One attribute by name, by the source attribute's kind; kinds without a copy (lists,
    // binary, sizes, ids) are left out. False when nothing was copied.
    static bool copyAttribute(irr::io::IAttributes* source, irr::io::IAttributes* target, const irr::c8* name);

private:
    irr::core::stringc m_definitionPath;
    bool m_hasDefinition = false;
    AttributeSet* m_definitionAttributes; // owned
};

irr::scene::ISceneNode* createDataObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
