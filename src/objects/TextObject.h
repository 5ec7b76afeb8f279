#pragma once

// A line of text placed in a level: signs, labels and counters, whose text a data binding may
// change at run time. The font path chooses how it draws. A bitmap font (a path ending in
// ".xml", in any letter case) is laid out here, one camera-facing quad per character in one
// mesh buffer per font texture, every frame in world space. Any other path is a TrueType font
// file or the name of a font of the current language: the font makes one quad node per glyph
// under two carrier children, the outer one turned and scaled here, the inner one shifted for
// the alignment; a text beginning with "$" is then a key of the language's texts, shown again
// in the new language when the languages are reloaded.

#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"

#include <S3DVertex.h>
#include <SMaterial.h>

#include <memory>
#include <vector>

namespace irr {
namespace gui {
class IGUIFontBitmap;
}
namespace scene {
class SMesh;
}
} // namespace irr
class CGUITTFont;
class OwnerLinkList;

class TextObject : public SceneObject
{
public:
    enum Alignment : irr::s32
    {
        AlignLeft = 0,
        AlignRight = 1,
        AlignCenter = 2,
    };
    // The largest font size taken from a level: FreeType makes pages of glyph cells this big.
    static constexpr irr::s32 MaxFontSize = 1024;

    TextObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
               irr::s32 typeId = SOT_TEXT);
    ~TextObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    irr::video::SMaterial& getMaterial(irr::u32 index) override;
    irr::u32 getMaterialCount() const override;
    SCENE_OBJECT_TYPE(SOT_TEXT);
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    // Keeps the outer carrier: the text's own nodes are made again by the next rebuild.
    void removeDebugChildren() override;
    irr::s32 getEditorState() const override { return IsVisible ? 0 : 1; }
    OWN_PROPERTY_TABLE;

    // ---- the text
    // Rebuilds only when the text differs from the one shown.
    void setText(const irr::core::stringw& text);
    const irr::core::stringw& getText() const { return m_text; }
    // Nothing when equal; a path that breaks the content-path rule is refused (logged).
    void setFontPath(const irr::c8* path);
    const irr::c8* getFontPath() const { return m_fontPath.c_str(); }
    // Values of 0 or less, and above MaxFontSize, keep the old size (logged).
    void setFontSize(irr::s32 size);
    irr::s32 getFontSize() const { return m_fontSize; }
    void setHorizontalAlign(irr::s32 alignment);
    irr::s32 getHorizontalAlign() const { return m_alignment; }
    // The text colour: the material's diffuse colour and the colour of every laid-out vertex.
    void setColor(irr::video::SColor colour);
    irr::video::SColor getColor() const { return m_material.DiffuseColor; }
    void rebuildText();
    void updateBoundingBox();
    void updateGlyphMaterials();

    // ---- what the text shows (for the editor and tests)
    bool usesBitmapFont() const;
    irr::gui::IGUIFontBitmap* getBitmapFont() const { return m_bitmapFont; }
    CGUITTFont* getTrueTypeFont() const { return m_trueTypeFont; }
    irr::scene::SMesh* getGlyphMesh() const { return m_glyphMesh; }
    SceneObject* getOuterNode() const { return m_outerNode; }
    SceneObject* getInnerNode() const { return m_innerNode; }
    const std::vector<irr::scene::ISceneNode*>& getGlyphNodes() const { return m_glyphNodes; }
    irr::u32 getGlyphCount() const { return static_cast<irr::u32>(m_glyphs.size()); }
    const irr::core::vector2df& getWorldSize() const { return m_worldSize; }
    const irr::core::dimension2du& getPixelSize() const { return m_pixelSize; }
    irr::f32 getFontScale() const { return m_fontScale; }
    bool getFaceCamera() const { return m_faceCamera; }
    void setFaceCamera(bool on) { m_faceCamera = on; }
    bool getScaleToCamera() const { return m_scaleToCamera; }
    void setScaleToCamera(bool on) { m_scaleToCamera = on; }
    // How many times the text was laid out again (the same text set twice counts once).
    irr::u32 getRebuildCount() const { return m_rebuildCount; }

private:
    struct Glyph
    {
        irr::u32 texture;
        irr::f32 width;   // pixels
        irr::f32 kerning; // pixels after the previous character
        irr::u32 firstIndex;
        irr::u32 firstVertex;
    };

    const wchar_t* getTextAttribute() const { return m_text.c_str(); }
    // Compared and copied in place: a binding writes a timer's text here every second.
    void setTextAttribute(const wchar_t* text);
    void loadBitmapFont();
    void reloadFontIfDirty();
    void rebuildBitmapText();
    void rebuildTrueTypeText();
    void layOutBitmapText();
    void orientTrueTypeText();
    void makeOuterNode();
    void onLanguageReloaded();
    void dropFonts();

    SceneObject* m_outerNode = nullptr; // grabbed; also a child
    SceneObject* m_innerNode = nullptr; // grabbed; also the outer node's child
    irr::core::stringw m_text;
    irr::core::stringc m_fontPath;
    irr::gui::IGUIFontBitmap* m_bitmapFont = nullptr; // grabbed
    CGUITTFont* m_trueTypeFont = nullptr;             // grabbed: its pages back the glyph nodes
    irr::core::vector2df m_worldSize{1.0f, 1.0f};
    irr::core::dimension2du m_pixelSize;
    irr::core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
    irr::core::aabbox3df m_glyphBox{-1, -1, -1, 1, 1, 1};
    irr::video::SMaterial m_material;
    std::vector<Glyph> m_glyphs;
    std::vector<irr::scene::ISceneNode*> m_glyphNodes; // children of the inner node
    irr::scene::SMesh* m_glyphMesh = nullptr;          // grabbed
    irr::s32 m_fontSize = 72;
    irr::f32 m_fontScale = 1.0f;
    irr::s32 m_alignment = AlignCenter;
    bool m_faceCamera = false;
    bool m_scaleToCamera = false;
    bool m_fontDirty = true;
    bool m_tooLongLogged = false;
    irr::u32 m_rebuildCount = 0;
    std::unique_ptr<OwnerLinkList> m_handlerLinks; // the language reload's handler
};
